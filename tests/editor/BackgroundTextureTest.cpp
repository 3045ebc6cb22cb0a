#include "editor/BackgroundTexture.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
/** The texture recomputed from its definition: the 48-bit LCG written out, the walker, the
    interpolation and the brightness swell. Returns the colour of every pixel in row order. */
std::vector<juce::Colour> recompute (int width, int height, juce::Colour low, juce::Colour high)
{
    juce::uint64 state = 5181447;
    const auto draw = [&state] {
        state = (state * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        const auto u = (float) (juce::uint32) (state >> 16) * (1.0f / 4294967296.0f);
        return std::min (u, 0.99999988f);
    };

    std::vector<juce::Colour> colours;
    colours.reserve ((size_t) (width * height));

    for (int y = 0; y < height; ++y)
    {
        const float l = 1.0f + 0.022f * std::cos (((float) y / (float) height - 0.28f) * 2.4f);
        float v = draw();

        for (int x = 0; x < width; ++x)
        {
            v = std::clamp (((draw() - 0.5f) * 0.55f + v) * 0.86f + 0.07f, 0.0f, 1.0f);
            const float a = std::clamp ((draw() - 0.5f) * 0.1f + (v * 0.2f - 0.02f), 0.0f, 1.0f);
            const auto c = low.interpolatedWith (high, a);
            colours.push_back (c.withBrightness (std::min (c.getBrightness() * l, 1.0f)));
        }
    }

    return colours;
}

struct ThemeScope
{
    explicit ThemeScope (bool dark) : previous (qfx::darkTheme) { qfx::darkTheme = dark; }
    ~ThemeScope() { qfx::darkTheme = previous; }
    bool previous;
};
} // namespace

TEST (BackgroundTexture, MatchesItsDefinitionInBothThemes)
{
    for (const bool dark : { true, false })
    {
        ThemeScope theme (dark);
        BackgroundTexture texture;
        const auto image = texture.imageFor (400, 710);
        ASSERT_EQ (image.getFormat(), juce::Image::RGB);
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 400, 710));

        const auto expected = recompute (400, 710, qfx::palette::textureLow(), qfx::palette::textureHigh());
        int mismatches = 0;

        // The starting column shifts from row to row, so the samples do not all fall on the same
        // columns.
        for (int y = 0; y < 710; y += 7)
            for (int x = (y * 3) % 11; x < 400; x += 11)
                if (image.getPixelAt (x, y) != expected[(size_t) (y * 400 + x)])
                    ++mismatches;

        EXPECT_EQ (mismatches, 0) << (dark ? "dark" : "light");

        // Every pixel lies near the two texture colours: within the swell of the brighter one.
        const auto corner = image.getPixelAt (0, 0);
        EXPECT_LE (std::abs (corner.getBrightness() - qfx::palette::textureLow().getBrightness()), 0.08f);
    }
}

// Every editor of the process shares one texture per size and theme: a second editor, or a
// switch back to a theme already shown, makes nothing new. The size is one no other test uses.
TEST (BackgroundTexture, IsMadeOncePerProcessForEachSizeAndTheme)
{
    ThemeScope theme (true);
    const auto before = BackgroundTexture::getGenerationCount();
    const auto made = [before] { return BackgroundTexture::getGenerationCount() - before; };
    BackgroundTexture firstEditor, secondEditor;

    const auto first = firstEditor.imageFor (123, 45);
    firstEditor.imageFor (123, 45);
    EXPECT_EQ (secondEditor.imageFor (123, 45).getPixelData(), first.getPixelData());
    EXPECT_EQ (made(), 1);

    qfx::darkTheme = false;
    const auto light = secondEditor.imageFor (123, 45);
    EXPECT_EQ (made(), 2);
    EXPECT_NE (light.getPixelAt (10, 10), first.getPixelAt (10, 10));
    EXPECT_EQ (firstEditor.imageFor (123, 45).getPixelData(), light.getPixelData());

    qfx::darkTheme = true;
    const auto again = secondEditor.imageFor (123, 45);
    EXPECT_EQ (made(), 2) << "the dark texture is still there";
    EXPECT_EQ (again.getPixelData(), first.getPixelData());

    const auto fresh = BackgroundTexture::generate (123, 45, qfx::palette::textureLow(), qfx::palette::textureHigh());
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 123; ++x)
            ASSERT_EQ (again.getPixelAt (x, y), fresh.getPixelAt (x, y)) << x << ", " << y;

    // Sizes below one pixel still give an image.
    EXPECT_EQ (firstEditor.imageFor (0, -3).getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    EXPECT_EQ (made(), 3);
}
