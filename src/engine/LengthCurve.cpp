#include "engine/LengthCurve.h"

#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double factorAtZero = 0.136;
constexpr double exponentialBase = 44.11764705882353; // 6 / 0.136: 0.136 at 0 rises to 6 at the knee
constexpr double knee = 0.92;
constexpr double factorAtKnee = 6.0;
const double kneeWidth = 1.0 - knee; // 0.07999999999999996, kept as double arithmetic gives it

// The fade: a smoothstep in decibels from 0 to -48 dB, offset and rescaled to run exactly from 1 to 0.
constexpr double fadeOctaves = 7.97262742772967;   // 48 dB in octaves of amplitude
constexpr double fadeFloor = 0.003981071705534972; // -48 dB
constexpr double fadeRescale = 1.0039969839853866; // 1 / (1 - fadeFloor)

double holdSamples (double n, double rate) noexcept { return std::min (n * 0.25, rate * 0.018); } // 18 ms, or a quarter of a short kick

double fadeSpan (double n, double hold, double rate, double factor) noexcept
{
    return std::max (std::max (n - hold, 1.0) * factor, rate * 0.005); // never under 5 ms
}

/** 2^y for y in [-1, 0]: a Chebyshev fit within 1.4e-9, below single precision's resolution. */
inline float exp2UnitInterval (float y) noexcept
{
    return (((((0.00010932892393299026f * y + 0.0012755401353185156f) * y + 0.0095798599727689088f) * y
              + 0.055490932114902949f)
                 * y
             + 0.24022433120843854f)
                * y
            + 0.69314704520968265f)
               * y
           + 0.99999999862013628f;
}
} // namespace

double lengthFactorForKnob (double knob) noexcept
{
    const auto x = std::clamp (knob, 0.0, 1.0);

    if (x <= knee)
        return factorAtZero * std::pow (exponentialBase, x / knee);

    return factorAtKnee / std::max (1.0 - (x - knee) / kneeWidth, 1e-4);
}

float knobForLengthFactor (double factor) noexcept
{
    if (factor <= 0.0)
        return 0.0f;

    if (factor <= factorAtKnee)
        return (float) std::clamp (std::log (factor / factorAtZero) * knee / std::log (exponentialBase), 0.0, knee);

    // The upper clamp keeps converted values below the knob position that switches the envelope off.
    return (float) std::clamp ((1.0 - factorAtKnee / factor) * kneeWidth + knee, knee, (double) 0.9994f);
}

float lengthEnvelopeGain (double position, int numSamples, double rate, float knob, double factor) noexcept
{
    if (knob >= lengthEnvelopeOffKnob || numSamples <= 0)
        return 1.0f;

    const auto n = (double) numSamples;
    const auto hold = holdSamples (n, rate);

    if (position <= hold)
        return 1.0f;

    const auto t = (position - hold) / fadeSpan (n, hold, rate, factor);

    if (t >= 1.0)
        return 0.0f;
    if (t <= 0.0)
        return 1.0f;

    const auto s = t * t * (3.0 - 2.0 * t);
    const auto gain = (std::exp2 (-fadeOctaves * s) - fadeFloor) * fadeRescale;
    return (float) std::max (gain, 0.0);
}

DUVO_WIDE_VECTORS bool lengthEnvelopeGains (double firstPosition, double step, int count, int numSamples, double rate,
                                            float knob, double factor, float* gains) noexcept
{
    if (knob >= lengthEnvelopeOffKnob || numSamples <= 0)
    {
        std::fill (gains, gains + std::max (count, 0), 1.0f);
        return true;
    }

    const auto n = (double) numSamples;
    const auto hold = holdSamples (n, rate);
    const auto inverseSpan = 1.0 / fadeSpan (n, hold, rate, factor);
    const auto octavesOver8 = (float) (-fadeOctaves / 8.0);

    // t runs linearly; single precision is enough for it across one call (its error stays
    // below 1e-7), and keeps the loop in one lane width so that it vectorises. Branch-free:
    // 2^x for x in [-7.98, 0] is (2^(x/8))^8.
    const auto tFirst = (float) ((firstPosition - hold) * inverseSpan);
    const auto tStep = (float) (step * inverseSpan);

    for (int i = 0; i < count; ++i)
    {
        const auto tRaw = tFirst + (float) i * tStep;
        const auto t = std::min (std::max (tRaw, 0.0f), 1.0f);
        const auto s = t * t * (3.0f - 2.0f * t);
        auto e = exp2UnitInterval (octavesOver8 * s);
        e *= e;
        e *= e;
        e *= e;
        const auto gain = std::max ((e - (float) fadeFloor) * (float) fadeRescale, 0.0f);
        gains[i] = tRaw <= 0.0f ? 1.0f : (tRaw >= 1.0f ? 0.0f : gain); // the hold, the fade, then silence
    }

    // t only grows, so the last one tells whether all of them lie in the hold.
    return count <= 0 || tFirst + (float) (count - 1) * tStep <= 0.0f;
}
