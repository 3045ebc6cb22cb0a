#include "engine/LengthCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double factorAtZero = 0.136;
constexpr double exponentialBase = 44.11764705882353; // 6 / 0.136: 0.136 at 0 rises to 6 at the knee
constexpr double knee = 0.92;
constexpr double factorAtKnee = 6.0;
const double kneeWidth = 1.0 - knee; // 0.07999999999999996, kept as double arithmetic gives it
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
    const auto hold = std::min (n * 0.25, rate * 0.018); // 18 ms, or a quarter of a short kick

    if (position <= hold)
        return 1.0f;

    const auto span = std::max (std::max (n - hold, 1.0) * factor, rate * 0.005); // never under 5 ms
    const auto t = (position - hold) / span;

    if (t >= 1.0)
        return 0.0f;
    if (t <= 0.0)
        return 1.0f;

    // A smoothstep in decibels from 0 to -48 dB, offset and rescaled to run exactly from 1 to 0.
    const auto s = t * t * (3.0 - 2.0 * t);
    const auto gain = (std::exp2 (-7.97262742772967 * s) - 0.003981071705534972) * 1.0039969839853866;
    return (float) std::max (gain, 0.0);
}
