#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main screen's status message: one text at a time, shown for a while over the trigger
    circle, in a box that grows around the same centre for a text that would not fit it.
    The content owns it, paints it over its children and clears it from its timer. */
class Toast
{
public:
    /** Shows this text from now on, replacing any other. */
    void show (const juce::String& text);

    /** Clears the text once its time is up; true when it did (the screen needs a repaint). */
    bool expireIfDue();

    bool isShowing() const noexcept { return toastText.isNotEmpty(); }
    const juce::String& getText() const noexcept { return toastText; }

    /** Draws the box and its text, when there is one. */
    void paint (juce::Graphics&, bool dark) const;

    /** Where a toast with this text is drawn: the usual box, or a wider and taller one around the
        same centre for a text that would not fit it. */
    static juce::Rectangle<float> toastArea (const juce::String& text);

private:
    /** A long toast text wrapped to the widest toast, lines centred. */
    static juce::GlyphArrangement wrappedToastText (const juce::String& text);
    static constexpr float wideToastWidth = 360.0f, toastPadding = 12.0f;

    juce::String toastText;
    juce::uint32 toastExpiry = 0;
};
