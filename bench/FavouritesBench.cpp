#include "library/Favourites.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numFavourites = 25000;

/** A favourites file of 25,000 kicks in the temporary folder, removed at the end. */
struct LargeFavourites
{
    LargeFavourites()
    {
        folder.createDirectory();

        for (int i = 0; i < numFavourites; ++i)
            ids.add ("Kick " + juce::String (i) + ".wav");

        writeFavouritesFile (ids, file);
    }

    ~LargeFavourites() { folder.deleteRecursively(); }

    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("duvo-favourites-bench", {}, false) };
    const juce::File file { folder.getChildFile ("favorites.xml") };
    juce::StringArray ids;
};

// One star click with 25,000 favourites: lock, read, change, write through a temporary file.
// Alternates between adding a new kick and removing it again, so the list keeps its size.
void toggleStarWith25000Favourites (benchmark::State& state)
{
    const LargeFavourites favourites;
    juce::StringArray list;

    for (auto _ : state)
        if (! toggleFavouriteId (list, "A new kick.wav", favourites.file).ok)
            state.SkipWithError ("the toggle failed");

    state.counters["bytes"] = (double) favourites.file.getSize();
}

// The read share of the above.
void readFileWith25000Favourites (benchmark::State& state)
{
    const LargeFavourites favourites;

    for (auto _ : state)
        benchmark::DoNotOptimize (readFavouritesFile (favourites.file));
}
} // namespace

BENCHMARK (toggleStarWith25000Favourites)->Unit (benchmark::kMillisecond);
BENCHMARK (readFileWith25000Favourites)->Unit (benchmark::kMillisecond);
