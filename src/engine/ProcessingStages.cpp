#include "engine/ProcessingStages.h"

#include "engine/ApproximatelyEqual.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float inactiveAmount = 1.0e-4f; // at or below this a stage leaves the signal alone
constexpr float shelfQ = 0.707f;
constexpr float punchDrive = 3.5f;
// tanh (3.5) in single precision, so that an input of +-1 saturates to exactly +-1. A plain
// constant rather than a function-local static: the first call of that would take a guard.
const float punchDriveCeiling = std::tanh (punchDrive);
constexpr float softClipKnee = 0.9f;
const float softClipWidth = 1.0f - softClipKnee; // 0.100000024 in single precision

double validRate (double rate) noexcept { return rate > 0.0 ? rate : 44100.0; }

/** Gives `filter` an order-2 design and zeroes its state, so that later designs of the same
    order are copied in place and processing never has to resize (allocate) the state. */
void resetToFlatShelf (juce::dsp::IIR::Filter<float>& filter, double rate) noexcept
{
    *filter.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (rate, 90.0f, shelfQ, 1.0f);
    filter.reset();
}
} // namespace

//==============================================================================
void TransientShaper::prepare (double rate) noexcept
{
    sampleRate = validRate (rate);
    fastCoefficient = (float) std::exp (-1.0 / (sampleRate * 0.004)); // 4 ms
    slowCoefficient = (float) std::exp (-1.0 / (sampleRate * 0.025)); // 25 ms
    fastEnergy = 0.0f;
    slowEnergy = 0.0f;
}

void TransientShaper::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers(); // marks the buffer not clear
    const auto active = amount > inactiveAmount;

    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            peak = std::max (peak, std::abs (channels[c][i]));

        const auto energy = peak * peak;
        fastEnergy = fastCoefficient * fastEnergy + (1.0f - fastCoefficient) * energy;
        slowEnergy = slowCoefficient * slowEnergy + (1.0f - slowCoefficient) * energy;

        // Envelopes keep running while inactive, so they are settled when the amount returns.
        if (! active)
            continue;

        const auto fast = std::sqrt (fastEnergy);
        const auto slow = std::sqrt (slowEnergy);
        const auto ratio = juce::jlimit (0.0f, 2.0f, fast / (slow + 0.001f) - 1.0f);
        const auto gate = juce::jlimit (0.0f, 1.0f, fast / 0.01f); // full effect from about -40 dBFS RMS
        const auto gain = 1.0f + amount * 1.3f * ratio * gate;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }
}

//==============================================================================
void PunchStage::prepare (double rate) noexcept
{
    sampleRate = validRate (rate);
    for (auto& filter : filters)
        resetToFlatShelf (filter, sampleRate);
}

void PunchStage::process (juce::AudioBuffer<float>& buffer, float amountIn) noexcept
{
    amount = juce::jlimit (0.0f, 1.0f, amountIn);

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    if (amount <= inactiveAmount || numChannels <= 0 || numSamples <= 0)
        return;

    // Designed anew on every call; copied into the filters' own coefficient storage, which
    // already has room for it, so nothing is allocated here.
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (
        sampleRate, 90.0f, shelfQ, std::pow (10.0f, amount * 6.0f / 20.0f)); // up to +6 dB

    for (int c = 0; c < numChannels; ++c)
    {
        auto& filter = filters[c];
        *filter.coefficients = design;
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            const auto y = filter.processSample (x);
            const auto saturated = std::tanh (punchDrive * y) / punchDriveCeiling;
            // Written as a crossfade so that amount 1 yields the saturated path exactly.
            samples[i] = x * (1.0f - amount) + saturated * amount;
        }
    }
}

//==============================================================================
ToneStage::ToneStage()
    : lastTone (std::numeric_limits<float>::quiet_NaN())
{
}

void ToneStage::prepare (double rate) noexcept
{
    sampleRate = validRate (rate);
    lastTone = std::numeric_limits<float>::quiet_NaN();
    updateCoefficients();

    for (auto* bank : { lowShelves, highShelves })
        for (int c = 0; c < 2; ++c)
            bank[c].reset();
}

void ToneStage::updateCoefficients() noexcept
{
    if (qfx::approximatelyEqual (tone, lastTone))
        return;

    const auto decibels = tone * 6.0f;
    lowDesign = juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (
        sampleRate, 700.0f, shelfQ, std::pow (10.0f, -decibels / 20.0f));
    highDesign = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (
        sampleRate, 700.0f, shelfQ, std::pow (10.0f, decibels / 20.0f));

    for (int c = 0; c < 2; ++c)
    {
        *lowShelves[c].coefficients = lowDesign;
        *highShelves[c].coefficients = highDesign;
    }

    lastTone = tone;
    ++numDesigns;
}

void ToneStage::process (juce::AudioBuffer<float>& buffer, float toneIn) noexcept
{
    tone = juce::jlimit (-1.0f, 1.0f, toneIn);

    if (qfx::approximatelyEqual (tone, 0.0f))
        return;

    updateCoefficients();

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = highShelves[c].processSample (lowShelves[c].processSample (samples[i]));
    }
}

//==============================================================================
float softClip (float x) noexcept
{
    const auto magnitude = std::abs (x);

    if (magnitude <= softClipKnee)
        return x;

    const auto shaped = softClipKnee + softClipWidth * std::tanh ((magnitude - softClipKnee) / softClipWidth);
    return x < 0.0f ? -shaped : shaped;
}

void runProcessingChain (juce::AudioBuffer<float>& buffer,
                         TransientShaper& transientShaper,
                         PunchStage& punchStage,
                         ToneStage& toneStage,
                         const ChainAmounts& amounts,
                         float gainStart,
                         float gainEnd,
                         float mix) noexcept
{
    const auto m = juce::jlimit (0.0f, 1.0f, mix);

    transientShaper.amount = juce::jlimit (0.0f, 1.0f, amounts.transient * m);
    transientShaper.process (buffer);
    punchStage.process (buffer, amounts.punch * m);
    toneStage.process (buffer, amounts.tone * m);

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (qfx::approximatelyEqual (gainStart, gainEnd))
    {
        if (! qfx::approximatelyEqual (gainEnd, 1.0f))
            buffer.applyGain (gainEnd);
    }
    else if (! buffer.hasBeenCleared())
    {
        for (int c = 0; c < numChannels; ++c)
            buffer.applyGainRamp (c, 0, numSamples, gainStart, gainEnd);
    }

    if (buffer.hasBeenCleared())
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = softClip (samples[i]);
    }
}
