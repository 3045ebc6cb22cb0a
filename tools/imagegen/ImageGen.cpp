// Writes the UI's two images into the folder given as the only argument:
//   knob.png   512 × 512, the metal knob face (KnobFace.h)
//   grain.png  960 × 640, the film-grain overlay (GrainTexture.h)
// Deterministic: the same source writes the same bytes. The build compiles in the committed
// copies in assets/images; run this by hand when a generator changes (see tools/README.md).

#include "imagegen/GrainTexture.h"
#include "imagegen/KnobFace.h"
#include "imagegen/PngWriter.h"

#include <iostream>

namespace
{
bool writeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    if (! file.replaceWithData (data.getData(), data.getSize()))
    {
        std::cerr << "imagegen: cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << " (" << data.getSize() << " bytes)\n";
    return true;
}

/** The grain's alpha figures, printed so a change to its settings can be checked at a glance. */
void printGrainFigures (const std::vector<juce::uint8>& rgba, int width, int height)
{
    auto alpha = [&] (int x, int y) { return (double) rgba[((size_t) y * (size_t) width + (size_t) x) * 4 + 3]; };

    double sum = 0, squares = 0, low = 255, high = 0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto a = alpha (x, y);
            sum += a;
            squares += a * a;
            low = juce::jmin (low, a);
            high = juce::jmax (high, a);
        }

    const auto count = (double) width * height;
    const auto mean = sum / count;
    const auto variance = squares / count - mean * mean;

    auto correlation = [&] (int dx, int dy)
    {
        double products = 0;
        int pairs = 0;

        for (int y = 0; y + dy < height; ++y)
            for (int x = 0; x + dx < width; ++x, ++pairs)
                products += (alpha (x, y) - mean) * (alpha (x + dx, y + dy) - mean);

        return products / pairs / variance;
    };

    double edge = 0;

    for (int y = 0; y < height; ++y)
        edge += alpha (0, y) + alpha (width - 1, y);

    std::cout << "grain alpha: mean " << mean << ", std " << std::sqrt (variance)
              << ", range " << low << ".." << high
              << ", correlation x " << correlation (1, 0) << " y " << correlation (0, 1)
              << ", edge columns " << edge / (2.0 * height) << "\n";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: imagegen <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "imagegen: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    constexpr int knobSize = 512;
    const auto knob = imagegen::makeKnobFace (knobSize);

    const imagegen::GrainSettings grainSettings;
    const auto grain = imagegen::makeGrainTexture (grainSettings);
    printGrainFigures (grain, grainSettings.width, grainSettings.height);

    const auto ok = writeFile (folder.getChildFile ("knob.png"), imagegen::encodeRgbaPng (knobSize, knobSize, knob))
                 && writeFile (folder.getChildFile ("grain.png"),
                               imagegen::encodeRgbaPng (grainSettings.width, grainSettings.height, grain));
    return ok ? 0 : 1;
}
