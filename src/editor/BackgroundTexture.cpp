#include "editor/BackgroundTexture.h"

#include "ui/Palette.h"

const juce::Image& BackgroundTexture::imageFor (int width, int height, bool dark)
{
    if (image.isValid() && width == imageWidth && height == imageHeight && dark == imageDark)
        return image;

    imageWidth = juce::jmax (1, width);
    imageHeight = juce::jmax (1, height);
    imageDark = dark;
    image = generate (imageWidth, imageHeight, qfx::palette::textureLow (dark), qfx::palette::textureHigh (dark));
    ++generations;
    return image;
}

juce::Image BackgroundTexture::generate (int width, int height, juce::Colour low, juce::Colour high)
{
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);

    juce::Image result (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

    // One generator through the whole image in row order, so the same size always gives the same
    // grain. juce::Random's float draw is the 48-bit LCG's top 32 bits, kept below 1.
    juce::Random random (seed);

    for (int y = 0; y < height; ++y)
    {
        // A slight brightness swell down the window, brightest a little above a third of the way.
        const float rowGain = 1.0f + 0.022f * std::cos (((float) y / (float) height - 0.28f) * 2.4f);
        float walker = random.nextFloat();

        for (int x = 0; x < width; ++x)
        {
            // A random walk along the row gives the brushed streaks; the second draw adds fine grain.
            walker = juce::jlimit (0.0f, 1.0f, ((random.nextFloat() - 0.5f) * 0.55f + walker) * 0.86f + 0.07f);
            const float amount = juce::jlimit (0.0f, 1.0f, (random.nextFloat() - 0.5f) * 0.1f + (walker * 0.2f - 0.02f));

            const auto mixed = low.interpolatedWith (high, amount);
            float hue, saturation, brightness;
            mixed.getHSB (hue, saturation, brightness);

            pixels.setPixelColour (x, y, juce::Colour (hue, saturation, juce::jmin (brightness * rowGain, 1.0f),
                                                       mixed.getFloatAlpha()));
        }
    }

    return result;
}
