/*
 * Times pitch detection at two scales: over whole rendered kicks, and over a single frame of a
 * sine. At each scale a plain form gets the same input as its counterpart, so the times compare
 * directly. Inputs are built before the timed loops and add nothing to the results.
 */
#include "pitch/PitchDetection.h"
#include "kickgen/KickSynth.h"

#include <benchmark/benchmark.h>

namespace
{
kickgen::KickRecipe benchKick (double rate, int lengthMs, int channels)
{
    auto recipe = kickgen::factoryKicks.front();
    recipe.sampleRate = rate;
    recipe.lengthMs = lengthMs;
    recipe.channels = channels;
    recipe.decayMs = lengthMs * 0.3; // audible to the end, so every frame is measured
    return recipe;
}

// The detector is a template argument, so each instantiation calls a function fixed at compile
// time, which must have this signature.
template <PitchInfo (*detect) (const juce::AudioBuffer<float>&, double)>
void runDetect (benchmark::State& state, const kickgen::KickRecipe& recipe)
{
    const auto kick = kickgen::renderKick (recipe);

    for (auto _ : state)
        benchmark::DoNotOptimize (detect (kick, recipe.sampleRate));

    // getNumSamples counts per channel, so stereo yields no more items than mono of the same
    // length.
    state.SetItemsProcessed (state.iterations() * kick.getNumSamples());
}

void detectPitchOneSecond44k (benchmark::State& state) { runDetect<detectPitch> (state, benchKick (44100.0, 1000, 1)); }
void detectPitchOneAndAHalfSeconds48kStereo (benchmark::State& state) { runDetect<detectPitch> (state, benchKick (48000.0, 1500, 2)); }

// The plain form it is checked against, frame by frame.
void detectPitchReferenceOneSecond44k (benchmark::State& state) { runDetect<detectPitchReference> (state, benchKick (44100.0, 1000, 1)); }

// One 80 ms frame at 11025 Hz, the plain form against the one detectPitch uses.
template <FramePitch (*measure) (const float*, int, double, double, double)>
void measureFrame (benchmark::State& state)
{
    // 0.08 s at 11025 Hz is 882 samples, which hold 4.4 periods of the 55 Hz tone.
    std::vector<float> frame (882);

    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (float) std::sin (juce::MathConstants<double>::twoPi * 55.0 * (double) i / 11025.0);

    for (auto _ : state)
        benchmark::DoNotOptimize (measure (frame.data(), (int) frame.size(), 11025.0, 30.0, 160.0));
}
} // namespace

BENCHMARK (detectPitchOneSecond44k)->Unit (benchmark::kMillisecond);
BENCHMARK (detectPitchOneAndAHalfSeconds48kStereo)->Unit (benchmark::kMillisecond);
BENCHMARK (detectPitchReferenceOneSecond44k)->Unit (benchmark::kMillisecond);
// Named by hand so that both forms share a prefix and one filter selects the pair.
BENCHMARK_TEMPLATE (measureFrame, measureFramePitch)->Name ("measureFramePitch/plain")->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (measureFrame, measureFramePitchFast)->Name ("measureFramePitch/fast")->Unit (benchmark::kMicrosecond);
