#include "engine/ProcessingStages.h"

#include "engine/ApproximatelyEqual.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float inactiveAmount = 1.0e-4f; // at or below this a stage leaves the signal alone
constexpr float shelfQ = 0.707f;
constexpr float punchDrive = 3.5f;
// tanh (3.5), so that an input of +-1 saturates to exactly +-1.
const float punchDriveCeiling = saturatingTanh (punchDrive);
constexpr float softClipKnee = 0.9f;
const float softClipWidth = 1.0f - softClipKnee; // 0.100000024 in single precision

double validRate (double rate) noexcept { return rate > 0.0 ? rate : 44100.0; }

/** Both filters of each channel in series, the channels side by side in one loop: each filter's
    recursion waits on its own previous sample, so independent ones interleave for free. */
template <size_t numChannels>
void runShelves (Biquad* lowShelves, Biquad* highShelves, float* const* channels, int numSamples) noexcept
{
    Biquad low[numChannels], high[numChannels];

    for (size_t c = 0; c < numChannels; ++c)
    {
        low[c] = lowShelves[c];
        high[c] = highShelves[c];
    }

    for (int i = 0; i < numSamples; ++i)
        for (size_t c = 0; c < numChannels; ++c)
            channels[c][i] = high[c].process (low[c].process (channels[c][i]));

    for (size_t c = 0; c < numChannels; ++c)
    {
        lowShelves[c] = low[c];
        highShelves[c] = high[c];
    }
}

/** One filter per channel from `source` (offset by `start`) into `destination`. */
template <size_t numChannels>
void runSections (Biquad* sections, float* const* source, int start, float* const* destination, int numSamples) noexcept
{
    Biquad local[numChannels];

    for (size_t c = 0; c < numChannels; ++c)
        local[c] = sections[c];

    for (int i = 0; i < numSamples; ++i)
        for (size_t c = 0; c < numChannels; ++c)
            destination[c][i] = local[c].process (source[c][start + i]);

    for (size_t c = 0; c < numChannels; ++c)
        sections[c] = local[c];
}
} // namespace

//==============================================================================
void Biquad::setCoefficients (const std::array<float, 6>& design) noexcept
{
    // As the framework's coefficient objects store them: divided through by a0.
    const auto a0 = design[3];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    b0 = design[0] * a0Inverse;
    b1 = design[1] * a0Inverse;
    b2 = design[2] * a0Inverse;
    a1 = design[4] * a0Inverse;
    a2 = design[5] * a0Inverse;
}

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
    const auto fastInput = 1.0f - fastCoefficient;
    const auto slowInput = 1.0f - slowCoefficient;

    for (int start = 0; start < numSamples; start += stageRunLength)
    {
        const auto length = std::min (stageRunLength, numSamples - start);

        // The envelopes follow the loudest channel. They keep running while the stage is
        // inactive, so they are settled when the amount returns.
        auto fast = fastEnergy;
        auto slow = slowEnergy;

        for (int i = 0; i < length; ++i)
        {
            float peak = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                peak = std::max (peak, std::abs (channels[c][start + i]));

            const auto energy = peak * peak;
            fast = fastCoefficient * fast + fastInput * energy;
            slow = slowCoefficient * slow + slowInput * energy;
            fastRun[(size_t) i] = fast;
            slowRun[(size_t) i] = slow;
        }

        fastEnergy = fast;
        slowEnergy = slow;

        if (! active)
            continue;

        // Each sample's gain depends only on its own envelope values: a loop that vectorises.
        for (int i = 0; i < length; ++i)
        {
            const auto f = std::sqrt (fastRun[(size_t) i]);
            const auto s = std::sqrt (slowRun[(size_t) i]);
            const auto ratio = std::min (std::max (f / (s + 0.001f) - 1.0f, 0.0f), 2.0f);
            const auto gate = std::min (std::max (f / 0.01f, 0.0f), 1.0f); // full effect from about -40 dBFS RMS
            gainRun[(size_t) i] = 1.0f + amount * 1.3f * ratio * gate;
        }

        // The same gain on every channel keeps the stereo image.
        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = channels[c] + start;
            for (int i = 0; i < length; ++i)
                samples[i] *= gainRun[(size_t) i];
        }
    }
}

//==============================================================================
void PunchStage::prepare (double rate) noexcept
{
    sampleRate = validRate (rate);

    for (auto& filter : filters)
    {
        filter.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (sampleRate, 90.0f, shelfQ, 1.0f));
        filter.reset();
    }
}

void PunchStage::process (juce::AudioBuffer<float>& buffer, float amountIn) noexcept
{
    amount = juce::jlimit (0.0f, 1.0f, amountIn);

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    if (amount <= inactiveAmount || numChannels <= 0 || numSamples <= 0)
        return;

    // Designed anew on every call, into plain values: nothing is allocated here.
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (
        sampleRate, 90.0f, shelfQ, std::pow (10.0f, amount * 6.0f / 20.0f)); // up to +6 dB

    for (int c = 0; c < numChannels; ++c)
        filters[c].setCoefficients (design);

    auto* const* channels = buffer.getArrayOfWritePointers();
    float* boostedRuns[2] = { boosted[0].data(), boosted[1].data() };
    const auto dry = 1.0f - amount;

    for (int start = 0; start < numSamples; start += stageRunLength)
    {
        const auto length = std::min (stageRunLength, numSamples - start);

        if (numChannels == 2)
            runSections<2> (filters, channels, start, boostedRuns, length);
        else
            runSections<1> (filters, channels, start, boostedRuns, length);

        // Saturation and blend, sample by sample independent: this loop vectorises. Written as a
        // crossfade so that amount 1 yields the saturated path exactly.
        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = channels[c] + start;
            const auto* y = boostedRuns[c];

            for (int i = 0; i < length; ++i)
                samples[i] = samples[i] * dry + saturatingTanh (punchDrive * y[i]) / punchDriveCeiling * amount;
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

    for (int c = 0; c < 2; ++c)
    {
        lowShelves[c].reset();
        highShelves[c].reset();
    }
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
        lowShelves[c].setCoefficients (lowDesign);
        highShelves[c].setCoefficients (highDesign);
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
    auto* const* channels = buffer.getArrayOfWritePointers();

    if (numChannels == 2)
        runShelves<2> (lowShelves, highShelves, channels, numSamples);
    else if (numChannels == 1)
        runShelves<1> (lowShelves, highShelves, channels, numSamples);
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
