#include "engine/KickVoice.h"

#include "engine/LengthCurve.h"

#include <algorithm>
#include <cmath>

KickVoice::KickVoice() noexcept
    : lengthFactor (lengthFactorForKnob (1.0))
{
}

int KickVoice::numKickSamples() const noexcept
{
    return sample != nullptr ? sample->buffer.getNumSamples() : 0;
}

double KickVoice::kickRate() const noexcept
{
    return sample != nullptr && sample->sampleRate > 0.0 ? sample->sampleRate : 44100.0;
}

float KickVoice::envelopeAt (double kickPosition) const noexcept
{
    if (sample == nullptr)
        return 1.0f;

    return lengthEnvelopeGain (kickPosition, numKickSamples(), kickRate(), lengthKnob, lengthFactor);
}

bool KickVoice::isIdle() const noexcept
{
    return fadeState == FadeState::Steady && (int) position >= numKickSamples();
}

void KickVoice::prepare (double rate) noexcept
{
    outputRate = rate > 0.0 ? rate : 44100.0;
    position = (double) numKickSamples();
    increment = 1.0;
    velocityGain = 1.0f;
    fadeStep = (float) (1.0 / std::max (outputRate * 0.003, 1.0)); // 3 ms declick
    fadeState = FadeState::Steady;
    fadeGain = 1.0f;
    // 2 ms one-pole smoothing of the LENGTH envelope
    envelopeSmoothing = std::clamp ((float) (1.0 - std::exp (-1.0 / std::max (outputRate * 0.002, 1.0))), 1e-4f, 1.0f);
}

void KickVoice::restartFromTop (float velocity) noexcept
{
    position = 0.0;
    velocityGain = std::clamp (velocity, 0.0f, 1.0f);
    increment = sample != nullptr ? kickRate() / outputRate : 1.0;
    envelopeGain = envelopeAt (0.0);
}

void KickVoice::trigger (float velocity) noexcept
{
    if (fadeState != FadeState::Steady || (int) position < numKickSamples())
    {
        pendingVelocity = velocity;
        fadeState = FadeState::FadingOut;
        return;
    }

    restartFromTop (velocity);
    fadeGain = 1.0f;
    fadeState = FadeState::Steady;
}

void KickVoice::stop() noexcept
{
    fadeState = FadeState::Steady;
    fadeGain = 1.0f;
    position = (double) numKickSamples();
}

void KickVoice::setLength (float knob) noexcept
{
    lengthKnob = std::clamp (knob, 0.0f, 1.0f);
    lengthFactor = lengthFactorForKnob (lengthKnob);
}

void KickVoice::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto n = numKickSamples();

    if (sample == nullptr || n < 1 || isIdle())
        return;

    const auto numOut = buffer.getNumChannels();
    const auto* left = sample->buffer.getReadPointer (0);
    const auto* right = sample->buffer.getNumChannels() > 1 ? sample->buffer.getReadPointer (1) : left;
    const auto rate = kickRate();
    auto* outL = numOut > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* outR = numOut > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        switch (fadeState)
        {
            case FadeState::FadingOut:
                fadeGain -= fadeStep;
                if (fadeGain <= 0.0f)
                {
                    fadeGain = 0.0f;
                    restartFromTop (pendingVelocity);
                    fadeState = FadeState::FadingIn;
                }
                break;

            case FadeState::FadingIn:
                fadeGain += fadeStep;
                if (fadeGain >= 1.0f)
                {
                    fadeGain = 1.0f;
                    fadeState = FadeState::Steady;
                }
                break;

            case FadeState::Steady:
                if ((int) position >= n)
                    return;
                break;
        }

        const auto k = (int) position;

        if (k >= n)
        {
            position += increment;
            continue;
        }

        const auto frac = (float) (position - k);
        const auto k1 = std::min (k + 1, n - 1);
        const auto l = left[k] + (left[k1] - left[k]) * frac;
        const auto r = right[k] + (right[k1] - right[k]) * frac;

        envelopeGain += (lengthEnvelopeGain (position, n, rate, lengthKnob, lengthFactor) - envelopeGain) * envelopeSmoothing;
        const auto g = fadeGain * velocityGain * envelopeGain;

        if (outL != nullptr)
            outL[startSample + i] += l * g;
        if (outR != nullptr)
            outR[startSample + i] += r * g;

        position += increment;
    }
}
