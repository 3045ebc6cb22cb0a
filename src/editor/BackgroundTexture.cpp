#include "editor/BackgroundTexture.h"

#include "ui/Palette.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
struct MadeTexture
{
    int width, height;
    juce::uint32 low, high;
    juce::Image image;
};

// Editors all use one size in one or two themes; a few more entries cover odd sizes.
constexpr size_t maximumMadeTextures = 4;

/** The textures the process has made, the most recently used first. */
std::vector<MadeTexture>& madeTextures()
{
    static std::vector<MadeTexture> made;
    return made;
}

int generations = 0;

/** Which of the colours' mixes `amount` gives: Colour::interpolatedWith returns either colour
    itself at or beyond its ends, and in between rounds the proportion to 8 bits. */
int mixIndex (float amount) noexcept
{
    if (amount <= 0.0f)
        return 0;
    if (amount >= 1.0f)
        return 257;
    return 1 + juce::roundToInt (amount * 255.0f);
}

/** juce::Random's generator and float draw (the 48-bit LCG's top 32 bits, kept below 1), where
    the compiler can inline them: the texture takes two draws a pixel. */
class TextureRandom
{
public:
    explicit TextureRandom (juce::int64 seed) noexcept : state ((juce::uint64) seed) {}

    float nextFloat() noexcept
    {
        state = (state * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        const auto result = (float) (juce::uint32) (state >> 16) / ((float) std::numeric_limits<juce::uint32>::max() + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

private:
    juce::uint64 state;
};
} // namespace

const juce::Image& BackgroundTexture::imageFor (int width, int height, bool dark)
{
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    const auto low = qfx::palette::textureLow (dark).getARGB();
    const auto high = qfx::palette::textureHigh (dark).getARGB();

    if (image.isValid() && width == imageWidth && height == imageHeight && low == imageLow && high == imageHigh)
        return image;

    auto& made = madeTextures();
    auto found = std::find_if (made.begin(), made.end(), [&] (const MadeTexture& t) { return t.width == width && t.height == height && t.low == low && t.high == high; });

    if (found == made.end())
    {
        if (made.size() >= maximumMadeTextures)
            made.pop_back();

        made.insert (made.begin(), { width, height, low, high, generate (width, height, juce::Colour (low), juce::Colour (high)) });
        ++generations;
    }
    else
    {
        std::rotate (made.begin(), found, found + 1);
    }

    image = made.front().image;
    imageWidth = width;
    imageHeight = height;
    imageLow = low;
    imageHigh = high;
    return image;
}

int BackgroundTexture::getGenerationCount() noexcept
{
    return generations;
}

juce::Image BackgroundTexture::generate (int width, int height, juce::Colour low, juce::Colour high)
{
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);

    juce::Image result (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

    // One generator through the whole image in row order, so the same size always gives the same
    // grain.
    TextureRandom random (seed);

    // Only 258 mixes of the two colours exist, and a row's swell is one factor: each mix is
    // taken apart into HSB (the costly part) once, and put back together once per row it meets.
    struct Mix
    {
        bool known = false;
        float hue = 0, saturation = 0, brightness = 0, alpha = 0;
    };
    std::array<Mix, 258> mixes {};
    std::array<juce::PixelARGB, 258> rowColours;
    std::array<bool, 258> inRow {};

    for (int y = 0; y < height; ++y)
    {
        // A slight brightness swell down the window, brightest a little above a third of the way.
        const float rowGain = 1.0f + 0.022f * std::cos (((float) y / (float) height - 0.28f) * 2.4f);
        float walker = random.nextFloat();
        inRow.fill (false);
        auto* pixel = pixels.getLinePointer (y);

        for (int x = 0; x < width; ++x, pixel += pixels.pixelStride)
        {
            // A random walk along the row gives the brushed streaks; the second draw adds fine grain.
            walker = juce::jlimit (0.0f, 1.0f, ((random.nextFloat() - 0.5f) * 0.55f + walker) * 0.86f + 0.07f);
            const float amount = juce::jlimit (0.0f, 1.0f, (random.nextFloat() - 0.5f) * 0.1f + (walker * 0.2f - 0.02f));
            const auto index = (size_t) mixIndex (amount);

            if (! inRow[index])
            {
                auto& mix = mixes[index];

                if (! mix.known)
                {
                    const auto mixed = low.interpolatedWith (high, amount);
                    mixed.getHSB (mix.hue, mix.saturation, mix.brightness);
                    mix.alpha = mixed.getFloatAlpha();
                    mix.known = true;
                }

                rowColours[index] = juce::Colour (mix.hue, mix.saturation, juce::jmin (mix.brightness * rowGain, 1.0f), mix.alpha).getPixelARGB();
                inRow[index] = true;
            }

            reinterpret_cast<juce::PixelRGB*> (pixel)->set (rowColours[index]);
        }
    }

    return result;
}
