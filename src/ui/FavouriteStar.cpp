/*
 * Builds the star as one closed path whose points alternate between an outer and an inner radius,
 * then either fills it or strokes its outline, so both looks share the same shape.
 */
#include "ui/FavouriteStar.h"

#include "ui/Palette.h"

#include <cmath>

namespace qfx
{
namespace
{
constexpr juce::uint32 starHoverColour = 0xffb1aaa2;
} // namespace

void drawFavouriteStar (juce::Graphics& g, juce::Rectangle<float> box, bool filled, bool hovered)
{
    constexpr int numPoints = 10;
    constexpr float outerFactor = 0.48f; // of the box width
    constexpr float innerFactor = 0.42f; // of the outer radius
    constexpr float outlineThickness = 1.3f;

    const auto centre = box.getCentre();
    // Only the width sets the size: a box 20 wide gives radii of 9.6 and about 4.03, whatever its
    // height.
    const auto outer = outerFactor * box.getWidth();
    const auto inner = innerFactor * outer;

    juce::Path star;

    for (int k = 0; k < numPoints; ++k)
    {
        // The first point is straight up; y grows downwards.
        const auto angle = (float) k * juce::MathConstants<float>::pi / 5.0f - juce::MathConstants<float>::halfPi;
        // Points sit 36 degrees apart, so even ones are tips and odd ones notches: k = 5 is the
        // notch straight below the centre.
        const auto radius = k % 2 == 0 ? outer : inner;
        const juce::Point<float> point (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));

        if (k == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }

    star.closeSubPath();

    // Filled wins over hovered: a filled star looks the same under the pointer.
    if (filled)
    {
        g.setColour (palette::accent());
        g.fillPath (star);
        return;
    }

    g.setColour (hovered ? juce::Colour (starHoverColour) : palette::mutedText().withAlpha (quietIconAlpha));
    g.strokePath (star, juce::PathStrokeType (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace qfx
