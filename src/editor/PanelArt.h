#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The main screen's printed-panel art, drawn by its paint: the corner screws and the outlined
    logo lettering. */

/** A slotted screw head of `diameter` centred on `centre`, lit from the top left. */
void drawCornerScrew (juce::Graphics& g, juce::Point<float> centre, float diameter, bool dark);

/** `text` fitted into `area` on one line, its ink centred there, turned by `angleDegrees` and
    drawn heavier than the font by a round-jointed stroke. */
void drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour colour, float angleDegrees);
