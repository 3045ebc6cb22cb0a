#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qfx
{
/** The alpha of quiet icons on a panel: the idle star's outline and the browser's remove cross. */
inline constexpr juce::uint8 quietIconAlpha = 0xa6;

/** A ten-point favourite star centred in `box`: accent-filled, or an outline that lightens
    when hovered. The kick browser's rows and tab and the chooser bar draw their stars with it. */
void drawFavouriteStar (juce::Graphics& g, juce::Rectangle<float> box, bool filled, bool hovered);
} // namespace qfx
