/*
 * Plays a decoded kick through a voice and the processing stages, slice by slice, into one buffer.
 * The voice fills a slice and the chain then works on it in place; filter and envelope states
 * carry over to the next slice, so slices must run in order from the first. Once all are done, the
 * buffer is cut to its audible part and reduced to one channel if both match. `sampleRateOut` is
 * written only on success.
 */
#include "engine/OfflineRender.h"

#include "engine/ApproximatelyEqual.h"
#include "engine/KickEngine.h"
#include "engine/KickVoice.h"
#include "engine/ProcessingStages.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int renderSliceLength = 512;
constexpr double renderTailSeconds = 0.1; // the chain's own tail after the kick
constexpr float audibleLevel = 1.0e-5f;   // the trim keeps everything above this
constexpr double minimumRenderSeconds = 0.005;
} // namespace

bool renderKickOffline (const LoadedSample& kick, const OfflineRenderSettings& settings,
                        juce::AudioBuffer<float>& buffer, double& sampleRateOut, juce::String* whyNot)
{
    const auto numKickSamples = kick.buffer.getNumSamples();
    const auto fail = [whyNot] (const char* reason) {
        if (whyNot != nullptr)
            *whyNot = reason;

        return false;
    };

    if (numKickSamples < 1 || kick.buffer.getNumChannels() < 1)
        return fail ("the kick holds no audio");

    const auto rate = kick.sampleRate > 0.0 ? kick.sampleRate : 44100.0;
    // Summed in 64 bits, so a huge kick is capped at the int maximum instead of overflowing. One
    // second at 44100 Hz gives 44100 + 4410 = 48510 samples.
    const auto total = (int) std::min ((juce::int64) numKickSamples + (juce::int64) (renderTailSeconds * rate),
                                       (juce::int64) std::numeric_limits<int>::max());

    buffer.setSize (2, total);
    buffer.clear();

    // Private voice and stages at the kick's own rate: the audio thread's are never touched, and
    // no resampling happens. The settings are read once and hold for the whole kick.
    KickVoice renderVoice;
    renderVoice.attach (&kick);
    renderVoice.prepare (rate);
    renderVoice.setLength (settings.length);

    TransientShaper renderTransient;
    PunchStage renderPunch;
    ToneStage renderTone;
    renderTransient.prepare (rate);
    renderPunch.prepare (rate);
    renderTone.prepare (rate);

    const ChainAmounts amounts { settings.transient, settings.punch, settings.tone };
    const auto gain = KickEngine::outputGainForDecibels (settings.outputDb);

    juce::ScopedNoDenormals noDenormals;
    renderVoice.trigger (1.0f);

    for (int offset = 0; offset < total; offset += renderSliceLength)
    {
        // The last slice may be short: 48510 samples make 94 full slices and one of 382.
        const auto length = std::min (renderSliceLength, total - offset);
        // Refers to the memory of `buffer` and owns none, so the chain's output lands straight in
        // the result.
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, offset, length);
        slice.clear();
        renderVoice.render (slice, 0, length);
        runProcessingChain (slice, renderTransient, renderPunch, renderTone, amounts, gain, gain, 1.0f);

        // peakMagnitude compares bit patterns, so a single NaN sample shows up here, where a plain
        // float maximum could drop it.
        if (! resetNonFiniteStages (renderTransient, renderPunch, renderTone)
            || ! std::isfinite (peakMagnitude (slice.getReadPointer (0), length))
            || ! std::isfinite (peakMagnitude (slice.getReadPointer (1), length)))
        {
            buffer.setSize (0, 0);
            return fail ("the render went out of range; the kick may be damaged");
        }
    }

    // Trim the tail after the last audible sample, keeping at least 5 ms.
    int kept = 1;

    for (int c = 0; c < 2; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);

        // `kept` is a count and so also the first index not yet kept. If left is last audible at
        // 999, `kept` becomes 1000 and right is searched only down to index 1000: it can lengthen
        // the result, never shorten it.
        for (int i = total; --i >= kept;)
        {
            if (std::abs (samples[i]) > audibleLevel)
            {
                kept = i + 1;
                break;
            }
        }
    }

    // At 44100 Hz the floor is 220 samples (220.5 truncated), itself limited to `total`.
    kept = std::min (std::max (kept, std::min ((int) (minimumRenderSeconds * rate), total)), total);

    if (kept < total)
        buffer.setSize (2, kept, true);

    // Identical channels make a mono file.
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);
    bool identical = true;

    for (int i = 0; i < kept && identical; ++i)
        identical = approximatelyEqual (left[i], right[i]);

    // Channel 0 survives the resize. `left` and `right` may dangle afterwards, so nothing below
    // may read them.
    if (identical)
        buffer.setSize (1, kept, true);

    sampleRateOut = rate;
    return true;
}
