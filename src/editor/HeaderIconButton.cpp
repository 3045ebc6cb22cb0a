/*
 * Draws a header button's icon as vector paths scaled to the button's size. paintButton sets one
 * colour from the button's state and then picks a drawing function by iconKind; those functions
 * set no colour themselves, so that order matters. Their shapes all end in fillIfVisible, which
 * skips an empty path or clip region.
 */
#include "editor/HeaderIconButton.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;

constexpr juce::uint32 disabledDark = 0x47b4ae9f;
constexpr juce::uint32 disabledLight = 0x4755534b;
constexpr juce::uint32 activeColour = 0xffec6b21; // toggled on or pressed
constexpr juce::uint32 hoverColour = 0xffff843d;
constexpr juce::uint32 normalDark = 0xffb4ae9f;
constexpr juce::uint32 normalLight = 0xff55534b;

constexpr float buttonInset = 2.0f; // W and H leave a pixel free on each side
constexpr float outlineThickness = 1.6f;

constexpr float compareInset = 2.8f;
constexpr float compareOrigin = 2.4f;

constexpr float glyphInset = 3.0f; // die and arrows use G = W - 3
constexpr float glyphOrigin = 2.5f;
constexpr float dieCorner = 0.22f;
constexpr float pipOffset = 0.26f;
constexpr float pipRadius = 0.13f;

constexpr float arrowRadius = 0.4f;
constexpr float arrowThickness = 1.9f;
constexpr float undoStart = 0.95f * pi; // undo travels counter-clockwise
constexpr float undoEnd = -0.62f * pi;
constexpr float redoStart = -0.95f * pi; // redo mirrors it, clockwise
constexpr float redoEnd = 0.62f * pi;
constexpr float headLength = 0.95f;   // L, as a fraction of r
constexpr float headTip = 0.55f;      // tip lies 0.55 L ahead of the arc's end
constexpr float headBase = 0.45f;     // base centre lies 0.45 L behind it
constexpr float headHalfWidth = 0.4f; // half the base, as a fraction of r

void fillIfVisible (juce::Graphics& g, const juce::Path& path)
{
    if (! g.isClipEmpty() && ! path.isEmpty())
        g.fillPath (path);
}

// The stroke is turned into an outline and filled, so that the emptiness test covers what would
// really be drawn.
void strokeIfVisible (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    juce::Path outline;
    stroke.createStrokedPath (outline, path);
    fillIfVisible (g, outline);
}

// The order of the tests is the priority: a disabled button looks disabled even when toggled on,
// and toggled or pressed wins over hover.
juce::Colour iconColour (const juce::Button& button, bool highlighted, bool down)
{
    const auto dark = qfx::isDarkTheme (button);

    if (! button.isEnabled())
        return qfx::palette::themed (disabledDark, disabledLight, dark);

    if (button.getToggleState() || down)
        return juce::Colour (activeColour);

    if (highlighted)
        return juce::Colour (hoverColour);

    return qfx::palette::themed (normalDark, normalLight, dark);
}

void drawCompare (juce::Graphics& g, float w, float h, bool on)
{
    // The insets cancel out so that the icon sits in the button's middle: a width of 24 arrives as
    // w = 22, w2 is 19.2, and 9.6 + 2.4 = 12. The smaller side then sets d, which keeps the circle
    // round in an oblong button.
    const auto w2 = std::max (w - compareInset, 0.0f);
    const auto h2 = std::max (h - compareInset, 0.0f);
    const auto d = std::min (w2, h2);
    const juce::Rectangle<float> square (w2 / 2.0f + compareOrigin - d / 2.0f, h2 / 2.0f + compareOrigin - d / 2.0f, d, d);

    juce::Path circle;
    circle.addEllipse (square);

    // Toggled on is a full disc; off is a ring with its left half filled.
    if (on)
    {
        fillIfVisible (g, circle);
        return;
    }

    strokeIfVisible (g, circle, juce::PathStrokeType (outlineThickness));

    // π to 2π runs from six o'clock through nine to twelve: the left half.
    juce::Path half;
    half.addPieSegment (square, pi, 2.0f * pi, 0.0f);
    fillIfVisible (g, half);
}

void drawDie (juce::Graphics& g, float w, float h)
{
    // The same centring with the glyph insets: w = 22 gives gw = 19 and cx = 9.5 + 2.5 = 12. The
    // body follows both sides, while its corners and pips scale with the width alone.
    const auto gw = std::max (w - glyphInset, 0.0f);
    const auto gh = std::max (h - glyphInset, 0.0f);
    const auto cx = gw / 2.0f + glyphOrigin;
    const auto cy = gh / 2.0f + glyphOrigin;

    juce::Path body;
    body.addRoundedRectangle (glyphOrigin, glyphOrigin, gw, gh, dieCorner * gw);
    strokeIfVisible (g, body, juce::PathStrokeType (outlineThickness));

    // Three pips on the falling diagonal.
    const auto offset = pipOffset * gw;
    // With gw = 19 a pip is 4.94 across and its neighbour lies 4.94 away on each axis, about 7
    // along the diagonal, which leaves a gap of about 2.
    const auto diameter = 2.0f * pipRadius * gw;
    juce::Path pips;
    for (const auto step : { -1.0f, 0.0f, 1.0f })
        pips.addEllipse (cx + step * offset - diameter / 2.0f, cy + step * offset - diameter / 2.0f, diameter, diameter);

    fillIfVisible (g, pips);
}

void drawArrow (juce::Graphics& g, float w, float h, bool isRedo)
{
    const auto gw = std::max (w - glyphInset, 0.0f);
    const auto gh = std::max (h - glyphInset, 0.0f);
    const auto cx = gw / 2.0f + glyphOrigin;
    const auto cy = gh / 2.0f + glyphOrigin;
    const auto r = arrowRadius * std::min (gw, gh);
    const auto start = isRedo ? redoStart : undoStart;
    const auto end = isRedo ? redoEnd : undoEnd;

    juce::Path arc;
    // The sweep's direction comes from the order of the angles: undo runs down from 171 to about
    // -112 degrees, over twelve o'clock and just past nine, and redo runs up between the mirrored
    // angles.
    arc.addCentredArc (cx, cy, r, r, 0.0f, start, end, true);
    strokeIfVisible (g, arc, juce::PathStrokeType (arrowThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Angles run clockwise from twelve o'clock, so the point at angle a is (sin a, -cos a).
    const juce::Point<float> tip (cx + r * std::sin (end), cy - r * std::cos (end));
    const auto sign = end > start ? 1.0f : -1.0f;
    // The derivative of (sin a, -cos a) is (cos a, sin a), the clockwise direction along the arc;
    // sign reverses it for undo. Both this and the normal have length 1, so the factors below are
    // plain distances.
    const juce::Point<float> travel (sign * std::cos (end), sign * std::sin (end));
    const juce::Point<float> normal (-sign * std::sin (end), sign * std::cos (end));
    const auto length = headLength * r;
    const auto point = tip + travel * (headTip * length);
    // The base lies behind the arc's end so that the head overlaps the stroke. For r = 7.6 the
    // length is 7.22: the point is about 3.97 ahead, the base 3.25 behind, and each half of the
    // base 3.04 wide.
    const auto base = tip - travel * (headBase * length);
    const auto halfWidth = normal * (headHalfWidth * r);

    juce::Path head;
    head.addTriangle (point, base + halfWidth, base - halfWidth);
    fillIfVisible (g, head);
}
} // namespace

HeaderIconButton::HeaderIconButton (int kind)
    : juce::Button ("HeaderIconButton"),
      iconKind (kind)
{
}

HeaderIconButton::~HeaderIconButton() = default;

void HeaderIconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = std::max ((float) getWidth() - buttonInset, 0.0f);
    const auto h = std::max ((float) getHeight() - buttonInset, 0.0f);

    g.setColour (iconColour (*this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));

    switch (iconKind)
    {
        case compare: drawCompare (g, w, h, getToggleState()); break;
        case randomize: drawDie (g, w, h); break;
        case undo: drawArrow (g, w, h, false); break;
        case redo: drawArrow (g, w, h, true); break;
        // The constructor stores any kind unchecked; one without a case here draws nothing.
        default: break;
    }
}
