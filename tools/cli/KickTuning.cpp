#include "KickTuning.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
/** One try at tuning: x is the shift applied in cents from the plain ratio; e how far the
    reading of the result lies from the target, in cents. */
struct Try
{
    double x, e;
};

/** Where a line through two tries reaches the target, or nothing when it is flat. */
std::optional<double> crossing (const Try& a, const Try& b)
{
    if (std::abs (b.e - a.e) < 1.0e-9)
        return {};

    return a.x - a.e * (b.x - a.x) / (b.e - a.e);
}

/** The next shift to try. Shifting by x moves the reading by about x, but not exactly: the
    detector's frames stay where they are while the kick gets shorter or longer, so a gliding
    kick reads a little differently at each length, sometimes by more than the shift itself. So
    the first correction steps against the miss, and later ones go through the last two tries,
    kept between the closest tries on either side of the target once there are such. */
double nextShift (const std::vector<Try>& tries)
{
    const auto& last = tries.back();

    if (tries.size() < 2)
        return last.x - last.e;

    auto next = crossing (tries[tries.size() - 2], last);

    const Try* below = nullptr;
    const Try* above = nullptr;

    for (const auto& t : tries)
    {
        if (t.e < 0.0 && (below == nullptr || t.e > below->e))
            below = &t;

        if (t.e > 0.0 && (above == nullptr || t.e < above->e))
            above = &t;
    }

    if (below == nullptr || above == nullptr)
    {
        // All on one side: follow the line, but never step further than twice the miss (the two
        // tries may be too close together to give a slope worth trusting).
        if (! next.has_value() || std::abs (*next - last.x) > 2.0 * std::abs (last.e) || (*next - last.x) * last.e > 0.0)
            return last.x - last.e;

        return *next;
    }

    const auto lo = std::min (below->x, above->x), hi = std::max (below->x, above->x);
    const auto inside = [&] (const std::optional<double>& v) { return v.has_value() && *v > lo && *v < hi; };

    if (! inside (next))
        next = crossing (*below, *above);

    return inside (next) ? *next : 0.5 * (lo + hi);
}
} // namespace

bool resampleKick (const LoadedSample& kick, double ratio, LoadedSample& resampled, juce::String& whyNot)
{
    const auto numChannels = kick.buffer.getNumChannels();
    const auto inLength = kick.buffer.getNumSamples();

    if (numChannels < 1 || inLength < 1 || ! (ratio > 0.0) || ! std::isfinite (ratio))
    {
        whyNot = "holds no audio to tune";
        return false;
    }

    const auto outLength = std::llround ((double) inLength / ratio);

    if (outLength > std::numeric_limits<int>::max())
    {
        whyNot = "too long to tune";
        return false;
    }

    resampled.buffer.setSize (numChannels, (int) juce::jmax (1LL, outLength));
    resampled.buffer.clear();
    resampled.sampleRate = kick.sampleRate;
    resampled.fileName = kick.fileName;

    // Only the ratio of the two rates matters; the kick keeps its rate. The precise clock keeps
    // an irrational ratio exact, which the pitch is all about. One thread per call: the caller
    // runs several kicks at once already.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, SOXR_HI_PREC_CLOCK);
    const auto runtime = soxr_runtime_spec (1);
    size_t written = 0;

    const auto error = soxr_oneshot (kick.sampleRate * ratio, kick.sampleRate, (unsigned) numChannels,
                                     kick.buffer.getArrayOfReadPointers(), (size_t) inLength, nullptr,
                                     const_cast<float**> (resampled.buffer.getArrayOfWritePointers()), (size_t) resampled.buffer.getNumSamples(),
                                     &written, &io, &quality, &runtime);

    if (error != nullptr)
    {
        whyNot = "the resampler failed: " + juce::String (error);
        return false;
    }

    if ((int) written < resampled.buffer.getNumSamples())
        resampled.buffer.setSize (numChannels, juce::jmax (1, (int) written), true);

    return true;
}

double centsFrom (double targetHz, double measuredHz)
{
    return 1200.0 * std::log2 (measuredHz / targetHz);
}

TuningResult tuneKick (const LoadedSample& original, double originalHz, double targetHz,
                       const TunedCandidate& makeAndMeasure, const std::function<void()>& keepLast,
                       juce::String& whyNot)
{
    const auto plain = 1200.0 * std::log2 (targetHz / originalHz);
    std::vector<Try> tries;
    TuningResult best;
    bool haveCandidate = false;
    auto x = 0.0;

    for (int pass = 1; pass <= maximumTuningPasses; ++pass)
    {
        const auto ratio = std::pow (2.0, (plain + x) / 1200.0);
        LoadedSample tuned;

        if (! resampleKick (original, ratio, tuned, whyNot))
            return best;

        const auto reading = makeAndMeasure (tuned);
        const auto cents = reading.valid ? centsFrom (targetHz, reading.hz) : std::numeric_limits<double>::infinity();

        // A candidate without a reading is kept only while nothing better exists.
        if (! haveCandidate || std::abs (cents) < std::abs (best.cents) || (! best.measured && reading.valid))
        {
            keepLast();
            haveCandidate = true;
            best = { reading.valid, reading.valid ? cents : 0.0, ratio, pass, reading };
        }

        best.passes = pass;

        // Further off than the window reaches, the reading is not of the pitch the ratio moved.
        if (! reading.valid || std::abs (cents) <= toleratedCents || std::abs (cents) > correctionWindowCents)
            break;

        tries.push_back ({ x, cents });
        x = juce::jlimit (-correctionWindowCents, correctionWindowCents, nextShift (tries));

        // At the edge of the window, or back where it has been: nothing new to learn.
        if (std::any_of (tries.begin(), tries.end(), [x] (const Try& t) { return std::abs (t.x - x) < 0.01; }))
            break;
    }

    return best;
}

namespace
{
/** "+0.4", "-18.4": cents to a tenth, never "-0.0". */
juce::String signedTenths (double cents)
{
    const auto tenths = std::round (cents * 10.0) / 10.0;
    return (tenths >= 0.0 ? "+" : "") + juce::String (tenths == 0.0 ? 0.0 : tenths, 1);
}

juce::String pitchWithCents (const PitchInfo& pitch)
{
    return pitch.valid ? pitchText (pitch) + " " + signedTenths (pitch.cents) : pitchText (pitch);
}
} // namespace

juce::String describeTuning (const PitchInfo& original, const juce::String& targetName, const TuningResult& result)
{
    return "tuned " + pitchWithCents (original) + " (" + juce::String (original.hz, 2) + " Hz) to " + targetName + ": x"
           + juce::String (result.ratio, 3) + "; reads " + pitchWithCents (result.reading);
}

juce::String tuningWarning (const juce::String& kickName, const juce::String& targetName, const PitchInfo& original,
                            const TuningResult& result)
{
    const auto start = "warning: " + kickName + " tuned to " + targetName;

    if (! result.measured)
        return start + " has no pitch analyse can read (it measures between 30 and 160 Hz)";

    if (std::abs (result.cents) <= toleratedCents)
        return {};

    const auto off = start + " reads " + signedTenths (result.cents) + " cents off: ";

    if (std::abs (result.cents) > correctionWindowCents)
        return off + "the detector reads another part of the kick, or another partial, so it keeps the plain ratio";

    return off + "its pitch glides (" + juce::String (original.glide, 1) + " semitones over the kick), so each length of it "
           + "reads a little differently, and the tuning moves at most " + juce::String ((int) correctionWindowCents)
           + " cents from the plain ratio";
}
