/*
 * Drives a DuvoAudioProcessor the way a host would: makeProcessor loads a kick and prepares the
 * processor, setPlain moves a parameter given in its own units, and run pushes blocks through
 * processBlock and joins the output. Prepare the processor before calling run, with a block size
 * at least as large as the one run is given.
 */
#pragma once

#include "engine/ParameterIds.h"
#include "plugin/DuvoAudioProcessor.h"
#include "TestKicks.h"

namespace processortest
{
inline void setPlain (DuvoAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters().getParameter (id);
    // The host-facing call takes a value from 0 to 1, so the plain value goes through the
    // parameter's own range first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A processor playing `kick`, prepared at `rate`. */
inline std::unique_ptr<DuvoAudioProcessor> makeProcessor (std::unique_ptr<LoadedSample> kick, double rate = 44100.0, int blockSize = 512)
{
    auto p = std::make_unique<DuvoAudioProcessor>();
    if (kick != nullptr)
        p->engine().replaceLoadedSample (std::move (kick));
    p->prepareToPlay (rate, blockSize);
    return p;
}

inline juce::MidiBuffer noteOn (int position, int channel = 1, int note = 60, juce::uint8 velocity = 127)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), position);
    return midi;
}

/** Processes `total` samples in blocks of `blockSize`, the MIDI of `firstBlockMidi` in the first
    block, and returns the whole output. */
inline juce::AudioBuffer<float> run (DuvoAudioProcessor& p, int total, int blockSize, const juce::MidiBuffer& firstBlockMidi = {})
{
    juce::AudioBuffer<float> out (2, total);
    out.clear();

    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const auto n = std::min (blockSize, total - start);
        juce::AudioBuffer<float> block (2, n);
        juce::MidiBuffer midi;
        if (start == 0)
            midi = firstBlockMidi;

        p.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }

    return out;
}
} // namespace processortest
