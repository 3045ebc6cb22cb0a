#pragma once

#include "engine/LoadedSample.h"

/** The one-shot player of the loaded kick.

    A trigger plays the whole kick from its first sample at its recorded pitch, resampled to
    the output rate by linear interpolation. A trigger while the kick still sounds fades it out
    over 3 ms and restarts it with a 3 ms fade-in. Real-time safe: no allocation, no locks.
*/
class KickVoice
{
public:
    enum class FadeState
    {
        Steady = 0,
        FadingOut = 1,
        FadingIn = 2
    };

    KickVoice() noexcept;

    /** Points the voice at a kick (or at nothing). The caller keeps it alive while attached. */
    void attach (const LoadedSample* newSample) noexcept { sample = newSample; }
    const LoadedSample* getSample() const noexcept { return sample; }

    void prepare (double rate) noexcept;
    void trigger (float velocity) noexcept;
    /** Immediate silence, without a fade. */
    void stop() noexcept;
    void setLength (float knob) noexcept;

    /** Adds the voice into `buffer` from `startSample` for `numSamples` samples. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    bool isIdle() const noexcept;
    double getPosition() const noexcept { return position; }
    FadeState getFadeState() const noexcept { return fadeState; }
    float getFadeGain() const noexcept { return fadeGain; }
    float getLengthKnob() const noexcept { return lengthKnob; }
    double getLengthFactor() const noexcept { return lengthFactor; }

private:
    int numKickSamples() const noexcept;
    double kickRate() const noexcept;
    float envelopeAt (double kickPosition) const noexcept;
    void restartFromTop (float velocity) noexcept;
    /** One sample of any state, written out step by step; used while a declick fade runs. */
    void renderOneSample (float* outL, float* outR, int index) noexcept;
    /** Up to `maxSamples` samples of the steady state, stopping at the kick's end. Returns how
        many samples were played. */
    int renderSteadyRun (float* outL, float* outR, int startIndex, int maxSamples) noexcept;

    const LoadedSample* sample = nullptr;
    double outputRate = 44100.0;
    double position = 0.0;
    double increment = 1.0;
    float velocityGain = 1.0f;
    FadeState fadeState = FadeState::Steady;
    float fadeGain = 1.0f;
    float fadeStep = 1.0f;
    float pendingVelocity = 1.0f;
    float lengthKnob = 1.0f;
    double lengthFactor;
    float envelopeGain = 1.0f;
    float envelopeSmoothing = 1.0f;
};
