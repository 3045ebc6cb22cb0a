#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** A kick's recorded pitch. All zero (valid false) means no measurable pitch. */
struct PitchInfo
{
    bool valid = false;
    double hz = 0.0;      // fundamental, the median of the steadiest stretch
    int note = 0;         // nearest MIDI note, 0..127
    float cents = 0.0f;   // deviation of hz from note, -50..+50
    float glide = 0.0f;   // semitones over the loud frames holding 80 % of the energy
    float settled = 0.0f; // semitones inside the steadiest stretch
    bool approx = false;  // settled above 0.33 semitone
};

/** The estimated fundamental of one frame and how clear it is (0..1). */
struct FramePitch
{
    double frequency = 0.0; // 0 when none
    float clarity = 0.0f;
};

/** One analysis frame with a clear pitch, as detectPitch records it. */
struct PitchFrame
{
    double timeMs = 0.0; // frame start, from the kick's loudest sample
    double hz = 0.0;
    double rms = 0.0;
};

/** The pitches detectPitch measures, in Hz. */
namespace PitchRange
{
constexpr double lowestHz = 30.0;
constexpr double highestHz = 160.0;
} // namespace PitchRange

/** Note names from C upward, sharps only. */
extern const std::array<const char*, 12> noteNames;

/** One second-order section (a0 = 1) in transposed direct form II, single precision, run
    forward and then backward over a whole signal so the result has no phase shift. */
struct ZeroPhaseBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    /** 2nd-order Butterworth sections; coefficients are worked out in double precision. */
    static ZeroPhaseBiquad butterworthHighPass (double cutoffHz, double sampleRate) noexcept;
    static ZeroPhaseBiquad butterworthLowPass (double cutoffHz, double sampleRate) noexcept;

    float processSample (float x) noexcept
    {
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    /** Forward pass from a cleared state, then the same over the reversed signal; the
        magnitude response is squared and the phase cancels. */
    void processZeroPhase (float* samples, int numSamples) noexcept;
};

/** Measures the recorded pitch of a kick between 30 and 160 Hz. Pure; not for the audio thread.
    The frames' correlations are worked out together (see BatchedFramePitch.h): the sums are
    added in another order than frame by frame, and the results are checked against
    detectPitchReference on every kick the tests know. */
PitchInfo detectPitch (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Test seam: the lanes of double precision detectPitch's main loop uses, 2 (portable), 4 (AVX2)
    or 8 (AVX-512), capped at what the processor has; 0 restores the widest. Returns the width
    that will be used. */
int setPitchKernelWidth (int width) noexcept;

/** The same measurement in its plain form, frame by frame with measureFramePitch: the
    reference the faster detectPitch is held to. */
PitchInfo detectPitchReference (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Normalised square difference with parabolic refinement over one frame (the plain form). */
FramePitch measureFramePitch (const float* samples, int numSamples, double rate, double minHz, double maxHz);

/** The same result as measureFramePitch, bit for bit: each lag's products are summed in the
    same order, but eight lags share one pass over the frame. For measuring a single frame;
    detectPitch works on all its frames together instead. */
FramePitch measureFramePitchFast (const float* samples, int numSamples, double rate, double minHz, double maxHz);

/** The last steps of detectPitch: glide over the loud frames, the steadiest stretch and the
    note. `frames` are in time order; fewer than two give the all-zero record. */
PitchInfo pitchFromFrames (const std::vector<PitchFrame>& frames);

/** "A1", "~A1" when approximate, "--" when there is no pitch. */
juce::String pitchText (const PitchInfo& info);
