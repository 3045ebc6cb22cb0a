#pragma once

#include "kickgen/KickRecipes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace kickgen
{

/** Frequency of a MIDI note, A4 = 440 Hz. */
inline double noteHz (int midiNote) noexcept
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

/** Renders one kick: a sine body whose pitch drops exponentially onto the recipe's note, a
    short knock and noise transient (its own seeded noise per channel), tanh saturation, a
    fade at the end, and a peak of -1 dBFS. The same recipe always gives the same samples. */
inline juce::AudioBuffer<float> renderKick (const KickRecipe& recipe)
{
    const auto rate = recipe.sampleRate;
    const auto numSamples = juce::jmax (1, (int) std::lround (rate * recipe.lengthMs / 1000.0));
    const auto numChannels = juce::jmax (1, recipe.channels);
    const auto endHz = noteHz (recipe.midiNote);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    constexpr double attackSeconds = 0.0008; // keeps the first cycle from clicking on its own
    constexpr double fadeSeconds = 0.012;    // no step at the end of the file
    const auto drive = juce::jmax (0.05, recipe.drive);
    const auto driveNorm = 1.0 / std::tanh (drive);

    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        juce::Random noise (recipe.seed * 7919 + ch); // each side of a stereo kick has its own noise
        double phase = 0.0;
        double previousNoise = 0.0;
        auto* out = buffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / rate;
            const auto ms = t * 1000.0;

            // Body: phase follows the falling pitch, so the drop is smooth.
            const auto hz = endHz + (recipe.sweepStartHz - endHz) * std::exp (-ms / recipe.sweepMs);
            phase += twoPi * hz / rate;

            const auto attack = juce::jmin (1.0, t / attackSeconds);
            const auto level = ms < recipe.holdMs ? 1.0 : std::exp (-(ms - recipe.holdMs) / recipe.decayMs);
            const auto body = std::sin (phase) * attack * level;

            // Transient: a knock at clickHz plus high-passed noise, both gone within a few ms.
            const auto white = (double) noise.nextFloat() * 2.0 - 1.0;
            const auto bright = white - previousNoise;
            previousNoise = white;
            const auto clickEnvelope = attack * std::exp (-ms / recipe.clickMs);
            const auto click = recipe.clickLevel * clickEnvelope
                               * (0.7 * std::sin (twoPi * recipe.clickHz * t) + 0.35 * bright);

            const auto saturated = std::tanh (drive * (body + click)) * driveNorm;

            const auto fromEnd = (numSamples - 1 - i) / rate;
            const auto fade = fromEnd >= fadeSeconds ? 1.0
                                                     : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * fromEnd / fadeSeconds);

            out[i] = (float) (saturated * fade);
        }
    }

    const auto peak = buffer.getMagnitude (0, numSamples);

    if (peak > 0.0f)
        buffer.applyGain (juce::Decibels::decibelsToGain (-1.0f) / peak);

    return buffer;
}

} // namespace kickgen
