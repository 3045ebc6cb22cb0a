#pragma once

#include "ui/Theme.h"

#include <juce_graphics/juce_graphics.h>

/** The main screen's brushed background: a fixed-seed procedural texture between the theme's two
    texture colours, with a gentle vertical brightness swell. Generating it touches every pixel,
    so the image is cached and made again only when the size or the theme changes. */
class BackgroundTexture
{
public:
    /** The texture for this size and theme (without one, the default); sizes below 1 count as 1. */
    const juce::Image& imageFor (int width, int height, bool dark = qfx::darkTheme);

    /** How many times the image has been generated (the cache's effect is visible in tests). */
    int getGenerationCount() const noexcept { return generations; }

    /** Generates the texture for the given size and theme colours; no caching. */
    static juce::Image generate (int width, int height, juce::Colour low, juce::Colour high);

    static constexpr juce::int64 seed = 5181447;

private:
    juce::Image image;
    int imageWidth = 0, imageHeight = 0;
    bool imageDark = false;
    int generations = 0;
};
