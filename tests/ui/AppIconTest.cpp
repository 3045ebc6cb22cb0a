#include "imagegen/AppIcon.h"
#include "ui/AppIcon.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const juce::File iconsFolder { DUVO_ICONS_DIR };

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

const juce::Colour accent { 0xffec6b21 };
} // namespace

// The window's icon: the dark trigger disc with the accent-coloured kick wave, clear outside it.
TEST (AppIcon, WindowIconIsTheDarkDiscWithTheAccentWave)
{
    const auto icon = qfx::appIcon();
    ASSERT_TRUE (icon.isValid());
    ASSERT_EQ (icon.getWidth(), 128);
    ASSERT_EQ (icon.getHeight(), 128);

    for (const auto& corner : { juce::Point<int> (0, 0), { 127, 0 }, { 0, 127 }, { 127, 127 } })
        EXPECT_EQ (icon.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();

    EXPECT_TRUE (near (icon.getPixelAt (20, 64), accent, 24)) << icon.getPixelAt (20, 64).toString(); // the wave's start

    const auto disc = icon.getPixelAt (64, 110); // below the wave
    EXPECT_EQ (disc.getAlpha(), 255);
    EXPECT_LT (disc.getBrightness(), 0.25f);
}

// The committed icons are what tools/imagegen draws today: the SVG word for word, and every PNG
// the SVG rendered at its size, so a changed generator cannot ship with stale icons.
TEST (AppIcon, CommittedIconsMatchTheGenerator)
{
    EXPECT_EQ (iconsFolder.getChildFile ("duvo.svg").loadFileAsString(), imagegen::makeAppIconSvg())
        << "run: build/tools/imagegen/imagegen --icons assets/icons";

    const auto svg = imagegen::makeAppIconSvg();

    for (const auto size : { 16, 22, 24, 32, 48, 64, 128, 256 })
    {
        SCOPED_TRACE ("size " + juce::String (size));
        const auto committed = juce::ImageFileFormat::loadFrom (iconsFolder.getChildFile ("duvo-" + juce::String (size) + ".png"));
        ASSERT_TRUE (committed.isValid());
        ASSERT_EQ (committed.getWidth(), size);
        ASSERT_EQ (committed.getHeight(), size);

        const auto rendered = imagegen::renderSvg (svg, size);
        ASSERT_EQ (rendered.size(), (size_t) size * (size_t) size * 4);

        int differing = 0;

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto* p = rendered.data() + ((size_t) y * (size_t) size + (size_t) x) * 4;
                const auto expected = juce::Colour (p[0], p[1], p[2], p[3]);
                const auto actual = committed.getPixelAt (x, y);

                // Premultiplied storage rounds the colour of faint edge pixels; the alpha is exact.
                if (actual.getAlpha() != expected.getAlpha() || (expected.getAlpha() >= 64 && ! near (actual, expected, 2)))
                    ++differing;
            }

        EXPECT_EQ (differing, 0);
    }
}
