/*
 * Checks the grain texture compiled into the binary: its size and single colour, the statistics of
 * its alpha noise, and the fade at its sides. The suite decodes the PNG once into a shared image.
 * The tests that study alpha first call readAlphas(), which copies that channel into a shared
 * table for alpha() and columnMean() to read.
 */
#include "ui/PreviewImages.h"

#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int width = 960, height = 640;

// The compiled-in grain texture: one warm grey whose alpha carries streaky noise, fading at the
// left and right edges.
class GrainTexture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        image = juce::ImageFileFormat::loadFrom (BinaryData::grain_png, (size_t) BinaryData::grain_pngSize);
    }

    // Drops the static's hold on the pixels here rather than during static destruction after
    // main().
    static void TearDownTestSuite() { image = {}; }

    // Row by row, unchecked: (3, 2) is element 2 * 960 + 3 = 1923. Needs readAlphas() first.
    static double alpha (int x, int y) { return alphas[(size_t) y * width + (size_t) x]; }

    // The loops run on the constants, not the image's own size, so the image must be valid and 960
    // by 640.
    static void readAlphas()
    {
        alphas.assign ((size_t) width * height, 0.0);
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                alphas[(size_t) y * width + (size_t) x] = bitmap.getPixelColour (x, y).getAlpha();
    }

    static double columnMean (int x)
    {
        double sum = 0;

        for (int y = 0; y < height; ++y)
            sum += alpha (x, y);

        return sum / height;
    }

    static inline juce::Image image;
    static inline std::vector<double> alphas;
};

TEST_F (GrainTexture, IsA960By640ImageOfOneColour)
{
    // These assertions end the test before the pixel loop, which relies on them.
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), width);
    ASSERT_EQ (image.getHeight(), height);
    ASSERT_TRUE (image.hasAlphaChannel());

    // JUCE keeps pixels premultiplied, so compare each with the grey premultiplied at its alpha.
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    int offColour = 0;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Reads the stored value directly: at alpha 44 a red of 150 is kept as about 26, too
            // coarse to recover 150 reliably by un-premultiplying.
            const auto stored = *reinterpret_cast<const juce::PixelARGB*> (bitmap.getPixelPointer (x, y));
            const auto expected = juce::Colour ((juce::uint8) 150, (juce::uint8) 146, (juce::uint8) 138,
                                                stored.getAlpha())
                                      .getPixelARGB();
            offColour += stored.getNativeARGB() != expected.getNativeARGB() ? 1 : 0;
        }
    }

    EXPECT_EQ (offColour, 0);

    // Fully opaque over the dark background, to see the streaks (the window uses 12 %).
    juce::Image shown (juce::Image::ARGB, width, height, true);
    juce::Graphics g (shown);
    g.fillAll (juce::Colour (0xff1d1c1b));
    g.drawImageAt (image, 0, 0);
    previews::save (shown, "grain", 1);
}

TEST_F (GrainTexture, AlphaIsStreakyNoiseAroundFortyFour)
{
    readAlphas();

    double sum = 0, squares = 0, low = 255, high = 0;

    for (const auto a : alphas)
    {
        sum += a;
        squares += a * a;
        low = juce::jmin (low, a);
        high = juce::jmax (high, a);
    }

    const auto count = (double) alphas.size();
    const auto mean = sum / count;
    // Mean of the squares minus square of the mean: alphas 40 and 48 give 1952 - 1936 = 16, so a
    // deviation of 4.
    const auto deviation = std::sqrt (squares / count - mean * mean);

    EXPECT_NEAR (mean, 44.0, 1.5);
    EXPECT_NEAR (deviation, 4.0, 0.5);
    EXPECT_GE (low, 8.0);
    EXPECT_LE (low, 12.0);
    EXPECT_LE (high, 60.0);
    EXPECT_GE (high, 56.0);

    // Averages the product of both pixels' offsets from the mean over pairs (dx, dy) apart, then
    // divides by the variance, so 1 means identical and 0 unrelated. Both shifts must be
    // non-negative, because the loops bound only the far edges.
    auto correlation = [&] (int dx, int dy) {
        double products = 0;
        int pairs = 0;

        for (int y = 0; y + dy < height; ++y)
            for (int x = 0; x + dx < width; ++x, ++pairs)
                products += (alpha (x, y) - mean) * (alpha (x + dx, y + dy) - mean);

        return products / pairs / (deviation * deviation);
    };

    const auto horizontal = correlation (1, 0);
    const auto vertical = correlation (0, 1);
    EXPECT_NEAR (horizontal, 0.77, 0.04);
    EXPECT_NEAR (vertical, 0.43, 0.04);
    EXPECT_GT (correlation (4, 0), correlation (0, 4)) << "streaks run along rows";
}

TEST_F (GrainTexture, FadesOverTheOutermostDozenColumns)
{
    readAlphas();

    for (const auto side : { 0, 1 })
    {
        // Counts inwards from either edge: on side 1, 0 is column 959 and 12 is column 947.
        auto column = [side] (int fromEdge) { return side == 0 ? fromEdge : width - 1 - fromEdge; };

        EXPECT_NEAR (columnMean (column (0)), 21.0, 2.5) << "side " << side;
        EXPECT_LT (columnMean (column (0)), columnMean (column (2))) << "side " << side;
        EXPECT_LT (columnMean (column (2)), columnMean (column (5))) << "side " << side;
        // 42.5 is the plateau's lower limit below (44 - 1.5), so column 5 must still be fading.
        EXPECT_LT (columnMean (column (5)), 42.5) << "side " << side;

        for (int fromEdge = 12; fromEdge < 40; ++fromEdge)
            EXPECT_NEAR (columnMean (column (fromEdge)), 44.0, 1.5) << "side " << side << ", column " << fromEdge;
    }
}
} // namespace
