// The voice renders a run of samples at a time with a vectorised envelope and a regrouped
// smoother. These tests hold it to the sample-by-sample form, written out here step by step as
// the reference, over long renders with retriggers, LENGTH moves, rates and block sizes.

#include "engine/KickVoice.h"
#include "engine/LengthCurve.h"
#include "support/TestKicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
/** The voice sample by sample, every step in the plain form, single precision state. */
struct ReferenceVoice
{
    const LoadedSample* sample = nullptr;
    double outputRate = 44100.0, position = 0.0, increment = 1.0;
    float velocityGain = 1.0f;
    KickVoice::FadeState fadeState = KickVoice::FadeState::Steady;
    float fadeGain = 1.0f, fadeStep = 1.0f, pendingVelocity = 1.0f, lengthKnob = 1.0f;
    double lengthFactor = lengthFactorForKnob (1.0);
    float envelopeGain = 1.0f, envelopeSmoothing = 1.0f;

    int numKickSamples() const { return sample->buffer.getNumSamples(); }
    float envelopeAt (double p) const { return lengthEnvelopeGain (p, numKickSamples(), sample->sampleRate, lengthKnob, lengthFactor); }
    bool sounding() const { return fadeState != KickVoice::FadeState::Steady || (int) position < numKickSamples(); }

    void prepare (double rate)
    {
        outputRate = rate;
        position = numKickSamples();
        fadeStep = (float) (1.0 / std::max (outputRate * 0.003, 1.0));
        envelopeSmoothing = std::clamp ((float) (1.0 - std::exp (-1.0 / std::max (outputRate * 0.002, 1.0))), 1e-4f, 1.0f);
    }

    void restart (float velocity)
    {
        position = 0.0;
        velocityGain = std::clamp (velocity, 0.0f, 1.0f);
        increment = sample->sampleRate / outputRate;
        envelopeGain = envelopeAt (0.0);
    }

    void trigger (float velocity)
    {
        if (sounding())
        {
            pendingVelocity = velocity;
            fadeState = KickVoice::FadeState::FadingOut;
            return;
        }

        restart (velocity);
        fadeGain = 1.0f;
    }

    void setLength (float knob)
    {
        lengthKnob = std::clamp (knob, 0.0f, 1.0f);
        lengthFactor = lengthFactorForKnob (lengthKnob);
    }

    void render (juce::AudioBuffer<float>& out, int start, int count)
    {
        const auto n = numKickSamples();
        const auto* c0 = sample->buffer.getReadPointer (0);
        const auto* c1 = sample->buffer.getReadPointer (sample->buffer.getNumChannels() > 1 ? 1 : 0);

        for (int i = 0; i < count; ++i)
        {
            if (fadeState == KickVoice::FadeState::FadingOut)
            {
                fadeGain -= fadeStep;
                if (fadeGain <= 0.0f)
                {
                    fadeGain = 0.0f;
                    restart (pendingVelocity);
                    fadeState = KickVoice::FadeState::FadingIn;
                }
            }
            else if (fadeState == KickVoice::FadeState::FadingIn)
            {
                fadeGain += fadeStep;
                if (fadeGain >= 1.0f)
                {
                    fadeGain = 1.0f;
                    fadeState = KickVoice::FadeState::Steady;
                }
            }
            else if ((int) position >= n)
            {
                return;
            }

            const auto k = (int) position;

            if (k < n)
            {
                const auto frac = (float) (position - k);
                const auto k1 = std::min (k + 1, n - 1);
                const auto l = c0[k] + (c0[k1] - c0[k]) * frac;
                const auto r = c1[k] + (c1[k1] - c1[k]) * frac;
                envelopeGain += (envelopeAt (position) - envelopeGain) * envelopeSmoothing;
                const auto g = fadeGain * velocityGain * envelopeGain;
                out.addSample (0, start + i, l * g);
                out.addSample (1, start + i, r * g);
            }

            position += increment;
        }
    }
};

struct Difference
{
    float largest = 0.0f;
    int at = -1;
};

/** Plays both voices through the same random session and returns their largest difference. */
Difference compareSession (const LoadedSample& kick, double hostRate, const std::vector<float>& knobs, juce::Random& random)
{
    KickVoice voice;
    ReferenceVoice reference;
    voice.attach (&kick);
    reference.sample = &kick;
    voice.prepare (hostRate);
    reference.prepare (hostRate);

    // Several times the kick's length, so every part of the envelope and its end are covered.
    const auto total = (int) (4.0 * kick.buffer.getNumSamples() * hostRate / kick.sampleRate);
    juce::AudioBuffer<float> fast (2, total), exact (2, total);
    fast.clear();
    exact.clear();

    size_t knob = 0;
    voice.setLength (knobs[knob]);
    reference.setLength (knobs[knob]);

    for (int start = 0; start < total;)
    {
        const auto count = std::min (total - start, 1 + random.nextInt (700));

        if (start == 0 || random.nextInt (6) == 0) // a trigger, often while the kick still sounds
        {
            const auto velocity = 0.2f + 0.8f * random.nextFloat();
            voice.trigger (velocity);
            reference.trigger (velocity);
        }

        if (random.nextInt (4) == 0) // the knob moves while the kick plays
        {
            knob = (knob + 1) % knobs.size();
            voice.setLength (knobs[knob]);
            reference.setLength (knobs[knob]);
        }

        voice.render (fast, start, count);
        reference.render (exact, start, count);
        start += count;
    }

    Difference d;

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < total; ++i)
        {
            const auto diff = std::abs (fast.getSample (c, i) - exact.getSample (c, i));

            if (diff > d.largest)
                d = { diff, i };
        }
    }

    return d;
}

std::unique_ptr<LoadedSample> fullScaleKick (int numChannels, int numSamples, double rate)
{
    // A full-scale 50 Hz body whose pitch drops from 150 Hz, channels slightly apart: the
    // largest values an envelope error could be multiplied by.
    return testkicks::make (numChannels, numSamples, rate, [rate] (int c, int i) {
        const auto t = (double) i / rate;
        const auto phase = juce::MathConstants<double>::twoPi * (50.0 * t + 100.0 * (1.0 - std::exp (-t * 40.0)) / 40.0);
        return (float) ((1.0 - 0.1 * c) * std::sin (phase));
    });
}
} // namespace

TEST (KickVoiceAccuracy, MatchesTheSampleBySampleFormWithinOneHundredThousandthOfFullScale)
{
    struct Case
    {
        double kickRate;
        int numSamples;
        int numChannels;
        double hostRate;
    };
    const Case cases[] = {
        { 48000.0, 48000, 2, 48000.0 }, // same rate: whole-sample reads
        { 44100.0, 44100, 1, 48000.0 }, // resampled up
        { 96000.0, 60000, 2, 44100.0 }, // resampled down
        { 44100.0, 1000, 1, 44100.0 },  // a short kick: the quarter-length hold
        { 22050.0, 300, 2, 96000.0 },   // shorter than the 5 ms fade minimum
    };

    // From the shortest fade through factor 1 (~0.4847) and the knee to just below "off".
    const std::vector<float> knobs { 0.0f, 0.25f, 0.4847f, 0.7f, 0.92f, 0.99f, 0.9994f };
    juce::Random random (20240611);

    for (const auto& c : cases)
    {
        const auto kick = fullScaleKick (c.numChannels, c.numSamples, c.kickRate);

        for (const auto knob : knobs)
        {
            const auto d = compareSession (*kick, c.hostRate, { knob }, random);
            EXPECT_LE (d.largest, 1.0e-5f) << c.kickRate << " Hz kick at " << c.hostRate << " Hz, LENGTH " << knob << ", sample " << d.at;
        }

        const auto moving = compareSession (*kick, c.hostRate, knobs, random);
        RecordProperty ("largest_" + std::to_string ((int) c.kickRate) + "_" + std::to_string ((int) c.hostRate), std::to_string (moving.largest));
        EXPECT_LE (moving.largest, 1.0e-5f) << c.kickRate << " Hz kick at " << c.hostRate << " Hz, LENGTH moving, sample " << moving.at;
    }
}

TEST (KickVoiceAccuracy, LengthOffIsBitIdenticalToTheSampleBySampleForm)
{
    juce::Random random (7);
    const auto kick = fullScaleKick (2, 30000, 44100.0);

    for (const auto hostRate : { 44100.0, 48000.0 })
        EXPECT_EQ (compareSession (*kick, hostRate, { 1.0f, 0.9995f, 0.9997f }, random).largest, 0.0f) << hostRate;
}

TEST (LengthCurve, RunOfGainsFollowsTheExactCurve)
{
    struct Case
    {
        int numSamples;
        double rate;
        float knob;
        double step;
    };
    const Case cases[] = {
        { 22050, 44100.0, 0.0f, 1.0 },
        { 22050, 44100.0, 0.4847f, 0.918 },
        { 48000, 48000.0, 0.3f, 1.0884 },
        { 1000, 44100.0, 0.1f, 1.0 },
        { 300, 44100.0, 0.0f, 0.25 },
        { 96000, 96000.0, 0.95f, 2.0 },
    };

    for (const auto& c : cases)
    {
        const auto factor = lengthFactorForKnob (c.knob);
        const auto hold = std::min (c.numSamples * 0.25, c.rate * 0.018);
        float gains[128];
        float largest = 0.0f;

        // Runs starting everywhere from before the hold's end to past the fade's end.
        for (double first = 0.0; first < c.numSamples * 4.0; first += 37.3)
        {
            lengthEnvelopeGains (first, c.step, 128, c.numSamples, c.rate, c.knob, factor, gains);

            for (int i = 0; i < 128; ++i)
            {
                const auto exact = lengthEnvelopeGain (first + i * c.step, c.numSamples, c.rate, c.knob, factor);
                largest = std::max (largest, std::abs (gains[i] - exact));

                if (first + i * c.step < hold - 0.01) // inside the hold, exactly 1 as the plain form has it
                {
                    ASSERT_EQ (gains[i], 1.0f) << "position " << first + i * c.step;
                }
            }
        }

        EXPECT_LE (largest, 1.0e-6f) << c.numSamples << " samples, knob " << c.knob;
    }

    // Off, and a run entirely inside the hold, say so: the voice then skips its smoother.
    float gains[16];
    EXPECT_TRUE (lengthEnvelopeGains (100.0, 1.0, 16, 22050, 44100.0, 1.0f, lengthFactorForKnob (1.0), gains));
    EXPECT_TRUE (lengthEnvelopeGains (100.0, 1.0, 16, 22050, 44100.0, 0.0f, lengthFactorForKnob (0.0), gains));
    EXPECT_FALSE (lengthEnvelopeGains (790.0, 1.0, 16, 22050, 44100.0, 0.0f, lengthFactorForKnob (0.0), gains));
}
