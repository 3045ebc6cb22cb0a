#pragma once

#include "ui/Theme.h"

#include <juce_graphics/juce_graphics.h>

/** The main screen's brushed background: a fixed-seed procedural texture between the theme's two
    texture colours, with a gentle vertical brightness swell. Generating it touches every pixel,
    so each size and pair of colours is made once per process and shared by every editor (none
    draws on it); message thread only. */
class BackgroundTexture
{
public:
    /** The texture for this size and theme (without one, the default); sizes below 1 count as 1. */
    const juce::Image& imageFor (int width, int height, bool dark = qfx::darkTheme);

    /** The texture imageFor last gave (invalid before the first call). */
    const juce::Image& currentImage() const noexcept { return image; }

    /** How many textures the process has generated (the sharing is visible in tests). */
    static int getGenerationCount() noexcept;

    /** Generates the texture for the given size and theme colours; no caching. */
    static juce::Image generate (int width, int height, juce::Colour low, juce::Colour high);

    static constexpr juce::int64 seed = 5181447;

private:
    juce::Image image;
    int imageWidth = 0, imageHeight = 0;
    juce::uint32 imageLow = 0, imageHigh = 0;
};
