#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <vector>

/*  Legibility of painted text, measured on the pixels as the user sees them (WCAG 2 contrast). */
namespace textcontrast
{
/** WCAG relative luminance of an opaque colour, 0 (black) to 1 (white). */
inline double relativeLuminance (juce::Colour colour)
{
    const auto linear = [] (juce::uint8 channel) {
        const auto c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}

/** WCAG contrast ratio of two luminances, 1 (none) to 21 (black on white). */
inline double contrastRatio (double a, double b)
{
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}

/** The contrast of a line of text painted in `area` of `image` against what lies behind it. A
    label's box shows mostly background, so the median luminance is the background's; the pixel
    furthest from it is the text at its fullest ink. */
inline double ofTextIn (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<double> luminances;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            luminances.push_back (relativeLuminance (image.getPixelAt (x, y)));

    if (luminances.empty())
        return 1.0;

    auto sorted = luminances;
    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
    const auto background = sorted[sorted.size() / 2];
    const auto ink = *std::max_element (luminances.begin(), luminances.end(), [background] (double a, double b) { return std::abs (a - background) < std::abs (b - background); });
    return contrastRatio (ink, background);
}
} // namespace textcontrast
