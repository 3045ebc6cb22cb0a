#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace qfx
{
/** The round trigger: shows the current kick as the closed outline of its waveform envelope and
    plays it while pressed. Dragging out of the circle during a press hands over to drag-and-drop
    export through `onDragOut`. The flash after a trigger is driven from outside via `flashPhase`.
*/
class WaveformDisplay : public juce::Component
{
public:
    /** One column of the drawn waveform: the lowest and highest sample it covers, both spanning 0. */
    using Peak = std::pair<float, float>;

    static constexpr int triggerNote = 60;
    static constexpr int triggerChannel = 1;

    WaveformDisplay();
    ~WaveformDisplay() override;

    /** Shows `source` as the average of its channels (copied). An empty source clears the display. */
    void setBuffer (const juce::AudioBuffer<float>& source);

    /** Shows no kick and releases the samples. */
    void clear();

    const std::vector<Peak>& getPeaks() const noexcept { return peaks; }
    const juce::AudioBuffer<float>& getMonoBuffer() const noexcept { return buffer; }
    bool isPressed() const noexcept { return pressed; }

    /** Where trigger notes go; not owned, null until the owner sets it. */
    juce::MidiKeyboardState* keyboardState = nullptr;

    /** Progress of the trigger flash, 0 (just triggered) to 1 (idle). */
    float flashPhase = 1.0f;

    /** Called once when a press is dragged out of the circle. */
    std::function<void()> onDragOut;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void rebuildPeaks();
    void sendNoteOff();

    std::vector<Peak> peaks;
    juce::AudioBuffer<float> buffer;
    bool pressed = false;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
} // namespace qfx
