#include "editor/GearButton.h"

#include "ui/Palette.h"

#include <algorithm>

namespace
{
constexpr float buttonInset = 2.0f;  // W and H leave a pixel free on each side
constexpr float bodyRadius = 0.62f;  // b, as a fraction of the outer radius R
constexpr float holeRadius = 0.42f;  // as a fraction of b
constexpr float toothWidth = 0.62f;  // as a fraction of b
constexpr float toothCorner = 0.12f; // as a fraction of the tooth width
constexpr float toothOverlap = 1.0f; // each tooth reaches a pixel into the body
constexpr int numTeeth = 8;

constexpr juce::uint32 activeColour = 0xffec6b21;
constexpr juce::uint32 normalDark = 0xb2b4ae9f;
constexpr juce::uint32 normalLight = 0xb255534b;
} // namespace

GearButton::GearButton()
    : juce::Button ("GearButton")
{
}

GearButton::~GearButton() = default;

void GearButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = std::max ((float) getWidth() - buttonInset, 0.0f);
    const auto h = std::max ((float) getHeight() - buttonInset, 0.0f);
    const auto outer = std::min (w, h) / 2.0f;
    const auto body = bodyRadius * outer;
    const auto hole = holeRadius * body;
    const auto tooth = toothWidth * body;

    juce::Path gear;
    gear.addEllipse (-body, -body, 2.0f * body, 2.0f * body);

    for (int i = 0; i < numTeeth; ++i)
    {
        juce::Path t;
        t.addRoundedRectangle (-tooth / 2.0f, -outer, tooth, outer - body + toothOverlap,
                               toothCorner * tooth, toothCorner * tooth, true, true, true, true);
        gear.addPath (t, juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::twoPi / (float) numTeeth));
    }

    gear.addEllipse (-hole, -hole, 2.0f * hole, 2.0f * hole);

    // Even-odd leaves the centre hole open (and the thin overlap of each tooth with the body).
    gear.setUsingNonZeroWinding (false);
    gear.applyTransform (juce::AffineTransform::translation (w / 2.0f + 1.0f, h / 2.0f + 1.0f));

    g.setColour (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown
                     ? juce::Colour (activeColour)
                     : qfx::palette::themed (normalDark, normalLight, qfx::isDarkTheme (*this)));

    if (! g.isClipEmpty() && ! gear.isEmpty())
        g.fillPath (gear);
}
