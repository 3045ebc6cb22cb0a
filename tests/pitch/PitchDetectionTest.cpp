/*
 * Tests pitch detection layer by layer, with input generated in memory. Whole signals go through
 * detectPitch, while hand-made frame lists go straight to pitchFromFrames, so the choice of note,
 * glide and steadiness can be checked without any audio. The zero-phase filter and the measurement
 * of a single frame are tested on their own, and the fast frame measurement is held to the plain
 * one with exact equality. Results without a pitch are compared with one all-zero record that
 * reads "--".
 */
#include "pitch/PitchDetection.h"
#include "kickgen/KickSynth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// decaySeconds > 0 gives a kick-like envelope, so the loudest sample is in the first cycle.
juce::AudioBuffer<float> sine (double hz, double rate, int numSamples, int channels = 1, float level = 0.8f,
                               double decaySeconds = 0.0)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // With a decay of 0.5 s the level falls to 1/e, about 0.37, after half a second. Zero
            // means a constant level and must skip the division.
            const auto envelope = decaySeconds > 0.0 ? std::exp (-i / rate / decaySeconds) : 1.0;
            buffer.setSample (ch, i, level * (float) (envelope * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));
        }
    }

    return buffer;
}

// Note 0 is also a real note, C-1, so only the valid flag tells a failure from a result. The zeros
// are compared exactly because a failure must not leave half-computed values behind.
void expectNoPitch (const PitchInfo& info)
{
    EXPECT_FALSE (info.valid);
    EXPECT_EQ (info.hz, 0.0);
    EXPECT_EQ (info.note, 0);
    EXPECT_EQ (info.cents, 0.0f);
    EXPECT_EQ (info.glide, 0.0f);
    EXPECT_EQ (info.settled, 0.0f);
    EXPECT_FALSE (info.approx);
    EXPECT_EQ (pitchText (info), "--");
}

std::vector<PitchFrame> framesAt (std::initializer_list<double> hz)
{
    std::vector<PitchFrame> frames;

    // The size is read before the push, so times run 0, 8, 16 and so on. Equal levels give the
    // frames equal energy, which leaves frequency as the only difference between them.
    for (const auto f : hz)
        frames.push_back ({ 8.0 * (double) frames.size(), f, 1.0 });

    return frames;
}
} // namespace

TEST (PitchDetection, SinesAtKnownNotes)
{
    // A steady sine's loudest sample may lie anywhere, even near its end, and the analysis starts
    // there; the decaying ones peak in their first cycle, as a kick does.
    struct Case
    {
        double hz;
        double rate;
        int channels;
        double decay;
        int note;
        const char* text;
    };
    const Case cases[] = {
        { 55.0, 44100.0, 1, 0.0, 33, "A1" },
        { 65.406392, 48000.0, 2, 0.5, 36, "C2" },
        { 43.653529, 96000.0, 1, 0.5, 29, "F1" }, // decimated by 9
        { 97.998859, 22050.0, 2, 0.5, 43, "G2" }, // decimated by 2
        { 130.81278, 8000.0, 1, 0.5, 48, "C3" },  // the lowest rate, no decimation
        { 36.708096, 44100.0, 1, 0.5, 26, "D1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The sample count equals the rate, so every case lasts one second.
        const auto info = detectPitch (sine (c.hz, c.rate, (int) c.rate, c.channels, 0.8f, c.decay), c.rate);

        ASSERT_TRUE (info.valid);
        EXPECT_EQ (info.note, c.note);
        // 0.2 % is about 3.5 cents, or 0.11 Hz at 55 Hz; the cents check below is slightly
        // tighter.
        EXPECT_NEAR (info.hz, c.hz, c.hz * 0.002);
        EXPECT_NEAR (info.cents, 0.0f, 3.0f);
        EXPECT_LT (info.glide, 0.05f);
        EXPECT_LT (info.settled, 0.05f);
        EXPECT_FALSE (info.approx);
        EXPECT_EQ (pitchText (info), c.text);
    }
}

TEST (PitchDetection, SyntheticKicksSettleOnTheirNote)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (int note = 29; note <= 36; ++note) // F1 .. C2
        {
            auto recipe = kickgen::factoryKicks.front();
            recipe.sampleRate = rate;
            recipe.midiNote = note;
            // Odd notes are rendered in stereo and even ones in mono: 29 gives 2 channels, 30
            // gives 1.
            recipe.channels = 1 + note % 2;
            SCOPED_TRACE (juce::String (rate) + " Hz, note " + juce::String (note));

            const auto info = detectPitch (kickgen::renderKick (recipe), rate);

            ASSERT_TRUE (info.valid);
            EXPECT_EQ (info.note, note);
            // The sweep leaves a kick less exact than a sine, so the margin is wider than the 3
            // cents above, yet still half the distance to the rounding point between two notes.
            EXPECT_LT (std::abs (info.cents), 25.0f);
            EXPECT_FALSE (info.approx);
            EXPECT_GT (info.glide, 1.0f); // the drop from the sweep's start shows in the loud frames
        }
    }
}

TEST (PitchDetection, SameSignalOnEveryChannelGivesTheSameResult)
{
    // 61 Hz is MIDI 34.79, about 21 cents below note 35, so the cents compared below are not zero.
    // Equality is exact: combining identical channels must not alter any figure.
    const auto mono = detectPitch (sine (61.0, 44100.0, 30000, 1, 0.8f, 0.4), 44100.0);
    const auto stereo = detectPitch (sine (61.0, 44100.0, 30000, 2, 0.8f, 0.4), 44100.0);

    ASSERT_TRUE (mono.valid);
    EXPECT_EQ (stereo.hz, mono.hz);
    EXPECT_EQ (stereo.note, mono.note);
    EXPECT_EQ (stereo.cents, mono.cents);
    EXPECT_EQ (stereo.glide, mono.glide);
    EXPECT_EQ (stereo.settled, mono.settled);
}

TEST (PitchDetection, FailuresGiveTheAllZeroRecord)
{
    expectNoPitch (detectPitch (juce::AudioBuffer<float>(), 44100.0));
    expectNoPitch (detectPitch (sine (55.0, 44100.0, 50), 44100.0)); // under 64 samples
    expectNoPitch (detectPitch (sine (55.0, 6000.0, 6000), 6000.0)); // rate under 8 kHz
    expectNoPitch (detectPitch (sine (55.0, 44100.0, 44100), 0.0));
    juce::AudioBuffer<float> silence (2, 44100);
    // A sized AudioBuffer starts with undefined contents, so silence has to be written.
    silence.clear();
    expectNoPitch (detectPitch (silence, 44100.0));
    expectNoPitch (detectPitch (sine (55.0, 44100.0, 44100, 1, 5.0e-7f), 44100.0)); // below the 1e-6 peak
    expectNoPitch (detectPitch (sine (20.0, 44100.0, 44100), 44100.0));             // period longer than the lags
    expectNoPitch (detectPitch (sine (55.0, 44100.0, 3000), 44100.0));              // too short for two frames

    // Loudest sample among the last 40: fewer than 64 analysis samples from the peak on.
    auto lateKick = sine (55.0, 44100.0, 44100, 1, 0.5f);
    // The sine never exceeds 0.5, so the 1.0 at index 44070 becomes the peak and leaves 30 samples
    // from there to the end. A full second of audio is not enough when the peak comes this late.
    lateKick.setSample (0, 44100 - 30, 1.0f);
    expectNoPitch (detectPitch (lateKick, 44100.0));
}

TEST (PitchDetection, SteadiestStretchAndCentre)
{
    struct Case
    {
        std::vector<PitchFrame> frames;
        double centre;
    };
    // The centre is the sorted value at index size / 2: 40, 50, 60, 70 gives 60. In the
    // alternating case the last five frames hold 60 three times and have median 60, while the
    // first five would give 50, so the expected value shows which window won.
    const Case cases[] = {
        { framesAt ({ 50.0, 60.0 }), 60.0 },                         // two: the larger
        { framesAt ({ 60.0, 50.0, 70.0, 40.0 }), 60.0 },             // four: index 2 of the sorted values
        { framesAt ({ 60.0, 50.0, 70.0, 40.0, 55.0 }), 55.0 },       // five: the median
        { framesAt ({ 50.0, 60.0, 50.0, 60.0, 50.0, 60.0 }), 60.0 }, // equal slopes: the latest window
        { framesAt ({ 55.0, 55.0, 55.0, 55.0, 55.0, 70.0 }), 55.0 }, // a strictly flatter earlier window
    };

    for (const auto& c : cases)
    {
        const auto info = pitchFromFrames (c.frames);
        ASSERT_TRUE (info.valid);
        // Exact comparison works because the centre is one of the frame values, not an average of
        // them.
        EXPECT_EQ (info.hz, c.centre) << "first frame " << c.frames.front().hz << ", " << c.frames.size() << " frames";
    }

    // The 70 Hz frame lies outside the chosen stretch and so adds nothing to the spread.
    const auto steady = pitchFromFrames (framesAt ({ 55.0, 55.0, 55.0, 55.0, 55.0, 70.0 }));
    EXPECT_EQ (steady.settled, 0.0f);
    EXPECT_FALSE (steady.approx);

    const auto swinging = pitchFromFrames (framesAt ({ 50.0, 60.0, 50.0, 60.0, 50.0, 60.0 }));
    // The settled figure is the stretch's spread in semitones, here about 3.16.
    EXPECT_NEAR (swinging.settled, 12.0 * std::log2 (60.0 / 50.0), 1e-5);
    EXPECT_TRUE (swinging.approx);

    // One frame is too few. By 12 * log2 (hz / 440) + 69, 5 Hz is about -8.5 and 20000 Hz about
    // 135.1; such notes are rejected here, whereas pitchText clamps them.
    expectNoPitch (pitchFromFrames (framesAt ({ 55.0 })));
    expectNoPitch (pitchFromFrames (framesAt ({ 5.0, 5.0 })));         // below MIDI 0
    expectNoPitch (pitchFromFrames (framesAt ({ 20000.0, 20000.0 }))); // above MIDI 127
}

TEST (PitchDetection, GlideCoversTheLoudFramesHoldingEightyPercent)
{
    // Energies 1, 0.81, 0.09, 0.01: the two loudest reach 0.8 of the total, so 40 Hz is left out.
    const std::vector<PitchFrame> frames { { 0.0, 80.0, 1.0 }, { 8.0, 60.0, 0.9 }, { 16.0, 55.0, 0.3 }, { 24.0, 40.0, 0.1 } };
    // Energy is the level squared. The total is 1.91 and 80 % of it is 1.528: the first frame
    // alone gives 1.0, the second brings 1.81. The glide is therefore 80 to 60 Hz, about 4.98
    // semitones; counting 55 Hz too would give 6.49.
    const auto info = pitchFromFrames (frames);

    ASSERT_TRUE (info.valid);
    EXPECT_NEAR (info.glide, 12.0 * std::log2 (80.0 / 60.0), 1e-5);
}

TEST (PitchDetection, ApproximateAboveAThirdOfASemitone)
{
    // Two frames the given distance apart make that distance the spread, so the limit can be
    // probed from both sides. The centre is the upper frame, still nearest to A1 at these small
    // distances.
    const auto at = [] (double semitones) { return pitchFromFrames (framesAt ({ 55.0, 55.0 * std::pow (2.0, semitones / 12.0) })); };

    const auto exact = at (0.33);
    EXPECT_EQ (exact.settled, 0.33f);
    EXPECT_FALSE (exact.approx);
    EXPECT_EQ (pitchText (exact), "A1");

    const auto loose = at (0.34);
    EXPECT_TRUE (loose.approx);
    EXPECT_EQ (pitchText (loose), "~A1");
}

TEST (PitchDetection, NoteAndCents)
{
    const auto info = pitchFromFrames (framesAt ({ 56.0, 56.0 }));
    const auto midi = 12.0 * std::log2 (56.0 / 440.0) + 69.0; // 33.31

    EXPECT_EQ (info.note, 33);
    EXPECT_NEAR (info.cents, (midi - 33.0) * 100.0, 1e-3);

    const auto sharp = pitchFromFrames (framesAt ({ 57.5, 57.5 })); // 34.09: rounds to A#1
    EXPECT_EQ (sharp.note, 34);
    // Cents count from the nearest note and go negative below it: 57.5 Hz is about MIDI 33.77,
    // some 23 cents under 34.
    EXPECT_LT (sharp.cents, 0.0f);
    EXPECT_EQ (pitchText (sharp), "A#1");
}

TEST (PitchDetection, PitchText)
{
    struct Case
    {
        int note;
        bool approx;
        const char* text;
    };
    // The octave is note / 12 - 1 and the name comes from note % 12: 34 gives octave 1 and index
    // 10, A#. Notes outside 0 to 127 are clamped first, so 200 reads as 127, G9.
    const Case cases[] = {
        { 60, false, "C4" },
        { 33, false, "A1" },
        { 0, false, "C-1" },
        { 11, false, "B-1" },
        { 127, false, "G9" },
        { 34, true, "~A#1" },
        { 200, false, "G9" },
        { -5, false, "C-1" },
    };

    for (const auto& c : cases)
    {
        PitchInfo info;
        // Without this flag the text would be "--" whatever the note.
        info.valid = true;
        info.note = c.note;
        info.approx = c.approx;
        EXPECT_EQ (pitchText (info), c.text) << "note " << c.note;
    }

    EXPECT_EQ (pitchText (PitchInfo()), "--");
}

TEST (ZeroPhaseBiquad, SquaredButterworthResponseWithoutPhaseShift)
{
    // At the cutoff a Butterworth section passes 1/sqrt2; forward and back gives 0.5, in phase.
    struct Case
    {
        bool highPass;
        double cutoff;
        double rate;
    };
    const Case cases[] = { { true, 30.0, 44100.0 }, { false, 200.0, 44100.0 }, { false, 200.0, 48000.0 } };

    for (const auto& c : cases)
    {
        auto filter = c.highPass ? ZeroPhaseBiquad::butterworthHighPass (c.cutoff, c.rate)
                                 : ZeroPhaseBiquad::butterworthLowPass (c.cutoff, c.rate);
        const auto input = sine (c.cutoff, c.rate, (int) c.rate, 1, 1.0f);
        // Filtering works in place, so the input is kept as a separate copy to compare against.
        auto output = input;
        filter.processZeroPhase (output.getWritePointer (0), output.getNumSamples());

        // Away from both ends, where the start-up transients have died out.
        for (int i = (int) c.rate / 4; i < (int) c.rate * 3 / 4; i += 37)
            ASSERT_NEAR (output.getSample (0, i), 0.5f * input.getSample (0, i), 2e-3f) << "cutoff " << c.cutoff << " at " << i;
    }

    // Far in the pass band the signal comes through unchanged.
    auto lowPass = ZeroPhaseBiquad::butterworthLowPass (200.0, 44100.0);
    const auto input = sine (20.0, 44100.0, 44100, 1, 1.0f);
    auto output = input;
    lowPass.processZeroPhase (output.getWritePointer (0), output.getNumSamples());
    // A 20 Hz cycle is 2205 samples, so this index is ten cycles plus a quarter: a crest, where
    // lost gain shows most.
    EXPECT_NEAR (output.getSample (0, 22050 + 551), input.getSample (0, 22050 + 551), 1e-3f);
}

TEST (MeasureFramePitch, FindsTheFundamentalOfOneFrame)
{
    // 882 samples at 11025 Hz last 80 ms, about 4.4 cycles of 55 Hz.
    const auto frame = sine (55.0, 11025.0, 882);
    const auto measured = measureFramePitch (frame.getReadPointer (0), 882, 11025.0, 30.0, 160.0);

    EXPECT_NEAR (measured.frequency, 55.0, 0.05);
    EXPECT_GT (measured.clarity, 0.95f);

    // Strong second harmonic: still the fundamental, not the octave.
    std::vector<float> rich (882);

    for (size_t i = 0; i < rich.size(); ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * 45.0 * (double) i / 11025.0;
        rich[i] = (float) (0.6 * std::sin (phase) + 0.9 * std::sin (2.0 * phase));
    }

    // The harmonic at 90 Hz is stronger and also lies within the 30 to 160 Hz bounds, so the range
    // alone cannot rule it out.
    EXPECT_NEAR (measureFramePitch (rich.data(), 882, 11025.0, 30.0, 160.0).frequency, 45.0, 0.1);

    const std::vector<float> flat (882, 0.3f);
    const auto none = [] (const FramePitch& p) { return p.frequency == 0.0 && p.clarity == 0.0f; };
    EXPECT_TRUE (none (measureFramePitch (frame.getReadPointer (0), 7, 11025.0, 30.0, 160.0)));   // too short
    EXPECT_TRUE (none (measureFramePitch (flat.data(), 882, 11025.0, 30.0, 160.0)));              // no energy after the mean
    // A 30 Hz period is 367.5 samples at this rate, far more than the 100 given.
    EXPECT_TRUE (none (measureFramePitch (frame.getReadPointer (0), 100, 11025.0, 30.0, 160.0))); // lags do not fit
}

TEST (MeasureFramePitch, FastFormMatchesThePlainFormBitForBit)
{
    // The fixed seed repeats the same noise on every run, so a mismatch can be reproduced. Adding
    // or reordering draws changes all later frames.
    juce::Random random (1234);
    const auto kick = kickgen::renderKick (kickgen::factoryKicks[1]);

    struct Case
    {
        int length;
        double rate;
        double minHz;
        double maxHz;
    };
    // The first three shapes are 80 ms frames at different rates. 301 and 37 are odd, so they do
    // not split evenly into groups of 2, 4 or 8.
    const Case shapes[] = {
        { 882, 11025.0, 30.0, 160.0 },
        { 960, 12000.0, 30.0, 160.0 },
        { 640, 8000.0, 30.0, 160.0 },
        { 301, 11025.0, 50.0, 400.0 },
        { 37, 1000.0, 30.0, 200.0 },
        { 8, 100.0, 10.0, 50.0 },
    };

    for (const auto& shape : shapes)
    {
        std::vector<std::vector<float>> frames;
        // Copies a slice starting at sample 500; with the longest shape, 960, the kick must hold
        // at least 1460 samples.
        frames.emplace_back (kick.getReadPointer (0) + 500, kick.getReadPointer (0) + 500 + shape.length);

        // For the first three shapes, 31 and 158 Hz sit just inside the search bounds.
        for (const double hz : { 31.0, 47.3, 61.0, 99.9, 158.0 })
        {
            std::vector<float> frame ((size_t) shape.length);

            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = (float) (std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / shape.rate) + 0.3 * (random.nextFloat() - 0.5f));

            frames.push_back (frame);
        }

        // Pure noise has no fundamental, so the two forms must also agree where no lag clearly
        // wins.
        std::vector<float> noise ((size_t) shape.length);

        for (auto& v : noise)
            v = random.nextFloat() * 2.0f - 1.0f;

        frames.push_back (noise);

        for (const auto& frame : frames)
        {
            const auto plain = measureFramePitch (frame.data(), shape.length, shape.rate, shape.minHz, shape.maxHz);
            const auto fast = measureFramePitchFast (frame.data(), shape.length, shape.rate, shape.minHz, shape.maxHz);
            // No tolerance: the fast form may not round differently from the plain one, even in
            // the last bit.
            EXPECT_EQ (fast.frequency, plain.frequency) << "length " << shape.length;
            EXPECT_EQ (fast.clarity, plain.clarity) << "length " << shape.length;
        }
    }
}
