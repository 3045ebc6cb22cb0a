// Writes the UI's two images into the folder given as the only argument:
//   knob.png   512 × 512, the metal knob face (KnobFace.h)
//   grain.png  960 × 640, the film-grain overlay (GrainTexture.h)
// With --icons, writes the application icon instead (AppIcon.h):
//   duvo.svg and duvo-N.png for every size desktops ask for
// Deterministic: the same source writes the same bytes. The build compiles in the committed
// copies in assets/; run this by hand when a generator changes (see tools/README.md).

#include "imagegen/AppIcon.h"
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

    auto correlation = [&] (int dx, int dy) {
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

/** The icon's SVG, and a PNG rendered from it for each size of the desktop's hicolor theme. */
int writeIcons (const juce::File& folder)
{
    // Drawables are components, which want JUCE's message manager.
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto svg = imagegen::makeAppIconSvg();
    bool ok = writeFile (folder.getChildFile ("duvo.svg"), juce::MemoryBlock (svg.toRawUTF8(), svg.getNumBytesAsUTF8()));

    for (const auto size : { 16, 22, 24, 32, 48, 64, 128, 256 })
    {
        const auto rgba = imagegen::renderSvg (svg, size);

        if (rgba.empty())
        {
            std::cerr << "imagegen: the icon's SVG does not render\n";
            return 1;
        }

        ok = writeFile (folder.getChildFile ("duvo-" + juce::String (size) + ".png"), imagegen::encodeRgbaPng (size, size, rgba)) && ok;
    }

    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto icons = argc == 3 && juce::String (argv[1]) == "--icons";

    if (argc != 2 && ! icons)
    {
        std::cerr << "usage: imagegen <output folder>\n"
                     "       imagegen --icons <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]));

    if (! folder.createDirectory())
    {
        std::cerr << "imagegen: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    if (icons)
        return writeIcons (folder);

    constexpr int knobSize = 512;
    const auto knob = imagegen::makeKnobFace (knobSize);

    const imagegen::GrainSettings grainSettings;
    const auto grain = imagegen::makeGrainTexture (grainSettings);
    printGrainFigures (grain, grainSettings.width, grainSettings.height);

    // The grain is one colour at 53 alphas: palette indices, stored without compression. Its noise
    // would deflate only to half, and inflating it cost more than anything else the first window
    // draws; a stored file is read at the speed of a copy.
    const auto ok = writeFile (folder.getChildFile ("knob.png"), imagegen::encodeRgbaPng (knobSize, knobSize, knob))
                    && writeFile (folder.getChildFile ("grain.png"),
                                  imagegen::encodeIndexedPng (grainSettings.width, grainSettings.height, grain, 0));
    return ok ? 0 : 1;
}
