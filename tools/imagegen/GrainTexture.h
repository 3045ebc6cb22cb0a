#pragma once

#include "imagegen/Noise.h"

#include <juce_core/juce_core.h>

#include <vector>

/*  The film-grain texture laid over the whole window at low opacity: one warm grey whose alpha
    carries the grain. The alpha is Gaussian noise made streaky along rows by two first-order
    recursive filters (one along each row, a weaker one down each column), so neighbours correlate
    more horizontally than vertically; the outermost columns fade so the texture's stretched edges
    never show a seam.
*/
namespace imagegen
{
struct GrainSettings
{
    int width = 960;
    int height = 640;
    juce::uint8 red = 150, green = 146, blue = 138;
    double meanAlpha = 44.0;
    double alphaDeviation = 3.70;    // interior noise; the edge fade lifts the whole image's figure to about 4
    double rowCorrelation = 0.785;   // filter pole along rows; the whole image measures ~0.77
    double columnCorrelation = 0.34; // filter pole down columns; the faded edges lift it to ~0.43
    double edgeAlpha = 21.0;         // mean alpha of the outermost column, left and right
    int edgeColumns = 12;            // width of the fade ...
    double edgeDecayColumns = 3.0;   // ... which is steepest at the very edge
    int minimumAlpha = 8, maximumAlpha = 60;
    uint64_t seed = 0x6772616961ull;
};

/** Width × height straight-alpha RGBA pixels, row-major. */
inline std::vector<juce::uint8> makeGrainTexture (const GrainSettings& s = {})
{
    const auto w = (size_t) s.width, h = (size_t) s.height;
    std::vector<double> field (w * h);
    SeededRandom random (s.seed);

    // Each filter scales its input so the output keeps unit variance.
    const auto rowGain = std::sqrt (1.0 - s.rowCorrelation * s.rowCorrelation);
    const auto columnGain = std::sqrt (1.0 - s.columnCorrelation * s.columnCorrelation);

    for (size_t y = 0; y < h; ++y)
    {
        auto* row = field.data() + y * w;
        row[0] = random.gaussian();

        for (size_t x = 1; x < w; ++x)
            row[x] = s.rowCorrelation * row[x - 1] + rowGain * random.gaussian();
    }

    for (size_t y = 1; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            field[y * w + x] = s.columnCorrelation * field[(y - 1) * w + x] + columnGain * field[y * w + x];

    std::vector<juce::uint8> rgba (w * h * 4);

    for (size_t x = 0; x < w; ++x)
    {
        const auto fromEdge = (int) juce::jmin (x, w - 1 - x);
        auto mean = s.meanAlpha;

        if (fromEdge < s.edgeColumns)
            mean = s.meanAlpha - (s.meanAlpha - s.edgeAlpha) * std::exp (-fromEdge / s.edgeDecayColumns);

        for (size_t y = 0; y < h; ++y)
        {
            const auto alpha = juce::jlimit (s.minimumAlpha, s.maximumAlpha,
                                             juce::roundToInt (mean + s.alphaDeviation * field[y * w + x]));
            auto* p = rgba.data() + (y * w + x) * 4;
            p[0] = s.red;
            p[1] = s.green;
            p[2] = s.blue;
            p[3] = (juce::uint8) alpha;
        }
    }

    return rgba;
}
} // namespace imagegen
