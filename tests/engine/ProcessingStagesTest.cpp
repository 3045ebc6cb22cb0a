#include "engine/ProcessingStages.h"

#include "support/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 48000.0;
const double twoPi = juce::MathConstants<double>::twoPi;

juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, value (c, i));

    return buffer;
}

float sine (double frequency, float amplitude, int i)
{
    return amplitude * (float) std::sin (twoPi * frequency * i / rate);
}

/** A decaying 60 Hz kick with a click on top, channels slightly different. */
float kickLike (int c, int i)
{
    const auto t = i / rate;
    const auto body = std::exp (-t * 8.0) * std::sin (twoPi * 60.0 * t);
    const auto click = std::exp (-t * 400.0) * std::sin (twoPi * 3000.0 * t);
    return (float) ((0.6 + 0.05 * c) * body + 0.2 * click);
}

/** Runs `stage` over `signal` in blocks of `blockSize`, in place. */
void inBlocks (juce::AudioBuffer<float>& signal, int blockSize, const std::function<void (juce::AudioBuffer<float>&)>& stage)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                        std::min (blockSize, signal.getNumSamples() - start));
        stage (block);
    }
}

void expectBitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = from; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;
}
} // namespace

TEST (ProcessingStages, ZeroAmountsLeaveTheSignalBitIdentical)
{
    const auto input = makeSignal (2, 9000, kickLike);

    TransientShaper transient;
    PunchStage punch;
    ToneStage tone;
    transient.prepare (rate);
    punch.prepare (rate);
    tone.prepare (rate);

    auto viaStages = input;
    inBlocks (viaStages, 512, [&] (auto& block) {
        transient.amount = 0.0f;
        transient.process (block);
        punch.process (block, 0.0f);
        punch.process (block, 1.0e-4f); // the inactive threshold itself
        tone.process (block, 0.0f);
    });
    expectBitIdentical (viaStages, input);

    // The whole chain at zero amounts, unity gain and a peak below the clip knee.
    auto viaChain = input;
    inBlocks (viaChain, 512, [&] (auto& block) { runProcessingChain (block, transient, punch, tone, {}, 1.0f, 1.0f, 1.0f); });
    expectBitIdentical (viaChain, input);

    // Full amounts with the compare mix at zero: the same.
    auto compared = input;
    inBlocks (compared, 512, [&] (auto& block) { runProcessingChain (block, transient, punch, tone, { 1.0f, 1.0f, -1.0f }, 1.0f, 1.0f, 0.0f); });
    expectBitIdentical (compared, input);
}

TEST (ProcessingStages, TransientGainOnAStepPeaksAtOnsetThenSettlesToUnity)
{
    // A step from silence to a constant level: the fast envelope leads the slow one by the most
    // at the very first sample, where fast / slow = sqrt ((1 - a_fast) / (1 - a_slow)).
    constexpr float level = 0.5f;
    TransientShaper shaper;
    shaper.prepare (rate);
    shaper.amount = 1.0f;

    auto signal = makeSignal (2, (int) rate, [] (int, int) { return level; });
    shaper.process (signal);

    const auto aFast = (double) (float) std::exp (-1.0 / (rate * 0.004));
    const auto aSlow = (double) (float) std::exp (-1.0 / (rate * 0.025));
    const auto fast = level * std::sqrt (1.0 - aFast);
    const auto slow = level * std::sqrt (1.0 - aSlow);
    const auto expectedFirstGain = 1.0 + 1.3 * (fast / (slow + 0.001) - 1.0); // gate is 1: fast > 0.01

    EXPECT_NEAR (signal.getSample (0, 0) / level, expectedFirstGain, 1e-3);
    EXPECT_EQ (signal.getSample (0, 0), signal.getSample (1, 0));

    // Nothing ever goes beyond the onset's lead of sqrt (25 / 4): 1 + 1.3 x 1.5 = 2.95.
    EXPECT_LE (signal.getMagnitude (0, 0, signal.getNumSamples()) / level, 2.95f);

    // Settled, the gain is exactly 1.
    for (int i = (int) rate / 2; i < signal.getNumSamples(); ++i)
        ASSERT_EQ (signal.getSample (0, i), level) << i;
}

TEST (ProcessingStages, TransientLeavesSettledSteadySinesAlone)
{
    struct Case
    {
        double frequency;
        float amplitude;
    };

    // A quiet sine stays under the 0.001 margin of the ratio; a high one is averaged flat by the
    // 4 ms envelope. (A loud low sine is not: the fast envelope follows its cycles.)
    const Case cases[] = { { 55.0, 0.001f }, { 110.0, 0.0005f }, { 6000.0, 0.5f }, { 9000.0, 0.9f } };

    for (const auto& c : cases)
    {
        const auto input = makeSignal (1, (int) rate, [&] (int, int i) { return sine (c.frequency, c.amplitude, i); });
        auto output = input;

        TransientShaper shaper;
        shaper.prepare (rate);
        shaper.amount = 1.0f;
        inBlocks (output, 256, [&] (auto& block) { shaper.process (block); });

        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.amplitude);
        expectBitIdentical (output, input, (int) rate / 2);
    }
}

TEST (ProcessingStages, FullPunchNeverExceedsItsCeiling)
{
    const auto ceiling = 1.0f / std::tanh (3.5f); // about 1.0018

    struct Case
    {
        const char* name;
        std::function<float (int, int)> value;
    };

    const Case cases[] = {
        { "hot 50 Hz sine", [] (int, int i) { return sine (50.0, 8.0f, i); } },
        { "full-scale square", [] (int, int i) { return (i / 200) % 2 == 0 ? 1.0f : -1.0f; } },
        { "kick at +12 dB", [] (int c, int i) { return 4.0f * kickLike (c, i); } },
    };

    for (const auto& c : cases)
    {
        auto signal = makeSignal (2, 24000, c.value);
        PunchStage punch;
        punch.prepare (rate);
        inBlocks (signal, 512, [&] (auto& block) { punch.process (block, 1.0f); });

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE (signal.getMagnitude (ch, 0, signal.getNumSamples()), ceiling) << c.name;

        EXPECT_GT (signal.getMagnitude (0, 0, signal.getNumSamples()), 0.99f) << c.name;
    }

    // Nothing of the dry signal is left: wherever the saturator is flat out, the output is one and
    // the same value, however hot the input there.
    const auto dry = makeSignal (1, 24000, [] (int, int i) { return sine (50.0, 20.0f, i); });
    auto hot = dry;
    PunchStage punch;
    punch.prepare (rate);
    punch.process (hot, 1.0f);
    const auto top = hot.getMagnitude (0, 0, hot.getNumSamples());
    int flatOut = 0;

    for (int i = 0; i < hot.getNumSamples(); ++i)
    {
        if (std::abs (dry.getSample (0, i)) > 10.0f) // boosted to well beyond tanh's reach
        {
            ASSERT_EQ (std::abs (hot.getSample (0, i)), top) << i;
            ++flatOut;
        }
    }

    EXPECT_GT (flatOut, 10000);
    EXPECT_LE (top, ceiling);
}

TEST (ProcessingStages, SaturatorTanhMatchesTheExactValue)
{
    double worst = 0.0;

    for (int i = -2000000; i <= 2000000; ++i)
    {
        const auto x = (float) i * 6.0e-6f; // -12 .. 12
        const auto y = saturatingTanh (x);
        worst = std::max (worst, std::abs ((double) y - std::tanh ((double) x)));
        ASSERT_EQ (saturatingTanh (-x), -y) << x; // exactly odd
        ASSERT_LE (std::abs (y), 1.0f) << x;
    }

    EXPECT_LT (worst, 4.0e-7);
    EXPECT_EQ (saturatingTanh (30.0f), 1.0f);
    EXPECT_FLOAT_EQ (saturatingTanh (1.0e-20f), 1.0e-20f);
}

TEST (ProcessingStages, IdenticalChannelsStayIdenticalThroughTheChain)
{
    auto signal = makeSignal (2, 12000, [] (int, int i) { return 1.2f * kickLike (0, i); });

    TransientShaper transient;
    PunchStage punch;
    ToneStage tone;
    transient.prepare (rate);
    punch.prepare (rate);
    tone.prepare (rate);

    const ChainAmounts amounts { 0.8f, 0.7f, -0.6f };
    int block = 0;
    inBlocks (signal, 100, [&] (auto& b) {
        // A moving mix and a gain ramp as while compare glides.
        const auto mix = 1.0f - 0.01f * (float) block;
        runProcessingChain (b, transient, punch, tone, amounts, 1.0f + 0.01f * (float) block, 1.0f + 0.01f * (float) (block + 1), mix);
        ++block;
    });

    for (int i = 0; i < signal.getNumSamples(); ++i)
        ASSERT_EQ (signal.getSample (0, i), signal.getSample (1, i)) << i;

    EXPECT_LE (signal.getMagnitude (0, signal.getNumSamples()), 1.0f);
}

TEST (ProcessingStages, ToneTiltsSixDecibelsAtTheExtremesOfTheSpectrum)
{
    // DC and the alternating Nyquist signal are the two ends of the spectrum: there the low shelf
    // and the high shelf reach their full gains.
    struct Case
    {
        float tone;
        double dcDecibels;
        double nyquistDecibels;
    };

    const Case cases[] = { { 1.0f, -6.0, 6.0 }, { -1.0f, 6.0, -6.0 }, { 0.5f, -3.0, 3.0 } };
    constexpr float level = 0.25f;
    constexpr int length = 24000;

    for (const auto& c : cases)
    {
        auto dc = makeSignal (1, length, [] (int, int) { return level; });
        auto nyquist = makeSignal (1, length, [] (int, int i) { return i % 2 == 0 ? level : -level; });

        for (auto* signal : { &dc, &nyquist })
        {
            ToneStage tone;
            tone.prepare (rate);
            inBlocks (*signal, 512, [&] (auto& block) { tone.process (block, c.tone); });
        }

        const auto decibelsOf = [] (const juce::AudioBuffer<float>& b) { return 20.0 * std::log10 (std::abs (b.getSample (0, length - 1)) / level); };
        EXPECT_NEAR (decibelsOf (dc), c.dcDecibels, 0.01) << "tone " << c.tone;
        EXPECT_NEAR (decibelsOf (nyquist), c.nyquistDecibels, 0.01) << "tone " << c.tone;
    }
}

TEST (ProcessingStages, FiltersResumeWhereTheyWereWhenAnAmountReturnsFromZero)
{
    // Three stretches of a kick: the amount is on, off, then on again. The stage must pass the
    // middle untouched and take up the last stretch as if the middle had never been there.
    constexpr int stretch = 700;
    const auto input = makeSignal (2, 3 * stretch, kickLike);

    PunchStage punchA, punchB;
    ToneStage toneA, toneB;
    punchA.prepare (rate);
    punchB.prepare (rate);
    toneA.prepare (rate);
    toneB.prepare (rate);

    const auto runPunch = [] (PunchStage& p) { return [&p] (juce::AudioBuffer<float>& b, float x) { p.process (b, x); }; };
    const auto runTone = [] (ToneStage& t) { return [&t] (juce::AudioBuffer<float>& b, float x) { t.process (b, x); }; };

    struct Pair
    {
        const char* name;
        std::function<void (juce::AudioBuffer<float>&, float)> interrupted, reference;
        float amount;
    };

    const Pair pairs[] = { { "punch", runPunch (punchA), runPunch (punchB), 0.6f },
                           { "tone", runTone (toneA), runTone (toneB), 0.5f } };

    for (const auto& pair : pairs)
    {
        auto interrupted = input;
        auto reference = input;
        const auto stretchOf = [] (juce::AudioBuffer<float>& b, int index) {
            return juce::AudioBuffer<float> (b.getArrayOfWritePointers(), 2, index * stretch, stretch);
        };

        for (int index = 0; index < 3; ++index)
        {
            auto part = stretchOf (interrupted, index);
            inBlocks (part, 128, [&] (auto& block) { pair.interrupted (block, index == 1 ? 0.0f : pair.amount); });

            if (index != 1)
            {
                auto refPart = stretchOf (reference, index);
                inBlocks (refPart, 128, [&] (auto& block) { pair.reference (block, pair.amount); });
            }
        }

        SCOPED_TRACE (pair.name);

        for (int c = 0; c < 2; ++c)
        {
            for (int i = stretch; i < 2 * stretch; ++i)
                ASSERT_EQ (interrupted.getSample (c, i), input.getSample (c, i)) << i;

            for (int i = 2 * stretch; i < 3 * stretch; ++i)
                ASSERT_EQ (interrupted.getSample (c, i), reference.getSample (c, i)) << i;
        }
    }
}

TEST (ProcessingStages, ToneDesignsCoefficientsOnlyWhenTheToneChanges)
{
    ToneStage tone;
    tone.prepare (rate);
    const auto afterPrepare = tone.getNumDesigns();

    auto signal = makeSignal (2, 512, kickLike);
    const auto designsAfter = [&] (float value, int blocks) {
        for (int i = 0; i < blocks; ++i)
            tone.process (signal, value);
        return tone.getNumDesigns() - afterPrepare;
    };

    EXPECT_EQ (designsAfter (0.3f, 50), 1);
    EXPECT_EQ (designsAfter (0.3f, 50), 1);
    EXPECT_EQ (designsAfter (0.31f, 1), 2);
    EXPECT_EQ (designsAfter (0.0f, 10), 2);  // skipped entirely: nothing designed for zero
    EXPECT_EQ (designsAfter (0.31f, 10), 2); // the design for 0.31 is still in place
    EXPECT_EQ (designsAfter (-0.31f, 1), 3);
}

TEST (ProcessingChain, CompareOnMidKickFadesTheStagesAndOpensLengthOverEightyMilliseconds)
{
    using namespace processortest;
    constexpr int blockSize = 512;
    constexpr int total = 48000;
    const auto makeKick = [] { return testkicks::make (2, total, rate, [] (int c, int i) { return (c == 0 ? 0.5f : 0.45f) * (float) std::sin (twoPi * 100.0 * i / rate); }); };

    // `shaped` has every macro turned up and LENGTH at 0; `plain` plays the same kick at defaults.
    // Both keep OUTPUT at -6 dB, which compare must leave applied.
    auto shaped = makeProcessor (makeKick(), rate, blockSize);
    auto plain = makeProcessor (makeKick(), rate, blockSize);
    setPlain (*shaped, ParameterIds::transientAmount, 1.0f);
    setPlain (*shaped, ParameterIds::punchAmount, 1.0f);
    setPlain (*shaped, ParameterIds::toneAmount, 1.0f);
    setPlain (*shaped, ParameterIds::lengthAmount, 0.0f);

    for (auto* p : { shaped.get(), plain.get() })
        setPlain (*p, ParameterIds::outputGainDb, -6.0f);

    constexpr int compareBlock = 20;                                   // about 213 ms into the kick
    const auto rampBlocks = (int) std::ceil (0.08 * rate / blockSize); // 80 ms: 7.5 blocks, so 8
    std::vector<float> peakDifference;
    std::vector<float> shapedPeak;

    for (int block = 0; block < 40; ++block)
    {
        if (block == compareBlock)
            shaped->engine().compareEnabled() = true;

        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        auto midiA = block == 0 ? noteOn (0) : juce::MidiBuffer();
        auto midiB = midiA;
        shaped->processBlock (a, midiA);
        plain->processBlock (b, midiB);

        float difference = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                difference = std::max (difference, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        peakDifference.push_back (difference);
        shapedPeak.push_back (a.getMagnitude (0, blockSize));
    }

    // LENGTH 0 has faded the kick out (by about 150 ms) before compare is switched on.
    EXPECT_LT (shapedPeak[compareBlock - 1], 1.0e-5f);

    // During the glide the kick comes back but is still processed ...
    for (int block = compareBlock + 2; block < compareBlock + rampBlocks - 1; ++block)
    {
        EXPECT_GT (shapedPeak[(size_t) block], 0.01f) << block;
        EXPECT_GT (peakDifference[(size_t) block], 1.0e-3f) << block;
    }

    // ... and once the 80 ms have passed (plus the voice's 2 ms envelope smoothing) it is the
    // plain kick at the output gain.
    for (int block = compareBlock + rampBlocks + 1; block < 40; ++block)
        EXPECT_LT (peakDifference[(size_t) block], 1.0e-6f) << block;
}

TEST (ProcessingChain, StereoChainComputesExactlyWhatTheStagesDoOneAfterTheOther)
{
    // The stereo chain overlaps the stages' recursions across short runs; whatever the block
    // size and whichever stages sit out, every sample must come out bit for bit as the stages'
    // own process calls give it, and the stages must be left in the same state.
    const auto input = makeSignal (2, 6000, [] (int c, int i) { return 1.4f * kickLike (c, i); });
    const ChainAmounts settings[] = { { 0.8f, 0.7f, 0.6f }, { 0.0f, 0.7f, 0.6f }, { 0.8f, 0.0f, 0.6f }, { 0.8f, 0.7f, 0.0f }, { 0.0f, 0.0f, -0.9f }, { 1.0f, 1.0f, -1.0f } };

    for (const auto& amounts : settings)
    {
        for (const int blockSize : { 1, 7, 63, 64, 65, 129, 200, 512, 1031 })
        {
            TransientShaper transientA, transientB;
            PunchStage punchA, punchB;
            ToneStage toneA, toneB;

            for (auto* t : { &transientA, &transientB })
                t->prepare (rate);
            for (auto* p : { &punchA, &punchB })
                p->prepare (rate);
            for (auto* t : { &toneA, &toneB })
                t->prepare (rate);

            auto chained = input;
            auto staged = input;
            inBlocks (chained, blockSize, [&] (auto& block) {
                runProcessingChain (block, transientA, punchA, toneA, amounts, 0.8f, 0.8f, 1.0f);
            });
            inBlocks (staged, blockSize, [&] (auto& block) {
                transientB.amount = amounts.transient;
                transientB.process (block);
                punchB.process (block, amounts.punch);
                toneB.process (block, amounts.tone);
                block.applyGain (0.8f);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (c, i, softClip (block.getSample (c, i)));
            });

            SCOPED_TRACE ("block " + std::to_string (blockSize) + ", amounts " + std::to_string (amounts.transient) + " "
                          + std::to_string (amounts.punch) + " " + std::to_string (amounts.tone));
            expectBitIdentical (chained, staged);
            EXPECT_EQ (transientA.getFastEnergy(), transientB.getFastEnergy());
            EXPECT_EQ (transientA.getSlowEnergy(), transientB.getSlowEnergy());
        }
    }
}

TEST (ProcessingChain, SettlingOverSilenceKeepsTheStatesTheChainWouldHave)
{
    // Two chains play a kick with TONE at 0.3 and then silence until they rest. Over the next
    // silent blocks one runs, the other only settles, while TONE moves to 0.032 and then one step
    // of single precision up, so close that the design for 0.032 is kept (though a design for the
    // new value would differ). When the kick returns both must agree bit for bit: the settled
    // chain has to have followed the designs, not just the last value.
    juce::ScopedNoDenormals noDenormals; // as in processBlock: the tails flush to exact zero
    const auto kick = makeSignal (2, 4096, kickLike);
    const auto nearby = std::nextafter (0.032f, 1.0f);
    const ChainAmounts start { 0.5f, 0.6f, 0.3f };

    TransientShaper transient[2];
    PunchStage punch[2];
    ToneStage tone[2];

    for (int k = 0; k < 2; ++k)
    {
        transient[k].prepare (rate);
        punch[k].prepare (rate);
        tone[k].prepare (rate);

        auto played = kick;
        inBlocks (played, 512, [&] (auto& block) { runProcessingChain (block, transient[k], punch[k], tone[k], start, 1.0f, 1.0f, 1.0f); });

        juce::AudioBuffer<float> silence (2, 512);

        for (int block = 0; block < 400 && ! chainIsAtRest (transient[k], punch[k], tone[k]); ++block)
        {
            silence.clear();
            runProcessingChain (silence, transient[k], punch[k], tone[k], start, 1.0f, 1.0f, 1.0f);
        }

        ASSERT_TRUE (chainIsAtRest (transient[k], punch[k], tone[k]));
    }

    for (const auto toneValue : { 0.032f, nearby })
    {
        const ChainAmounts amounts { 0.5f, 0.6f, toneValue };
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        runProcessingChain (silence, transient[0], punch[0], tone[0], amounts, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f);
        EXPECT_TRUE (chainIsAtRest (transient[0], punch[0], tone[0]));
        settleProcessingChain (transient[1], punch[1], tone[1], amounts, 1.0f);
    }

    auto ran = kick, settled = kick;
    const ChainAmounts again { 0.5f, 0.6f, nearby };
    inBlocks (ran, 512, [&] (auto& block) { runProcessingChain (block, transient[0], punch[0], tone[0], again, 1.0f, 1.0f, 1.0f); });
    inBlocks (settled, 512, [&] (auto& block) { runProcessingChain (block, transient[1], punch[1], tone[1], again, 1.0f, 1.0f, 1.0f); });
    expectBitIdentical (settled, ran);
    EXPECT_EQ (tone[1].getNumDesigns(), tone[0].getNumDesigns());
}

TEST (ProcessingChain, SoftClipFollowsTheTanhCurve)
{
    // Up to the knee the sample passes bit for bit; above it the vectorised tanh stays within a
    // few single-precision steps of the exact curve and never beyond full scale.
    const auto width = (double) (1.0f - 0.9f);
    double worst = 0.0;

    for (int i = -400000; i <= 400000; ++i)
    {
        const auto x = (float) i * 1.0e-5f; // -4 .. 4
        const auto y = softClip (x);
        const auto magnitude = std::abs ((double) x);

        if (magnitude <= 0.9)
        {
            ASSERT_EQ (y, x);
            continue;
        }

        const auto exact = std::copysign (0.9 + width * std::tanh ((magnitude - 0.9) / width), (double) x);
        worst = std::max (worst, std::abs ((double) y - exact));
        ASSERT_LE (std::abs (y), 1.0f) << x;
        ASSERT_EQ (softClip (-x), -y) << x;
    }

    EXPECT_LT (worst, 2.0e-7);
}
