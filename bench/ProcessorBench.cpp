// processBlock as a host calls it: 48 kHz, 512-sample stereo blocks.

#include "engine/ParameterIds.h"
#include "plugin/DuvoAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<LoadedSample> oneSecondStereoKick()
{
    auto kick = std::make_unique<LoadedSample>();
    kick->sampleRate = rate;
    kick->buffer.setSize (2, (int) rate);

    for (int i = 0; i < (int) rate; ++i)
    {
        const auto t = (double) i / rate;
        // The phase integrates 50 + 60 * exp (-30 t) Hz, so the tone glides from 110 Hz towards 50
        // Hz without a jump.
        const auto body = std::exp (-t * 5.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 * t + 60.0 * (1.0 - std::exp (-t * 30.0)) / 30.0));
        kick->buffer.setSample (0, i, (float) (0.9 * body));
        kick->buffer.setSample (1, i, (float) (0.85 * body));
    }

    return kick;
}

// Takes the value in the parameter's own units and normalises it, because the host call expects 0
// to 1. The id must name an existing parameter.
void setPlain (DuvoAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void runBlocks (benchmark::State& state, bool retrigger)
{
    DuvoAudioProcessor processor;
    processor.engine().replaceLoadedSample (oneSecondStereoKick());
    setPlain (processor, ParameterIds::lengthAmount, 0.5f);
    setPlain (processor, ParameterIds::outputGainDb, -3.0f);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Reserved before timing so that adding the note does not allocate inside the loop.
    midi.ensureSize (64);
    const auto samplesPerBeat = (int64_t) (rate * 0.25); // retrigger every 250 ms
    int64_t position = 0;

    for (auto _ : state)
    {
        midi.clear();
        const auto offset = position % samplesPerBeat;
        // A beat is 12000 samples, not a multiple of 512, so notes also land inside blocks. The
        // block at 11776 would reach 12288, so its note goes at 12000 - 11776 = 224. A block
        // ending exactly on a beat leaves it to the next, whose offset of 0 puts the note at 0, so
        // no beat is played twice.
        if (retrigger && (offset == 0 || offset + blockSize > samplesPerBeat))
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), (int) ((samplesPerBeat - offset) % samplesPerBeat));

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += blockSize;
    }

    // Seconds of audio per CPU second.
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}
} // namespace

static void ProcessBlock_KickEvery250ms (benchmark::State& state) { runBlocks (state, true); }
// The kick is loaded but no note arrives, which gives the cost of a block without a trigger.
static void ProcessBlock_Idle (benchmark::State& state) { runBlocks (state, false); }

BENCHMARK (ProcessBlock_KickEvery250ms);
BENCHMARK (ProcessBlock_Idle);
