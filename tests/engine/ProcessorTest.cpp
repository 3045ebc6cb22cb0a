/*
 * Drives the processor the way a host would and checks exact samples, meters and reported
 * properties. Most tests build a processor around a synthetic kick, set knobs in plain units, then
 * render a number of samples in blocks of a given size with MIDI supplied at the start. A constant
 * kick makes timing and gain readable straight from the output. State carries over between renders
 * of the same processor, so several tests render a silent stretch first to let a gain ramp finish.
 * The last test feeds a bare engine the same values and expects the processor's exact output.
 */
#include "support/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace processortest;

TEST (Processor, HostFacingShape)
{
    DuvoAudioProcessor p;
    EXPECT_EQ (p.getName(), "DUVO");
    EXPECT_EQ (p.getBusCount (true), 0);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 2.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");

    // Only the output bus is filled in, since the processor has no input bus. Mono, 5.1 and a
    // disabled output must all be refused, which leaves stereo as the one layout accepted below.
    for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::disabled() })
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.outputBuses.add (layout);
        EXPECT_FALSE (p.isBusesLayoutSupported (buses)) << layout.getDescription();
    }

    juce::AudioProcessor::BusesLayout stereo;
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.isBusesLayoutSupported (stereo));
}

TEST (Processor, ParameterLayout)
{
    DuvoAudioProcessor p;
    struct Expected
    {
        const char* id;
        const char* name;
        float low, high, defaultValue;
    };
    // The rows follow the order in which the parameters are registered, because the loop pairs
    // them by index. Reordering the layout breaks this test even if every ID stays the same.
    const Expected expected[] = {
        { ParameterIds::transientAmount, "Transient", 0.0f, 1.0f, 0.0f },
        { ParameterIds::punchAmount, "Punch", 0.0f, 1.0f, 0.0f },
        { ParameterIds::lengthAmount, "Length", 0.0f, 1.0f, 1.0f },
        { ParameterIds::toneAmount, "Tone", -1.0f, 1.0f, 0.0f },
        { ParameterIds::outputGainDb, "Output", -60.0f, 12.0f, 0.0f },
    };

    const auto& all = p.getParameters();
    // A fatal check, since the loop and the output range below index up to 4.
    ASSERT_EQ (all.size(), 5);

    for (int i = 0; i < 5; ++i)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (all[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        EXPECT_EQ (parameter->getName (32), expected[i].name);
        EXPECT_EQ (parameter->range.start, expected[i].low);
        EXPECT_EQ (parameter->range.end, expected[i].high);
        EXPECT_EQ (parameter->get(), expected[i].defaultValue);
        EXPECT_TRUE (parameter->isAutomatable());
    }

    const auto& output = dynamic_cast<juce::AudioParameterFloat*> (all[4])->range;
    EXPECT_FLOAT_EQ (output.interval, 0.1f);
    // The skew puts -12 dB at the middle of the knob. From -60 to 12 is 72 dB, and -12 lies 48 dB
    // up, or 2/3 of the way. The range maps 0.5 to 0.5^(1/skew), which is 2/3 with this skew, so
    // -60 + 72 * 2/3 = -12.
    EXPECT_NEAR (output.skew, std::log (0.5) / std::log (2.0 / 3.0), 1e-5);
    EXPECT_NEAR (output.convertFrom0to1 (0.5f), -12.0f, 1e-3f);
}

TEST (Processor, OutputGainFloorIsSilence)
{
    // The gain is exactly zero up to and including -59.9 dB, one 0.1 dB step above the bottom of
    // the range. The next step, -59.8 dB, is an ordinary gain: 10^(-59.8 / 20) is about 0.00102.
    // Values below the range, such as -150, are silent too.
    EXPECT_EQ (KickEngine::outputGainForDecibels (-60.0f), 0.0f);
    EXPECT_EQ (KickEngine::outputGainForDecibels (-59.9f), 0.0f);
    EXPECT_NEAR (KickEngine::outputGainForDecibels (-59.8f), 0.00102f, 1e-5f);
    EXPECT_EQ (KickEngine::outputGainForDecibels (-150.0f), 0.0f);
    EXPECT_FLOAT_EQ (KickEngine::outputGainForDecibels (0.0f), 1.0f);

    // Through the parameter, which snaps to 0.1 dB steps: -59.9 is silent.
    auto p = makeProcessor (testkicks::constant (0.5f, 4410));
    setPlain (*p, ParameterIds::outputGainDb, -59.9f);
    // An empty block first, so the change of gain is over before the note and the silence below
    // can be exact.
    run (*p, 512, 512);
    const auto out = run (*p, 512, 512, noteOn (0));
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
}

TEST (Processor, FirstBlockPlaysAtTheOutputGainAndChangesRampAcrossABlock)
{
    auto p = makeProcessor (testkicks::constant (0.5f, 44100));
    setPlain (*p, ParameterIds::outputGainDb, -6.0f);
    const auto first = run (*p, 512, 512, noteOn (0));
    // About 0.501, so the 0.5 kick comes out near 0.2506, well under the 0.9 where the soft clip
    // begins to bend the signal.
    const auto g = std::pow (10.0f, -6.0f / 20.0f);

    EXPECT_FLOAT_EQ (first.getSample (0, 0), 0.5f * g); // no fade down from unity
    EXPECT_FLOAT_EQ (first.getSample (0, 511), 0.5f * g);

    setPlain (*p, ParameterIds::outputGainDb, 0.0f);
    const auto changed = run (*p, 1024, 512);
    // The ramp spans the 512 samples of the first block, so sample 256 has a gain of about 0.7506
    // and a value of about 0.3753. Sample 600 lies in the second block, where the gain has arrived
    // at 1.
    EXPECT_NEAR (changed.getSample (0, 256), 0.5f * (g + (1.0f - g) * 0.5f), 1e-6f); // halfway along the ramp
    EXPECT_NEAR (changed.getSample (0, 600), 0.5f, 1e-6f);                           // then steady
}

TEST (Processor, OnlyNoteOnsWithVelocityTrigger)
{
    struct Case
    {
        juce::MidiMessage message;
        bool sounds;
    };
    // A note-on with velocity 0 is a note-off by MIDI convention. The last case takes the extremes
    // that must still trigger: highest channel, lowest note, smallest velocity that counts.
    const Case cases[] = {
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), false },
        { juce::MidiMessage::noteOff (1, 60), false },
        { juce::MidiMessage::controllerEvent (1, 7, 100), false },
        { juce::MidiMessage::pitchWheel (1, 9000), false },
        { juce::MidiMessage::noteOn (16, 0, (juce::uint8) 1), true },
    };

    for (const auto& c : cases)
    {
        // A new processor for each message, so a kick started by one case cannot be heard in the
        // next.
        auto p = makeProcessor (testkicks::constant (0.5f, 4410));
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 0);
        EXPECT_EQ (run (*p, 512, 512, midi).getMagnitude (0, 512) > 0.0f, c.sounds) << c.message.getDescription();
    }
}

TEST (Processor, NoteOffDoesNotStopButAllNotesAndAllSoundOffDo)
{
    // Controller 120 is all sound off and 123 is all notes off. Both must work on any channel,
    // because the one kick voice does not belong to a channel.
    for (const int controller : { 120, 123 })
    {
        for (const int channel : { 1, 10, 16 })
        {
            auto p = makeProcessor (testkicks::constant (0.5f, 44100));
            auto midi = noteOn (0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, 0), 100);
            const auto out = run (*p, 512, 512, midi);

            // Sample 99 is still at full level although the note-off came at sample 10. From
            // sample 100 the output is exactly zero, so the stop is sample-accurate and has no
            // fade.
            EXPECT_EQ (out.getSample (0, 99), 0.5f);
            EXPECT_EQ (out.getMagnitude (0, 100, 412), 0.0f) << "controller " << controller << " channel " << channel;
        }
    }
}

TEST (Processor, NoteAtTheBlockEndStartsInTheNextBlock)
{
    auto p = makeProcessor (testkicks::constant (0.5f, 4410));
    // Position 512 is one past the last sample of the first block. The note is neither dropped nor
    // pulled back to sample 511: it sounds from the first sample of the second block.
    const auto out = run (*p, 1024, 512, noteOn (512));
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (out.getSample (0, 512), 0.5f);
}

TEST (Processor, EventPositionsOutsideTheBlockAreClamped)
{
    auto p = makeProcessor (testkicks::constant (0.5f, 4410));
    // A negative position is moved to sample 0.
    const auto out = run (*p, 512, 512, noteOn (-40));
    EXPECT_EQ (out.getSample (0, 0), 0.5f);

    auto late = makeProcessor (testkicks::constant (0.5f, 4410));
    // A position past the end is moved to the block length, 512, not to the last sample, so it
    // behaves like the note at the block end in the test above.
    const auto lateOut = run (*late, 1024, 512, noteOn (100000));
    EXPECT_EQ (lateOut.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (lateOut.getSample (0, 512), 0.5f);
}

TEST (Processor, EveryNoteAndChannelPlaysTheSameKick)
{
    auto a = makeProcessor (testkicks::sineKick (0.8f, 8000));
    auto b = makeProcessor (testkicks::sineKick (0.8f, 8000));
    // Same position, but different channels and notes. The samples must match exactly, so neither
    // pitch nor level may depend on the key or channel.
    const auto outA = run (*a, 4096, 512, noteOn (10, 10, 36));
    const auto outB = run (*b, 4096, 512, noteOn (10, 1, 100));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (outA.getSample (c, i), outB.getSample (c, i));
}

TEST (Processor, DefaultsLeaveTheVoiceOutputBitIdentical)
{
    auto kick = testkicks::sineKick (0.85f, 6000);
    // Copied before the kick is moved into the processor, as the pointer is empty afterwards. The
    // 0.85 level keeps the signal below the soft clip, which would otherwise alter it even with
    // neutral knobs.
    const auto reference = kick->buffer;
    auto p = makeProcessor (std::move (kick));
    const auto out = run (*p, 6000, 512, noteOn (0));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6000; ++i)
            ASSERT_EQ (out.getSample (c, i), reference.getSample (c, i)) << c << ", " << i;
}

TEST (Processor, SoftClipAboveNinetyPercent)
{
    auto p = makeProcessor (testkicks::constant (0.95f, 4410));
    const auto out = run (*p, 512, 512, noteOn (0));
    // Above 0.9 the excess is squeezed into the remaining 0.1: (0.95 - 0.9) / 0.1 = 0.5, and
    // tanh(0.5) is about 0.462, giving 0.9 + 0.0462.
    EXPECT_NEAR (out.getSample (0, 0), 0.9f + 0.1f * std::tanh (0.5f), 1e-6f); // about 0.9462
    EXPECT_NEAR (out.getSample (0, 0), 0.9462f, 1e-4f);

    // +12 dB on a full-scale kick: in single precision the clip reaches exactly 1.0, never more.
    auto hot = makeProcessor (testkicks::make (2, 4410, 44100.0, [] (int, int i) { return i % 2 == 0 ? 1.0f : -1.0f; }));
    // A gain of about 3.98 puts the tanh argument near 30.8, where it rounds to 1. The empty block
    // that follows finishes the gain ramp before the note.
    setPlain (*hot, ParameterIds::outputGainDb, 12.0f);
    run (*hot, 512, 512);
    const auto hotOut = run (*hot, 2048, 512, noteOn (0));
    EXPECT_LE (hotOut.getMagnitude (0, 2048), 1.0f);
    EXPECT_GT (hotOut.getMagnitude (0, 2048), 0.999f);
}

TEST (Processor, CompareBypassesTheMacrosInEightyMillisecondsAtAnyBlockSize)
{
    // 441 divides the 3528 samples into exactly 8 blocks, the case where rounding may cost one
    // more. With the other sizes the 80 ms end inside a block.
    for (const int blockSize : { 32, 441, 512, 1000 })
    {
        auto p = makeProcessor (testkicks::constant (0.25f, 44100 * 2), 44100.0, blockSize);
        setPlain (*p, ParameterIds::lengthAmount, 0.0f);
        setPlain (*p, ParameterIds::outputGainDb, -6.0f);
        run (*p, blockSize, blockSize); // let the output ramp settle
        p->engine().compareEnabled() = true;

        // 80 ms is 3 528 samples; the mix lands within one block of it (float accumulation may
        // take one block more when 80 ms is a whole number of blocks).
        const auto total = 3528 + 2 * blockSize;
        // The note starts together with the fade into compare. The sample checked is always past
        // the 84 ms at which LENGTH would have silenced the kick: with blocks of 32 it is 3592 +
        // 1000 = 4592, about 104 ms. The two-second kick cannot run out before that.
        const auto out = run (*p, total + 2000, blockSize, noteOn (0));
        const auto g = std::pow (10.0f, -6.0f / 20.0f);

        // LENGTH 0 would have silenced a constant kick by ~84 ms: in compare it plays on at the
        // output gain, which stays applied.
        EXPECT_NEAR (out.getSample (0, total + 1000), 0.25f * g, 1e-6f) << "block " << blockSize;
    }
}

TEST (Processor, MetersHoldPeaksAndDecayPerBlock)
{
    // The kick ends halfway through the first block, so the blocks after it are silent and show
    // the decay alone. The left meter goes 0.5, 0.45, 0.405, 0.3645. Different levels per channel
    // would reveal swapped meters.
    auto p = makeProcessor (testkicks::make (2, 256, 44100.0, [] (int c, int) { return c == 0 ? 0.5f : 0.25f; }));
    run (*p, 512, 512, noteOn (0));
    EXPECT_FLOAT_EQ (p->engine().meterLevelLeft().load(), 0.5f);
    EXPECT_FLOAT_EQ (p->engine().meterLevelRight().load(), 0.25f);

    for (int block = 1; block <= 3; ++block)
    {
        run (*p, 512, 512);
        EXPECT_FLOAT_EQ (p->engine().meterLevelLeft().load(), 0.5f * std::pow (0.9f, (float) block));
        EXPECT_FLOAT_EQ (p->engine().meterLevelRight().load(), 0.25f * std::pow (0.9f, (float) block));
    }
}

TEST (Processor, SurvivesOddRatesAndBlockSizes)
{
    // A rate of zero or below must not lead to a division that fills the output with NaN or
    // infinity.
    for (const double rate : { 0.0, -48000.0, 44100.0 })
    {
        auto p = makeProcessor (testkicks::sineKick (0.5f, 20000), rate, 512);

        // An empty block, a single sample, and a block sixteen times the announced 512 go through
        // the same instance, so each starts from the state the previous one left.
        for (const int n : { 0, 1, 8192, 7 })
        {
            // The buffer is not cleared, and JUCE leaves new contents undefined, so the block must
            // write all its samples itself.
            juce::AudioBuffer<float> buffer (2, n);
            auto midi = noteOn (0);
            // One event past the end and one before the start, so the clamping of positions is
            // exercised at every block size, including zero.
            midi.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 90), n + 50);
            midi.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 90), -3);
            p->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
        }
    }
}

// Kicks the loader would refuse or clean, handed straight to the voice: one sample far out of
// range drives a stage to infinity or NaN, which would stay there for good. The stage starts
// again from rest, nothing non-finite leaves a block, the rest of the kick and the meters carry
// on, and a later kick plays exactly as on a fresh instance.
TEST (Processor, NoNaNOrInfinityLeavesAndTheStagesRecover)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int kickLength = 9600;
    constexpr int badSample = 1000; // in the second block of each note

    struct Kick
    {
        const char* name;
        float value;
    };
    const Kick kicks[] = {
        { "1e20, whose square is infinite", 1.0e20f },
        { "the largest float, negative", -std::numeric_limits<float>::max() },
        { "infinity", std::numeric_limits<float>::infinity() },
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
    };

    struct Knobs
    {
        const char* name;
        float transient, punch, tone;
    };
    // With neutral knobs the bad sample must be dealt with even though the stages leave the sound
    // alone. The second row turns all three stages up, so their own states are hit.
    const Knobs settings[] = { { "neutral", 0.0f, 0.0f, 0.0f }, { "every stage on", 1.0f, 1.0f, -1.0f } };

    // The processor takes ownership of the kick. LENGTH and the output gain keep their defaults,
    // so the kick is not shortened.
    const auto shaped = [rate] (const Knobs& knobs, std::unique_ptr<LoadedSample> kick) {
        auto p = makeProcessor (std::move (kick), rate, blockSize);
        setPlain (*p, ParameterIds::transientAmount, knobs.transient);
        setPlain (*p, ParameterIds::punchAmount, knobs.punch);
        setPlain (*p, ParameterIds::toneAmount, knobs.tone);
        return p;
    };

    for (const auto& knobs : settings)
    {
        for (const auto& kick : kicks)
        {
            SCOPED_TRACE (juce::String (kick.name) + ", " + knobs.name);
            const auto damaged = testkicks::make (2, kickLength, rate, [&kick] (int, int i) {
                return i == badSample ? kick.value : (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * i / rate));
            });
            auto p = shaped (knobs, std::make_unique<LoadedSample> (*damaged));

            // Three notes, each through its bad sample and on to its end.
            int nonFinite = 0;
            float heardAfterTheBadSample = 0.0f;

            for (int note = 0; note < 3; ++note)
            {
                // Two blocks beyond the kick's length, so each note reaches its end before the
                // next one starts.
                const auto out = run (*p, kickLength + 2 * blockSize, blockSize, noteOn (0));

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                        nonFinite += std::isfinite (out.getSample (c, i)) ? 0 : 1;

                // Samples 2048 to 2559, starting two blocks after the one with the bad sample.
                // Sound here shows that the rest of the kick was not muted.
                heardAfterTheBadSample = std::max (heardAfterTheBadSample, out.getMagnitude (0, 4 * blockSize, blockSize));
                EXPECT_TRUE (std::isfinite (p->engine().meterLevelLeft().load()) && std::isfinite (p->engine().meterLevelRight().load()));
            }

            EXPECT_EQ (nonFinite, 0);
            EXPECT_GT (heardAfterTheBadSample, 0.1f);

            // After a pause, a good kick sounds bit for bit as on an instance that never met the bad one.
            run (*p, (int) (rate * 4.0), blockSize);
            p->engine().replaceLoadedSample (testkicks::sineKick (0.5f, kickLength, rate));
            // Both instances get a kick generated from the same arguments, so any difference can
            // only come from state left behind by the damaged one.
            auto fresh = shaped (knobs, testkicks::sineKick (0.5f, kickLength, rate));
            const auto played = run (*p, kickLength, blockSize, noteOn (0));
            const auto expected = run (*fresh, kickLength, blockSize, noteOn (0));

            // A NaN never equals itself, so it would count as a difference here too.
            int differing = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kickLength; ++i)
                    differing += played.getSample (c, i) == expected.getSample (c, i) ? 0 : 1;

            EXPECT_EQ (differing, 0);
            // Without this, two silent outputs would pass as identical. The meter is above zero
            // because the kick still sounds in the last block rendered.
            EXPECT_GT (expected.getMagnitude (0, kickLength), 0.1f);
            EXPECT_GT (p->engine().meterLevelLeft().load(), 0.0f);
        }
    }
}

TEST (Processor, NoKickMeansSilenceAndDecayingMeters)
{
    // A processor without a kick is a valid state: the note finds nothing to play, and the meter,
    // never raised, stays at exactly zero.
    auto p = makeProcessor (nullptr);
    const auto out = run (*p, 2048, 512, noteOn (0));
    EXPECT_EQ (out.getMagnitude (0, 2048), 0.0f);
    EXPECT_EQ (p->engine().meterLevelLeft().load(), 0.0f);
}

TEST (Processor, KeyboardStateNotesPlayTheKick)
{
    auto p = makeProcessor (testkicks::constant (0.5f, 4410));
    // Both events happen before any block runs. The next block must still pick up the press, and
    // the release must not cancel it. Only the level is checked, not the sample at which the kick
    // starts.
    p->engine().keyboardState().noteOn (1, 60, 1.0f);
    p->engine().keyboardState().noteOff (1, 60, 0.0f);
    const auto out = run (*p, 512, 512);
    EXPECT_GT (out.getMagnitude (0, 512), 0.49f);
    EXPECT_GT (p->engine().lastTriggerMs().load(), 0u);
}

TEST (KickEngine, PlaysAloneExactlyAsInsideTheProcessor)
{
    // The engine with parameter values of its own, no host and no processor around it.
    const auto rate = 48000.0;
    // The kick is at 44.1 kHz and the session at 48 kHz, so the comparison also covers the rate
    // conversion.
    auto p = makeProcessor (testkicks::sineKick (0.8f, 20000, 44100.0), rate, 256);
    setPlain (*p, ParameterIds::transientAmount, 0.6f);
    setPlain (*p, ParameterIds::punchAmount, 0.4f);
    setPlain (*p, ParameterIds::lengthAmount, 0.7f);
    setPlain (*p, ParameterIds::toneAmount, -0.3f);
    setPlain (*p, ParameterIds::outputGainDb, -4.0f);

    const auto raw = [&p] (const char* id) { return p->parameters().getRawParameterValue (id)->load(); };
    // Read back from the parameters instead of repeated as literals, so both engines work from the
    // same floats even where a range rounds. The atomics are declared before the engine and
    // therefore outlive it.
    std::atomic<float> transient { raw (ParameterIds::transientAmount) }, punch { raw (ParameterIds::punchAmount) },
        length { raw (ParameterIds::lengthAmount) }, tone { raw (ParameterIds::toneAmount) },
        output { raw (ParameterIds::outputGainDb) };
    KickEngine engine ({ &transient, &punch, &length, &tone, &output });
    // A copy, so each engine owns its own sample.
    engine.replaceLoadedSample (std::make_unique<LoadedSample> (p->engine().loadedSample()));
    engine.prepare (rate);

    const auto total = (int) rate;
    const auto expected = run (*p, total, 256, noteOn (17));
    juce::AudioBuffer<float> alone (2, total);
    alone.clear();

    for (int start = 0; start < total; start += 256)
    {
        const auto n = std::min (256, total - start);
        juce::AudioBuffer<float> block (2, n);
        // Event positions count from the start of the block, so the note goes into the first block
        // only; repeating it would retrigger the kick every 256 samples. The last block has just
        // 128 samples, as 48000 is 187.5 blocks.
        engine.process (block, start == 0 ? noteOn (17) : juce::MidiBuffer());

        for (int c = 0; c < 2; ++c)
            alone.copyFrom (c, start, block, c, 0, n);
    }

    // Guards against two silent renders counting as a match.
    EXPECT_GT (alone.getMagnitude (0, total), 0.1f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (alone.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
}
