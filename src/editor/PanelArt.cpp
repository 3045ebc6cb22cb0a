/*
 * Draws the panel's screws and logo lettering straight into the given graphics context, keeping no
 * state between calls. The screw is layered from fill to ring to slot, while the text becomes a
 * path that is centred, turned and then painted.
 */
#include "editor/PanelArt.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
namespace palette = qfx::palette;
} // namespace

void drawCornerScrew (juce::Graphics& g, juce::Point<float> centre, float diameter, bool dark)
{
    const auto r = diameter / 2.0f;
    const auto cx = centre.x, cy = centre.y;

    g.setGradientFill (juce::ColourGradient (palette::themed (0xff6b6660, 0xffe4e2da, dark), cx - 0.45f * r, cy - 0.45f * r,
                                             palette::themed (0xff191714, 0xffa5a299, dark), cx + 0.5f * r, cy + 0.5f * r, false));
    g.fillEllipse (cx - r, cy - r, diameter, diameter);

    g.setColour (palette::themed (0xff413f3d, 0xff8e897f, dark));
    // The ring is inset 0.4 on each side: a diameter of 10 gives 9.2, so the 1.0 stroke passes the
    // fill's edge by just 0.1. The clamp keeps tiny screws from a negative size.
    const auto ring = juce::jmax (diameter - 0.8f, 0.0f);
    g.drawEllipse (cx - r + 0.4f, cy - r + 0.4f, ring, ring, 1.0f);

    g.setColour (palette::themed (0x99e9dac2, 0x99242420, dark));
    g.drawLine (cx - 0.52f * r, cy, cx + 0.52f * r, cy, 1.2f);
}

void drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour colour, float angleDegrees)
{
    juce::GlyphArrangement glyphs;
    // One line and a minimum scale of 1.0 mean the letters are not squeezed to fit the width.
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred, 1, 1.0f);

    juce::Path path;
    glyphs.createPath (path);

    // Centre the ink, not the font's line box, so the logo sits where it looks centred.
    const auto inkBounds = path.getBounds();
    // Blank text has no ink to centre on, so the path is left alone.
    if (! inkBounds.isEmpty())
        path.applyTransform (juce::AffineTransform::translation (area.getCentre() - inkBounds.getCentre()));

    if (std::abs (angleDegrees) > 0.01f)
    {
        // The centre is taken after the move above, so the text turns in place about the middle of
        // its ink.
        const auto centre = path.getBounds().getCentre();
        path.applyTransform (juce::AffineTransform::rotation (angleDegrees * juce::MathConstants<float>::pi / 180.0f,
                                                              centre.x, centre.y));
    }

    g.setColour (colour);

    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;

    g.fillPath (path);
    // A round-jointed stroke over the fill makes the letters heavier than the font.
    g.strokePath (path, juce::PathStrokeType (3.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
