#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qfx
{
/** A slider that Shift-drags finely: with Shift held, the value moves a tenth as far for the
    same pointer travel. Pressing or releasing Shift in the middle of a drag carries on from the
    value and the pointer of that moment, so the value never jumps, and a Shift press on a linear
    track leaves the thumb where it is instead of moving it to the pointer.

    Everything else is JUCE's slider: Ctrl or Alt still swap to its velocity mode (which keeps
    its own speed, Shift or not), double-click and Alt+click reset, and a drag raises one drag
    start and one drag end however often Shift changes.

    For its owner's undo history it also tells which wheel notch is turning it while that notch
    raises its drag start, so notches in quick succession can be grouped.
*/
class FineSlider : public juce::Slider
{
public:
    /** How far a Shift-drag moves the value, against a plain drag over the same distance. */
    static constexpr float fineFactor = 0.1f;

    FineSlider() = default;

    /** The event time of the wheel notch turning the slider, between the drag start and drag
        end that notch raises; empty otherwise. */
    std::optional<juce::Time> wheelNotchTime() const noexcept { return notchTime; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

private:
    /** The speed these modifiers give a drag: fineFactor for Shift in JUCE's absolute mode. */
    float speedFor (juce::ModifierKeys mods) const noexcept;
    bool isSingleLinear() const noexcept;

    // JUCE's slider is handed a pointer of our own: it moves from `givenAnchor` by the real
    // pointer's travel since `pointerAnchor`, times `speed`. Both anchors move to the last
    // positions whenever the speed changes, so the value carries on from where it was.
    juce::Point<float> pointerAnchor, givenAnchor, lastPointer, lastGiven;
    float speed = 1.0f;
    bool followPointerAgain = false; // JUCE put the hidden pointer back: hand it over as it is
    std::optional<juce::Time> notchTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineSlider)
};
} // namespace qfx
