#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings button at the top right: an eight-toothed gear with an open centre, drawn as a
    vector path from the button's size.
*/
class GearButton : public juce::Button
{
public:
    GearButton();
    ~GearButton() override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GearButton)
};
