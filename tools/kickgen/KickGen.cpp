// Writes the factory kick library: every recipe of KickRecipes.h, rendered and encoded into
// the folder given as the only argument. Deterministic: the same build writes the same sounds.
// With --fuzz-seeds it writes the kick-file fuzzer's seeds instead (see FuzzSeeds.h).

#include "kickgen/FuzzSeeds.h"
#include "kickgen/KickSynth.h"
#include "kickgen/KickWriter.h"

#include <iostream>

namespace
{
bool writeKick (const kickgen::KickRecipe& recipe, const juce::File& folder)
{
    return kickgen::writeKickFile (folder.getChildFile (recipe.fileName), recipe.format, kickgen::renderKick (recipe),
                                   recipe.sampleRate, recipe.bitsPerSample, (juce::uint32) recipe.seed);
}
} // namespace

int main (int argc, char** argv)
{
    const auto seeds = argc == 3 && juce::String (argv[1]) == "--fuzz-seeds";

    if (argc != 2 && ! seeds)
    {
        std::cerr << "usage: kickgen <output folder>\n"
                     "       kickgen --fuzz-seeds <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[argc - 1])));

    if (seeds)
        return kickgen::writeFuzzSeeds (folder) ? 0 : 1;

    if (! folder.createDirectory())
    {
        std::cerr << "kickgen: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& recipe : kickgen::factoryKicks)
    {
        if (! writeKick (recipe, folder))
        {
            std::cerr << "kickgen: could not write " << recipe.fileName << "\n";
            return 1;
        }
    }

    std::cout << "kickgen: wrote " << kickgen::factoryKicks.size() << " kicks to " << folder.getFullPathName() << "\n";
    return 0;
}
