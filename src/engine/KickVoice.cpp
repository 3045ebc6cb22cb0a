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
    const auto clamped = std::clamp (knob, 0.0f, 1.0f);

    if (clamped == lengthKnob)
        return; // called every block: a knob at rest costs no pow

    lengthKnob = clamped;
    lengthFactor = lengthFactorForKnob (lengthKnob);
}

namespace
{
constexpr int steadyRunLength = 128; // samples per pass of the steady loop, in stack scratch space
} // namespace

void KickVoice::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto n = numKickSamples();

    if (sample == nullptr || n < 1 || isIdle())
        return;

    const auto numOut = buffer.getNumChannels();
    auto* outL = numOut > 0 ? buffer.getWritePointer (0, startSample) : nullptr;
    auto* outR = numOut > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    for (int i = 0; i < numSamples;)
    {
        if (fadeState != FadeState::Steady)
        {
            renderOneSample (outL, outR, i++);
            continue;
        }

        if ((int) position >= n)
            return; // the kick has ended: idle

        const auto wanted = std::min (steadyRunLength, numSamples - i);
        const auto played = renderSteadyRun (outL, outR, i, wanted);
        i += played;

        if (played < wanted)
            return;
    }
}

void KickVoice::renderOneSample (float* outL, float* outR, int index) noexcept
{
    const auto n = numKickSamples();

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
            break;
    }

    const auto k = (int) position;

    if (k < n)
    {
        const auto* left = sample->buffer.getReadPointer (0);
        const auto* right = sample->buffer.getNumChannels() > 1 ? sample->buffer.getReadPointer (1) : left;
        const auto frac = (float) (position - k);
        const auto k1 = std::min (k + 1, n - 1);
        const auto l = left[k] + (left[k1] - left[k]) * frac;
        const auto r = right[k] + (right[k1] - right[k]) * frac;

        envelopeGain += (envelopeAt (position) - envelopeGain) * envelopeSmoothing;
        const auto g = fadeGain * velocityGain * envelopeGain;

        if (outL != nullptr)
            outL[index] += l * g;
        if (outR != nullptr)
            outR[index] += r * g;
    }

    position += increment;
}

int KickVoice::renderSteadyRun (float* outL, float* outR, int startIndex, int maxSamples) noexcept
{
    const auto n = numKickSamples();
    const auto* left = sample->buffer.getReadPointer (0);
    const auto* right = sample->buffer.getNumChannels() > 1 ? sample->buffer.getReadPointer (1) : left;

    // The envelope for the whole run first, where it vectorises. The positions are the ones the
    // loop below reaches by adding the increment; computed by multiplication here, they differ
    // by rounding only, far below anything audible.
    float gains[steadyRunLength];
    const auto allOnes = lengthEnvelopeGains (position, increment, maxSamples, n, kickRate(), lengthKnob, lengthFactor, gains);

    // The 2 ms smoother, e += (target - e) x a, as e(i) = b e(i-1) + a target(i) with b = 1 - a,
    // four samples at a time: each of the four depends on the value before the group only, so
    // the chain from one group to the next is a single multiply-add. Double precision keeps the
    // regrouped sums as close to the sample-by-sample form as single precision gets.
    const auto startGain = envelopeGain;

    if (! (allOnes && startGain == 1.0f)) // held at exactly 1 (the hold, or LENGTH off) the smoother stays at 1
    {
        const auto a = (double) envelopeSmoothing;
        const auto b = 1.0 - a;
        const auto b2 = b * b, b3 = b2 * b, b4 = b3 * b;
        auto e = (double) startGain;
        int i = 0;

        for (; i + 4 <= maxSamples; i += 4)
        {
            const auto w1 = a * (double) gains[i];
            const auto w2 = b * w1 + a * (double) gains[i + 1];
            const auto w3 = b * w2 + a * (double) gains[i + 2];
            const auto w4 = b * w3 + a * (double) gains[i + 3];
            gains[i] = (float) (b * e + w1);
            gains[i + 1] = (float) (b2 * e + w2);
            gains[i + 2] = (float) (b3 * e + w3);
            e = b4 * e + w4;
            gains[i + 3] = (float) e;
        }

        for (; i < maxSamples; ++i)
        {
            e = b * e + a * (double) gains[i];
            gains[i] = (float) e;
        }
    }

    // fadeGain is 1 while steady, so the product with it is exact and left out. The position
    // lives in a local: the output could alias this object, which would force a store per sample.
    const auto velocity = velocityGain;
    const auto step = increment;
    auto pos = position;
    int played = 0;

    if (step == 1.0 && pos == (double) (int) pos)
    {
        // The kick at the host's own rate, on whole samples: the interpolation weight is 0, so
        // the read is the kick sample itself, and the loop vectorises.
        const auto k = (int) pos;
        played = std::min (maxSamples, n - k);

        if (outL != nullptr)
            for (int i = 0; i < played; ++i)
                outL[startIndex + i] += left[k + i] * (velocity * gains[i]);

        if (outR != nullptr)
            for (int i = 0; i < played; ++i)
                outR[startIndex + i] += right[k + i] * (velocity * gains[i]);

        position = pos + (double) played;

        if (played > 0)
            envelopeGain = gains[played - 1];

        return played;
    }

    // Away from the kick's last sample the next sample always exists and the kick cannot end:
    // those samples go through a loop without either check. The margin dwarfs the rounding by
    // which the added-up position can differ from the product.
    const auto untilLastSample = ((double) (n - 1) - 1.0e-6 - pos) / step;
    const auto safe = untilLastSample > 0.0 ? (int) std::min ((double) maxSamples, std::ceil (untilLastSample)) : 0;

    for (; played < safe; ++played)
    {
        const auto k = (int) pos;
        const auto frac = (float) (pos - k);
        const auto g = velocity * gains[played];

        const auto l = left[k] + (left[k + 1] - left[k]) * frac;
        if (outL != nullptr)
            outL[startIndex + played] += l * g;

        if (outR != nullptr)
        {
            const auto r = right[k] + (right[k + 1] - right[k]) * frac;
            outR[startIndex + played] += r * g;
        }

        pos += step;
    }

    for (; played < maxSamples; ++played)
    {
        const auto k = (int) pos;

        if (k >= n)
            break;

        const auto frac = (float) (pos - k);
        const auto k1 = std::min (k + 1, n - 1);
        const auto g = velocity * gains[played];

        const auto l = left[k] + (left[k1] - left[k]) * frac;
        if (outL != nullptr)
            outL[startIndex + played] += l * g;

        if (outR != nullptr)
        {
            const auto r = right[k] + (right[k1] - right[k]) * frac;
            outR[startIndex + played] += r * g;
        }

        pos += step;
    }

    position = pos;

    if (played > 0)
        envelopeGain = gains[played - 1];

    return played;
}
