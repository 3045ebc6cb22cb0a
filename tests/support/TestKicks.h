#pragma once

#include "engine/LoadedSample.h"

#include <functional>
#include <memory>

namespace testkicks
{
/** A kick whose sample i of channel c is `value (c, i)`. */
inline std::unique_ptr<LoadedSample> make (int numChannels, int numSamples, double rate,
                                           const std::function<float (int, int)>& value)
{
    auto kick = std::make_unique<LoadedSample>();
    kick->buffer.setSize (numChannels, numSamples);
    kick->sampleRate = rate;
    kick->fileName = "Test Kick.wav";

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            kick->buffer.setSample (c, i, value (c, i));

    return kick;
}

/** A constant kick: easy to read gains off the output. */
inline std::unique_ptr<LoadedSample> constant (float level, int numSamples, double rate = 44100.0, int numChannels = 1)
{
    return make (numChannels, numSamples, rate, [level] (int, int) { return level; });
}

/** A decaying 55 Hz sine, roughly a kick. */
inline std::unique_ptr<LoadedSample> sineKick (float peak, int numSamples, double rate = 44100.0, int numChannels = 2)
{
    return make (numChannels, numSamples, rate, [=] (int, int i) {
        const auto t = (double) i / rate;
        return (float) (peak * std::exp (-t * 6.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t));
    });
}
} // namespace testkicks
