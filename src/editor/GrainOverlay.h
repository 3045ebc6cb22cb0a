#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A film-grain texture stretched over the whole window at low opacity. It is purely visual:
    clicks pass straight through it and its children.
*/
class GrainOverlay : public juce::Component
{
public:
    static constexpr float opacity = 0.12f;

    /** Uses the embedded grain texture, decoded once per process. */
    GrainOverlay();

    /** Uses `texture` instead; an invalid image draws nothing. */
    explicit GrainOverlay (juce::Image texture);

    ~GrainOverlay() override;

    const juce::Image& getImage() const noexcept { return image; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainOverlay)
};
