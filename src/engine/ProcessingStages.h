#pragma once

#include "engine/WideVectors.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

/** A second-order section in transposed direct form II, computing exactly what
    juce::dsp::IIR::Filter::processSample computes, with its two state values in plain members so
    that a stage's loop can keep them in registers and run both channels side by side. */
struct Biquad
{
    /** Takes a design as juce::dsp::IIR::ArrayCoefficients gives it (b0 b1 b2 a0 a1 a2) and
        normalises it by a0 the way the framework's filters do. The state is kept. */
    void setCoefficients (const std::array<float, 6>& design) noexcept;
    void reset() noexcept { s1 = s2 = 0.0f; }
    bool hasFiniteState() const noexcept { return std::isfinite (s1) && std::isfinite (s2); }

    float process (float x) noexcept
    {
        const auto out = b0 * x + s1;
        s1 = b1 * x - a1 * out + s2;
        s2 = b2 * x - a2 * out;
        return out;
    }

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // pass-through until designed
    float s1 = 0.0f, s2 = 0.0f;
};

/** tanh for single precision, as a rational function that vectorises: within 6 ulp
    (3.6e-7) of the exact value over every float, odd, and never beyond +-1. The saturator calls
    it for every sample, where std::tanh alone would cost more than the rest of the chain.
    The coefficients are a least-squares fit of tanh (x) / x as a ratio of polynomials in x^2
    over (0, 9]. */
inline float saturatingTanh (float x) noexcept
{
    const auto c = std::min (std::max (x, -9.0f), 9.0f); // tanh is 1 in single precision beyond 9
    const auto z = c * c;
    const auto p = ((((((-7.5009201157600838e-14f * z + 4.8573734756813195e-11f) * z - 1.9277301531021708e-8f) * z
                       + 1.0905003480948911e-5f)
                          * z
                      + 0.0030791805045473924f)
                         * z
                     + 0.13061540899312355f)
                        * z
                    + 0.99999997562335276f)
                   * c;
    const auto q = ((0.00025106313969942262f * z + 0.024395610253765827f) * z + 0.46394856044093086f) * z + 1.0f;
    return std::min (std::max (p / q, -1.0f), 1.0f);
}

/** The stages work through a block in runs of this many samples, using fixed scratch space. */
inline constexpr int stageRunLength = 256;

/** TRANSIENT: a level-dependent gain that lifts the attack. It follows a fast (4 ms) and a slow
    (25 ms) mean-square envelope and raises the gain while the fast one is above the slow one. */
class TransientShaper
{
public:
    void prepare (double rate) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float amount = 0.0f; // 0..1, set before each call

    float getFastEnergy() const noexcept { return fastEnergy; }
    float getSlowEnergy() const noexcept { return slowEnergy; }

    bool hasFiniteState() const noexcept;
    /** The envelopes back at rest, as prepare leaves them. */
    void reset() noexcept;

private:
    friend class ChainPipeline;

    bool isActive() const noexcept;
    /** The envelopes over `length` samples from `start`, into fastRun and slowRun. */
    void followEnvelopes (const float* const* channels, int numChannels, int start, int length) noexcept;
    /** The gains for the envelopes in fastRun and slowRun, applied to every channel. */
    DUVO_WIDE_VECTORS void applyGains (float* const* channels, int numChannels, int start, int length) noexcept;

    double sampleRate = 44100.0;
    float fastCoefficient = 0.0f;
    float slowCoefficient = 0.0f;
    float fastEnergy = 0.0f;
    float slowEnergy = 0.0f;
    std::array<float, stageRunLength> fastRun {}, slowRun {}, gainRun {};
};

/** PUNCH: a 90 Hz low shelf of up to +6 dB into a normalised tanh, blended with the dry signal
    by the amount. */
class PunchStage
{
public:
    void prepare (double rate) noexcept;
    /** Runs the stage at `amountIn` (clamped to 0..1). At or below 1e-4 nothing is touched,
        so the filter state resumes where it was when the amount comes back. */
    void process (juce::AudioBuffer<float>& buffer, float amountIn) noexcept;

    bool hasFiniteState() const noexcept;
    /** The shelf's state back at rest; its design stays. */
    void reset() noexcept;

    float amount = 0.0f;

private:
    friend class ChainPipeline;

    /** Takes the amount for a call and designs the shelf for it; false when the stage sits out. */
    bool begin (float amountIn, int numChannels, int numSamples) noexcept;
    /** The shelf over `length` samples of the first `numChannels` channels, into `boosted`. */
    void filter (float* const* channels, int numChannels, int start, int length) noexcept;
    /** Saturates `boosted` and blends it into the channels. */
    DUVO_WIDE_VECTORS void saturate (float* const* channels, int numChannels, int start, int length) noexcept;

    double sampleRate = 44100.0;
    Biquad filters[2]; // index = output channel
    std::array<float, stageRunLength> boosted[2] {};
};

/** TONE: a tilt around 700 Hz, a low and a high shelf with opposite gains of up to 6 dB. */
class ToneStage
{
public:
    ToneStage();

    void prepare (double rate) noexcept;
    void updateCoefficients() noexcept;
    /** Runs the stage at `toneIn` (clamped to -1..1); skipped entirely at zero. */
    void process (juce::AudioBuffer<float>& buffer, float toneIn) noexcept;

    bool hasFiniteState() const noexcept;
    /** The shelves' states back at rest; their designs stay. */
    void reset() noexcept;

    float tone = 0.0f;
    int getNumDesigns() const noexcept { return numDesigns; }

private:
    friend class ChainPipeline;

    /** Takes the tilt for a call and brings the design up to date; false at zero. */
    bool begin (float toneIn) noexcept;
    void filter (float* const* channels, int numChannels, int start, int length) noexcept;

    double sampleRate = 44100.0;
    float lastTone;
    Biquad lowShelves[2]; // index = output channel
    Biquad highShelves[2];
    // The last designs, by value: computing them allocates nothing.
    std::array<float, 6> lowDesign {};
    std::array<float, 6> highDesign {};
    int numDesigns = 0;
};

//==============================================================================
/** The macro amounts for one pass of the chain, before the compare mix scales them. */
struct ChainAmounts
{
    float transient = 0.0f; // 0..1
    float punch = 0.0f;     // 0..1
    float tone = 0.0f;      // -1..1
};

/** The fixed chain over a buffer that already holds the voice's output: TRANSIENT, PUNCH and TONE
    at their amounts times `mix` (clamped to 0..1), the output gain ramped linearly from
    `gainStart` to `gainEnd` across the buffer, then a soft clip that keeps every sample within
    +-1. The processor and the offline render run it, each with its own stages. */
void runProcessingChain (juce::AudioBuffer<float>& buffer,
                         TransientShaper& transientShaper,
                         PunchStage& punchStage,
                         ToneStage& toneStage,
                         const ChainAmounts& amounts,
                         float gainStart,
                         float gainEnd,
                         float mix) noexcept;

/** True when every stage's state is exactly zero. Over a silent buffer the chain then writes
    silence and leaves every state as it was, so a caller may skip it (see settleProcessingChain). */
bool chainIsAtRest (const TransientShaper& transientShaper, const PunchStage& punchStage, const ToneStage& toneStage) noexcept;

/** Everything runProcessingChain does over a silent buffer while chainIsAtRest holds, without
    the samples: the stages take their amounts, and TONE designs its shelves as it would. */
void settleProcessingChain (TransientShaper& transientShaper,
                            PunchStage& punchStage,
                            ToneStage& toneStage,
                            const ChainAmounts& amounts,
                            float mix) noexcept;

/** Puts back at rest each stage whose state is no longer finite, and returns false when there
    was one. A sample beyond about 1.8e19 drives TRANSIENT's envelopes to infinity, and a filter
    that meets infinity holds NaN from then on: without this, every later block (silence
    included) would come out as NaN. Checks a handful of values, so it may run on every block. */
bool resetNonFiniteStages (TransientShaper& transientShaper, PunchStage& punchStage, ToneStage& toneStage) noexcept;

/** The largest magnitude among `numSamples` samples: infinity or NaN when any sample is not
    finite (a plain maximum would skip a NaN), so one pass gives both a meter's peak and the check
    that a block may leave. */
float peakMagnitude (const float* samples, int numSamples) noexcept;

/** Untouched up to 0.9, then bent smoothly towards +-1, which it never exceeds. */
float softClip (float x) noexcept;
