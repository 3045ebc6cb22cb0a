#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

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

private:
    double sampleRate = 44100.0;
    float fastCoefficient = 0.0f;
    float slowCoefficient = 0.0f;
    float fastEnergy = 0.0f;
    float slowEnergy = 0.0f;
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

    float amount = 0.0f;

private:
    double sampleRate = 44100.0;
    juce::dsp::IIR::Filter<float> filters[2];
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

    float tone = 0.0f;
    int getNumDesigns() const noexcept { return numDesigns; }

private:
    double sampleRate = 44100.0;
    float lastTone;
    juce::dsp::IIR::Filter<float> lowShelves[2];
    juce::dsp::IIR::Filter<float> highShelves[2];
    // Last designs, kept by value: designing into a new Coefficients object would allocate.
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

/** Untouched up to 0.9, then bent smoothly towards +-1, which it never exceeds. */
float softClip (float x) noexcept;
