/*
 * Times loading one kick file in two ways, through a whole processor's session and through the
 * decoder alone, so the gap between the results is roughly what loading adds to decoding. Both
 * benchmarks read the same file, which the first to run renders to disk. Each fetches it before
 * its loop, keeping that work out of the timing.
 */
#include "plugin/DuvoAudioProcessor.h"
#include "library/SampleLoader.h"
#include "kickgen/KickSynth.h"

#include <benchmark/benchmark.h>

namespace
{
/** A one-second stereo 24-bit 44.1 kHz kick in the temporary folder, written once. */
juce::File benchKickFile()
{
    static const juce::File file = [] {
        auto recipe = kickgen::factoryKicks.front();
        recipe.sampleRate = 44100.0;
        recipe.channels = 2;
        recipe.lengthMs = 1000;

        const auto kick = kickgen::renderKick (recipe);
        const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("duvo-load-bench.wav");
        // An output stream on an existing file appends, so a leftover from an earlier run has to
        // go first.
        f.deleteFile();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (f.createOutputStream().release(),
                                                                              44100.0, 2, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (kick, 0, kick.getNumSamples());

        // The writer is destroyed as the lambda returns, which completes the WAV header before a
        // benchmark opens the file.
        return f;
    }();

    return file;
}

// Decode and pitch, as a kick choice in the browser pays for it.
void loadSampleOneSecondStereo24 (benchmark::State& state)
{
    DuvoAudioProcessor processor;
    const auto file = benchKickFile();

    for (auto _ : state)
        if (! processor.session().loadSample (file))
            state.SkipWithError ("the kick did not load");

    // Counts sample frames, not the samples of both channels: one second is 44100 items.
    state.SetItemsProcessed (state.iterations() * 44100);
}

// The decoding share of the above.
void decodeOneSecondStereo24 (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    registerKickFormats (formats);
    const auto file = benchKickFile();

    for (auto _ : state)
        benchmark::DoNotOptimize (decodeKickFile (formats, file));

    state.SetItemsProcessed (state.iterations() * 44100);
}
} // namespace

BENCHMARK (loadSampleOneSecondStereo24)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeOneSecondStereo24)->Unit (benchmark::kMillisecond);
