#include "ui/PresetBrowserPopup.h"
#include "kickgen/KickSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int numKicks = 2000;
constexpr int middleRow = 1000;

// A 2,000-kick library on disk: copies of one short kick, so the key cache's file checks are real
// stat calls and the measured rows carry a real pitch. Written once, removed at exit.
struct BigLibrary
{
    BigLibrary()
    {
        folder.createDirectory();
        auto recipe = kickgen::factoryKicks[0];
        recipe.lengthMs = 300;
        const auto audio = kickgen::renderKick (recipe);
        const auto first = folder.getChildFile ("Kick 1.wav");

        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::OutputStream> stream (first.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> writer (
                stream != nullptr ? wav.createWriterFor (stream.get(), recipe.sampleRate, 1, 16, {}, 0) : nullptr);

            if (writer != nullptr)
            {
                stream.release(); // the writer owns it now
                writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            }
        }

        for (int i = 1; i <= numKicks; ++i)
        {
            const auto file = folder.getChildFile ("Kick " + juce::String (i) + ".wav");

            if (i > 1)
                first.copyFileTo (file);

            entries.push_back ({ file, "KICK " + juce::String (i).paddedLeft ('0', 4), file.getFileName(), i > numKicks / 2 });
        }
    }

    ~BigLibrary() { folder.deleteRecursively(); }

    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("duvo-browser-bench", {}, false) };
    std::vector<KickEntry> entries;
};

const BigLibrary& library()
{
    static const BigLibrary instance;
    return instance;
}

// The browser over a 400 x 710 editor area, scrolled to the middle of the library, with every
// tenth kick a favourite.
struct Browser
{
    explicit Browser (bool measureFirst)
    {
        for (int i = 1; i <= numKicks; i += 10)
            favourites.add ("Kick " + juce::String (i) + ".wav");

        popup.setEntries (library().entries);
        popup.setBounds (0, 0, 400, 710);
        popup.setVisible (true);
        popup.setCurrentKick (library().entries[middleRow].path.getFullPathName());
        popup.scrollToCurrent();

        if (measureFirst)
        {
            // One paint queues the visible rows; wait until the worker has measured them.
            keyCache.startThread (juce::Thread::Priority::low);
            measureVisibleRows();
        }
        else
        {
            // The worst case: the worker has not started and the whole library is queued, so
            // every row's lookup misses and searches the full queue.
            PitchInfo pitch;

            for (const auto& entry : library().entries)
                keyCache.lookup (entry.path.getFullPathName(), pitch);
        }
    }

    void measureVisibleRows()
    {
        paint();

        while (keyCache.getNumQueued() > 0)
            juce::Thread::sleep (5);
    }

    void paint()
    {
        juce::Graphics g (image);
        popup.paintEntireComponent (g, false);
    }

    void selectTab (int tab)
    {
        const auto point = popup.tabBounds (tab).getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        popup.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), point, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &popup, &popup, now, point, now, 1, false });
    }

    juce::StringArray favourites;
    KeyCache keyCache;
    qfx::PresetBrowserPopup popup { favourites, keyCache };
    juce::Image image { juce::Image::ARGB, 400, 710, true };
};

// One full repaint of the browser, the visible rows' pitches known.
void browserPaint (benchmark::State& state)
{
    Browser browser (true);

    for (auto _ : state)
        browser.paint();
}

// The same while the whole library waits for measurement.
void browserPaintWhileAllQueued (benchmark::State& state)
{
    Browser browser (false);

    for (auto _ : state)
        browser.paint();
}

// The FAVORITES view filters 2,000 kicks against 200 favourites on every paint.
void browserPaintFavouritesView (benchmark::State& state)
{
    Browser browser (true);
    browser.selectTab (1);
    browser.measureVisibleRows();

    for (auto _ : state)
        browser.paint();
}

// Stepping from the last kick of the list: the longest search (view tab given as the argument).
void browserNeighbourPath (benchmark::State& state)
{
    Browser browser (true);

    if (state.range (0) != 0)
        browser.selectTab ((int) state.range (0));

    const auto rows = browser.popup.visibleEntries();
    const auto last = rows.back()->path.getFullPathName();

    for (auto _ : state)
        benchmark::DoNotOptimize (browser.popup.neighbourPath (last, 1));
}
} // namespace

BENCHMARK (browserPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (browserPaintWhileAllQueued)->Unit (benchmark::kMicrosecond);
BENCHMARK (browserPaintFavouritesView)->Unit (benchmark::kMicrosecond);
BENCHMARK (browserNeighbourPath)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
