// Once nothing sounds and every stage has settled to exact silence, processBlock skips the chain.
// Skipping must not be audible in any way: a processor that always runs the whole chain is the
// reference, and both are driven through the same random sessions.

#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

class DuvoProcessorTestAccess
{
public:
    static void alwaysRunChain (DuvoAudioProcessor& p) { p.engine().alwaysRunChain = true; }
    static bool chainAtRest (const DuvoAudioProcessor& p)
    {
        return chainIsAtRest (p.engine().transientShaper, p.engine().punchStage, p.engine().toneStage);
    }
};

namespace
{
using namespace processortest;

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

struct SessionResult
{
    int blocks = 0;
    int restingBlocks = 0; // blocks after which the skipping processor could skip the next one
};

/** Bursts of notes with quiet stretches long enough for every state to die away, while the knobs,
    compare and the output keep moving, the kick changes and the block size wanders. */
SessionResult runSession (int seed, double rate)
{
    juce::Random random (seed);
    const auto makeKick = [&random, rate] {
        const auto channels = 1 + random.nextInt (2);
        const auto kickRate = random.nextBool() ? rate : 44100.0 + 4000.0 * random.nextInt (3);
        return testkicks::sineKick (0.3f + 0.7f * random.nextFloat(), 3000 + random.nextInt (30000), kickRate, channels);
    };

    auto skipping = makeProcessor (makeKick(), rate, 1024);
    auto reference = makeProcessor (nullptr, rate, 1024);
    reference->engine().replaceLoadedSample (std::make_unique<LoadedSample> (skipping->session().loadedSample()));
    reference->prepareToPlay (rate, 1024);
    DuvoProcessorTestAccess::alwaysRunChain (*reference);

    const char* const ids[] = { ParameterIds::transientAmount, ParameterIds::punchAmount, ParameterIds::lengthAmount,
                                ParameterIds::toneAmount, ParameterIds::outputGainDb };

    SessionResult result;
    const auto total = (int) (rate * 14.0);
    auto busyUntil = (int) (rate * 1.5);
    auto quietUntil = busyUntil + (int) (rate * 3.5);

    for (int position = 0; position < total; ++result.blocks)
    {
        const auto numSamples = std::min (total - position, 1 + random.nextInt (1024));
        juce::MidiBuffer midi;

        if (position >= quietUntil) // the next burst, then the next quiet stretch
        {
            busyUntil = position + (int) (rate * (0.5 + random.nextFloat()));
            quietUntil = busyUntil + (int) (rate * (2.5 + 1.5 * random.nextFloat()));
        }

        if (position < busyUntil && random.nextInt (6) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), random.nextInt (128), (juce::uint8) random.nextInt (128)),
                           random.nextInt (numSamples + 1));

        if (random.nextInt (80) == 0)
            midi.addEvent (juce::MidiMessage::allSoundOff (1), random.nextInt (numSamples + 1));

        if (random.nextInt (3) == 0) // in the quiet stretches too: TONE's designs must follow
        {
            const auto* id = ids[random.nextInt (5)];
            const auto value = random.nextInt (4) == 0 ? (random.nextBool() ? 0.0f : 1.0f) : random.nextFloat();

            for (auto* p : { skipping.get(), reference.get() })
                p->parameters().getParameter (id)->setValueNotifyingHost (value);
        }

        if (random.nextInt (40) == 0)
        {
            const auto compare = ! skipping->engine().compareEnabled().load();
            skipping->engine().compareEnabled() = compare;
            reference->engine().compareEnabled() = compare;
        }

        if (random.nextInt (400) == 0)
        {
            auto kick = makeKick();
            reference->engine().replaceLoadedSample (std::make_unique<LoadedSample> (*kick));
            skipping->engine().replaceLoadedSample (std::move (kick));
        }

        juce::AudioBuffer<float> a (2, numSamples), b (2, numSamples);
        auto midiA = midi, midiB = midi;
        skipping->processBlock (a, midiA);
        reference->processBlock (b, midiB);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                if (! sameBits (a.getSample (c, i), b.getSample (c, i)))
                {
                    ADD_FAILURE() << "seed " << seed << ", block " << result.blocks << ", channel " << c << ", sample " << i
                                  << ": " << a.getSample (c, i) << " against " << b.getSample (c, i);
                    return result;
                }

        EXPECT_TRUE (sameBits (skipping->engine().meterLevelLeft().load(), reference->engine().meterLevelLeft().load())) << result.blocks;
        EXPECT_TRUE (sameBits (skipping->engine().meterLevelRight().load(), reference->engine().meterLevelRight().load())) << result.blocks;

        result.restingBlocks += DuvoProcessorTestAccess::chainAtRest (*skipping) ? 1 : 0;
        position += numSamples;
    }

    return result;
}
} // namespace

TEST (ProcessorSilence, SkippingTheSettledChainIsBitIdenticalToRunningIt)
{
    int resting = 0, blocks = 0;

    for (const auto& [seed, rate] : { std::pair { 1, 44100.0 }, std::pair { 2, 48000.0 }, std::pair { 3, 96000.0 } })
    {
        const auto result = runSession (seed, rate);
        resting += result.restingBlocks;
        blocks += result.blocks;
    }

    // The quiet stretches really reached rest, so the skipping path was taken.
    EXPECT_GT (resting, blocks / 10);
}
