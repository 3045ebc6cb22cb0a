#include "session/KeyCache.h"
#include "kickgen/KickSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
// A library folder like the factory one: 30 half-second kicks in the factory kicks' rates and
// channel counts, written once to the temporary folder and removed at exit.
struct BenchLibrary
{
    BenchLibrary()
    {
        folder.createDirectory();
        juce::WavAudioFormat wav;

        for (int i = 0; i < 30; ++i)
        {
            auto recipe = kickgen::factoryKicks[(size_t) i % kickgen::factoryKicks.size()];
            recipe.lengthMs = 500;
            const auto audio = kickgen::renderKick (recipe);
            const auto file = folder.getChildFile ("Bench Kick " + juce::String (i) + ".wav");

            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> writer (
                stream != nullptr ? wav.createWriterFor (stream.get(), recipe.sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0)
                                  : nullptr);

            if (writer == nullptr)
                continue;

            stream.release(); // the writer owns it now
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            paths.add (file.getFullPathName());
        }
    }

    ~BenchLibrary() { folder.deleteRecursively(); }

    int countMeasured (KeyCache& cache) const
    {
        int measured = 0;
        PitchInfo pitch;

        for (const auto& path : paths)
            measured += cache.lookup (path, pitch) ? 1 : 0;

        return measured;
    }

    void waitUntilMeasured (KeyCache& cache) const
    {
        while (countMeasured (cache) < paths.size())
            juce::Thread::sleep (1);
    }

    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("duvo-keycache-bench", {}, false) };
    juce::StringArray paths;
};

const BenchLibrary& library()
{
    static const BenchLibrary instance;
    return instance;
}

// A fresh cache per iteration measures the whole folder on its worker thread.
void keyCacheThroughput (benchmark::State& state)
{
    const auto& kicks = library();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto cache = std::make_unique<KeyCache>();
        cache->startThread (juce::Thread::Priority::low);
        state.ResumeTiming();

        kicks.countMeasured (*cache); // queues every kick
        kicks.waitUntilMeasured (*cache);

        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }

    state.counters["kicks/s"] = benchmark::Counter ((double) state.iterations() * kicks.paths.size(), benchmark::Counter::kIsRate);
}

// What the browser pays per row while painting once a kick is known.
void keyCacheLookupHit (benchmark::State& state)
{
    const auto& kicks = library();
    KeyCache cache;
    cache.startThread (juce::Thread::Priority::low);
    kicks.countMeasured (cache);
    kicks.waitUntilMeasured (cache);

    PitchInfo pitch;
    int i = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (cache.lookup (kicks.paths[i], pitch));
        i = (i + 1) % kicks.paths.size();
    }
}
} // namespace

BENCHMARK (keyCacheThroughput)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (keyCacheLookupHit)->Unit (benchmark::kMicrosecond);
