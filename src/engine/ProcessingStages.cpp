#include "engine/ProcessingStages.h"

#include "engine/ApproximatelyEqual.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr float inactiveAmount = 1.0e-4f; // at or below this a stage leaves the signal alone
constexpr float shelfQ = 0.707f;
constexpr float punchDrive = 3.5f;
// tanh (3.5), so that an input of +-1 saturates to exactly +-1.
const float punchDriveCeiling = saturatingTanh (punchDrive);
const float punchNormalise = 1.0f / punchDriveCeiling; // a multiply per sample instead of a divide
constexpr float softClipKnee = 0.9f;
const float softClipWidth = 1.0f - softClipKnee; // 0.100000024 in single precision
const float softClipScale = 1.0f / softClipWidth;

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
    reset();
}

bool TransientShaper::hasFiniteState() const noexcept
{
    return std::isfinite (fastEnergy) && std::isfinite (slowEnergy);
}

void TransientShaper::reset() noexcept
{
    fastEnergy = 0.0f;
    slowEnergy = 0.0f;
}

bool TransientShaper::isActive() const noexcept
{
    return amount > inactiveAmount;
}

void TransientShaper::followEnvelopes (const float* const* channels, int numChannels, int start, int length) noexcept
{
    // The envelopes follow the loudest channel. They keep running while the stage is inactive,
    // so they are settled when the amount returns.
    const auto fastInput = 1.0f - fastCoefficient;
    const auto slowInput = 1.0f - slowCoefficient;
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
}

void TransientShaper::applyGains (float* const* channels, int numChannels, int start, int length) noexcept
{
    // Each sample's gain depends only on its own envelope values: a loop that vectorises.
    const auto depth = amount * 1.3f;

    for (int i = 0; i < length; ++i)
    {
        const auto f = std::sqrt (fastRun[(size_t) i]);
        const auto s = std::sqrt (slowRun[(size_t) i]);
        const auto ratio = std::min (std::max (f / (s + 0.001f) - 1.0f, 0.0f), 2.0f);
        const auto gate = std::min (std::max (f * 100.0f, 0.0f), 1.0f); // full effect from about -40 dBFS RMS
        gainRun[(size_t) i] = 1.0f + depth * ratio * gate;
    }

    // The same gain on every channel keeps the stereo image.
    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = channels[c] + start;
        for (int i = 0; i < length; ++i)
            samples[i] *= gainRun[(size_t) i];
    }
}

void TransientShaper::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers(); // marks the buffer not clear
    const auto active = isActive();

    for (int start = 0; start < numSamples; start += stageRunLength)
    {
        const auto length = std::min (stageRunLength, numSamples - start);
        followEnvelopes (channels, numChannels, start, length);

        if (active)
            applyGains (channels, numChannels, start, length);
    }
}

//==============================================================================
void PunchStage::prepare (double rate) noexcept
{
    sampleRate = validRate (rate);

    for (auto& filter : filters)
        filter.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (sampleRate, 90.0f, shelfQ, 1.0f));

    reset();
}

bool PunchStage::hasFiniteState() const noexcept
{
    return filters[0].hasFiniteState() && filters[1].hasFiniteState();
}

void PunchStage::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
}

bool PunchStage::begin (float amountIn, int numChannels, int numSamples) noexcept
{
    amount = juce::jlimit (0.0f, 1.0f, amountIn);

    if (amount <= inactiveAmount || numChannels <= 0 || numSamples <= 0)
        return false;

    // Designed anew on every call, into plain values: nothing is allocated here.
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (
        sampleRate, 90.0f, shelfQ, std::pow (10.0f, amount * 6.0f / 20.0f)); // up to +6 dB

    for (int c = 0; c < std::min (numChannels, 2); ++c)
        filters[c].setCoefficients (design);

    return true;
}

void PunchStage::filter (float* const* channels, int numChannels, int start, int length) noexcept
{
    float* boostedRuns[2] = { boosted[0].data(), boosted[1].data() };

    if (numChannels == 2)
        runSections<2> (filters, channels, start, boostedRuns, length);
    else
        runSections<1> (filters, channels, start, boostedRuns, length);
}

void PunchStage::saturate (float* const* channels, int numChannels, int start, int length) noexcept
{
    // Saturation and blend, sample by sample independent: this loop vectorises. Written as a
    // crossfade so that amount 1 yields the saturated path exactly.
    // Locals, not members: the samples could alias this object as far as the compiler knows,
    // which would keep it from vectorising.
    const auto wet = amount;
    const auto dry = 1.0f - wet;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = channels[c] + start;
        const auto* y = boosted[c].data();

        for (int i = 0; i < length; ++i)
            samples[i] = samples[i] * dry + saturatingTanh (punchDrive * y[i]) * punchNormalise * wet;
    }
}

void PunchStage::process (juce::AudioBuffer<float>& buffer, float amountIn) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    if (! begin (amountIn, numChannels, numSamples))
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int start = 0; start < numSamples; start += stageRunLength)
    {
        const auto length = std::min (stageRunLength, numSamples - start);
        filter (channels, numChannels, start, length);
        saturate (channels, numChannels, start, length);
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
    reset();
}

bool ToneStage::hasFiniteState() const noexcept
{
    for (int c = 0; c < 2; ++c)
        if (! lowShelves[c].hasFiniteState() || ! highShelves[c].hasFiniteState())
            return false;

    return true;
}

void ToneStage::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        lowShelves[c].reset();
        highShelves[c].reset();
    }
}

void ToneStage::updateCoefficients() noexcept
{
    if (approximatelyEqual (tone, lastTone))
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

bool ToneStage::begin (float toneIn) noexcept
{
    tone = juce::jlimit (-1.0f, 1.0f, toneIn);

    if (approximatelyEqual (tone, 0.0f))
        return false;

    updateCoefficients();
    return true;
}

void ToneStage::filter (float* const* channels, int numChannels, int start, int length) noexcept
{
    float* offset[2] = { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };

    if (numChannels == 2)
        runShelves<2> (lowShelves, highShelves, offset, length);
    else if (numChannels == 1)
        runShelves<1> (lowShelves, highShelves, offset, length);
}

void ToneStage::process (juce::AudioBuffer<float>& buffer, float toneIn) noexcept
{
    if (! begin (toneIn))
        return;

    filter (buffer.getArrayOfWritePointers(), std::min (buffer.getNumChannels(), 2), 0, buffer.getNumSamples());
}

//==============================================================================
/** The three stages over a stereo block at once, with exactly the arithmetic of running them one
    after the other.

    Each stage has a recursion that waits on its own previous sample: the envelopes of TRANSIENT,
    the shelf of PUNCH, the two shelves of TONE. One after the other, a block costs the sum of
    those waits. Here the block is cut into short runs and one loop advances the envelopes over
    run r, the punch shelf over run r - 1 and the tone shelves over run r - 2 together, so the
    three recursions overlap; between passes the vector parts (the transient gain, the
    saturation) finish the runs the recursions have just covered. Every sample still meets every
    operation in the same order as in the stages' own process calls.
*/
class ChainPipeline
{
public:
    static void run (float* const* channels, int numSamples, TransientShaper& transient,
                     PunchStage& punch, float punchAmount, ToneStage& tone, float toneAmount) noexcept
    {
        const auto punchOn = punch.begin (punchAmount, 2, numSamples);
        const auto toneOn = tone.begin (toneAmount);
        const auto numRuns = (numSamples + runLength - 1) / runLength;
        const auto gainsOn = transient.isActive();
        const auto lengthOf = [numSamples, numRuns] (int r) { return r >= 0 && r < numRuns ? std::min (runLength, numSamples - r * runLength) : 0; };

        for (int r = 0; r < numRuns + 2; ++r)
        {
            const auto envelopeLength = lengthOf (r);
            const auto punchLength = punchOn ? lengthOf (r - 1) : 0;
            const auto toneLength = toneOn ? lengthOf (r - 2) : 0;
            const Starts starts { r * runLength, (r - 1) * runLength, (r - 2) * runLength };

            // Only the last run is short, so the three lengths split the pass into at most three parts.
            for (int from = 0;;)
            {
                auto to = std::numeric_limits<int>::max();

                for (const auto length : { envelopeLength, punchLength, toneLength })
                    if (length > from)
                        to = std::min (to, length);

                if (to == std::numeric_limits<int>::max())
                    break;

                pass (envelopeLength > from, punchLength > from, toneLength > from,
                      channels, starts, from, to, transient, punch, tone);
                from = to;
            }

            if (envelopeLength > 0 && gainsOn)
                transient.applyGains (channels, 2, starts.envelopes, envelopeLength);

            if (punchLength > 0)
                punch.saturate (channels, 2, starts.punch, punchLength);
        }
    }

    static bool atRest (const TransientShaper& t, const PunchStage& p, const ToneStage& tone) noexcept
    {
        const auto still = [] (const Biquad& b) { return b.s1 == 0.0f && b.s2 == 0.0f; };

        return t.fastEnergy == 0.0f && t.slowEnergy == 0.0f
               && still (p.filters[0]) && still (p.filters[1])
               && still (tone.lowShelves[0]) && still (tone.lowShelves[1])
               && still (tone.highShelves[0]) && still (tone.highShelves[1]);
    }

    static void settle (PunchStage& p, float punchAmount, ToneStage& tone, float toneAmount) noexcept
    {
        // The punch shelf is designed from scratch on every call, so only its amount is kept;
        // the tone design depends on the tilts that came before, so it follows them.
        p.amount = juce::jlimit (0.0f, 1.0f, punchAmount);
        tone.begin (toneAmount);
    }

private:
    static constexpr int runLength = 64;
    static_assert (runLength <= stageRunLength, "the stages' scratch holds one run");

    struct Starts
    {
        int envelopes, punch, tone;
    };

    static void pass (bool envelopes, bool punchOn, bool toneOn, float* const* channels, const Starts& starts,
                      int from, int to, TransientShaper& t, PunchStage& p, ToneStage& tone) noexcept
    {
        const auto key = (envelopes ? 4 : 0) + (punchOn ? 2 : 0) + (toneOn ? 1 : 0);

        switch (key)
        {
            case 7: passOf<true, true, true> (channels, starts, from, to, t, p, tone); break;
            case 6: passOf<true, true, false> (channels, starts, from, to, t, p, tone); break;
            case 5: passOf<true, false, true> (channels, starts, from, to, t, p, tone); break;
            case 4: passOf<true, false, false> (channels, starts, from, to, t, p, tone); break;
            case 3: passOf<false, true, true> (channels, starts, from, to, t, p, tone); break;
            case 2: passOf<false, true, false> (channels, starts, from, to, t, p, tone); break;
            case 1: passOf<false, false, true> (channels, starts, from, to, t, p, tone); break;
            default: break;
        }
    }

    template <bool withEnvelopes, bool withPunch, bool withTone>
    static void passOf (float* const* channels, const Starts& starts, int from, int to,
                        TransientShaper& t, PunchStage& p, ToneStage& tone) noexcept
    {
        auto* left = channels[0];
        auto* right = channels[1];

        // Local copies, so that the states stay in registers across the loop.
        const auto fastCoefficient = t.fastCoefficient, slowCoefficient = t.slowCoefficient;
        const auto fastInput = 1.0f - fastCoefficient, slowInput = 1.0f - slowCoefficient;
        auto fast = t.fastEnergy, slow = t.slowEnergy;
        auto* fastRun = t.fastRun.data();
        auto* slowRun = t.slowRun.data();
        auto punchLeft = p.filters[0], punchRight = p.filters[1];
        auto* boostedLeft = p.boosted[0].data();
        auto* boostedRight = p.boosted[1].data();
        auto lowLeft = tone.lowShelves[0], lowRight = tone.lowShelves[1];
        auto highLeft = tone.highShelves[0], highRight = tone.highShelves[1];

        for (int i = from; i < to; ++i)
        {
            if constexpr (withEnvelopes)
            {
                float peak = 0.0f;
                peak = std::max (peak, std::abs (left[starts.envelopes + i]));
                peak = std::max (peak, std::abs (right[starts.envelopes + i]));
                const auto energy = peak * peak;
                fast = fastCoefficient * fast + fastInput * energy;
                slow = slowCoefficient * slow + slowInput * energy;
                fastRun[i] = fast;
                slowRun[i] = slow;
            }

            if constexpr (withPunch)
            {
                boostedLeft[i] = punchLeft.process (left[starts.punch + i]);
                boostedRight[i] = punchRight.process (right[starts.punch + i]);
            }

            if constexpr (withTone)
            {
                left[starts.tone + i] = highLeft.process (lowLeft.process (left[starts.tone + i]));
                right[starts.tone + i] = highRight.process (lowRight.process (right[starts.tone + i]));
            }
        }

        if constexpr (withEnvelopes)
        {
            t.fastEnergy = fast;
            t.slowEnergy = slow;
        }

        if constexpr (withPunch)
        {
            p.filters[0] = punchLeft;
            p.filters[1] = punchRight;
        }

        if constexpr (withTone)
        {
            tone.lowShelves[0] = lowLeft;
            tone.lowShelves[1] = lowRight;
            tone.highShelves[0] = highLeft;
            tone.highShelves[1] = highRight;
        }
    }
};

bool chainIsAtRest (const TransientShaper& transientShaper, const PunchStage& punchStage, const ToneStage& toneStage) noexcept
{
    return ChainPipeline::atRest (transientShaper, punchStage, toneStage);
}

void settleProcessingChain (TransientShaper& transientShaper,
                            PunchStage& punchStage,
                            ToneStage& toneStage,
                            const ChainAmounts& amounts,
                            float mix) noexcept
{
    const auto m = juce::jlimit (0.0f, 1.0f, mix);
    transientShaper.amount = juce::jlimit (0.0f, 1.0f, amounts.transient * m);
    ChainPipeline::settle (punchStage, amounts.punch * m, toneStage, amounts.tone * m);
}

bool resetNonFiniteStages (TransientShaper& transientShaper, PunchStage& punchStage, ToneStage& toneStage) noexcept
{
    auto allFinite = true;
    const auto check = [&allFinite] (auto& stage) {
        if (! stage.hasFiniteState())
        {
            stage.reset();
            allFinite = false;
        }
    };

    check (transientShaper);
    check (punchStage);
    check (toneStage);
    return allFinite;
}

DUVO_WIDE_VECTORS float peakMagnitude (const float* samples, int numSamples) noexcept
{
    // Without their sign bits, floats order as their bit patterns do, infinity and NaN above
    // every finite value; a maximum over integers vectorises and sees every NaN.
    std::int32_t most = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        most = std::max (most, bits & 0x7fffffff);
    }

    float peak;
    std::memcpy (&peak, &most, sizeof (peak));
    return peak;
}

//==============================================================================
float softClip (float x) noexcept
{
    // Branch-free, so that the loop over a block vectorises; the rational tanh keeps within
    // 4e-8 of std::tanh here and never beyond 1, so the output never exceeds +-1.
    const auto magnitude = std::abs (x);
    const auto shaped = softClipKnee + softClipWidth * saturatingTanh ((magnitude - softClipKnee) * softClipScale);
    const auto signedShape = x < 0.0f ? -shaped : shaped;
    return magnitude <= softClipKnee ? x : signedShape;
}

namespace
{
/** The soft clip over a run of samples. Most of a kick stays below the knee: whole stretches are
    checked at vector speed and only those that reach it are shaped. */
DUVO_WIDE_VECTORS void softClipSamples (float* samples, int numSamples) noexcept
{
    constexpr int clipStretch = 32;

    for (int start = 0; start < numSamples; start += clipStretch)
    {
        const auto length = std::min (clipStretch, numSamples - start);
        auto* stretch = samples + start;
        auto peak = 0.0f;

        for (int i = 0; i < length; ++i)
            peak = std::max (peak, std::abs (stretch[i]));

        if (peak <= softClipKnee)
            continue;

        for (int i = 0; i < length; ++i)
            stretch[i] = softClip (stretch[i]);
    }
}
} // namespace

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

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels == 2 && numSamples > 0)
    {
        auto* const* channels = buffer.getArrayOfWritePointers(); // marks the buffer not clear, as TRANSIENT does
        ChainPipeline::run (channels, numSamples, transientShaper, punchStage, amounts.punch * m, toneStage, amounts.tone * m);
    }
    else
    {
        transientShaper.process (buffer);
        punchStage.process (buffer, amounts.punch * m);
        toneStage.process (buffer, amounts.tone * m);
    }

    if (approximatelyEqual (gainStart, gainEnd))
    {
        if (! approximatelyEqual (gainEnd, 1.0f))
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
        softClipSamples (buffer.getWritePointer (c), numSamples);
}
