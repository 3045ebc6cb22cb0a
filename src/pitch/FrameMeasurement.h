#pragma once

#include "pitch/PitchDetection.h"

#include <cmath>

/** The parts of one frame's measurement that the plain form (measureFramePitch) and the batched
    form (BatchedFramePitch.h) share, so that both search the same lags and refine the peak the
    same way. */
namespace pitch
{
/** The lags a frame of `n` samples is searched over, as measureFramePitch sets them. */
struct LagRange
{
    int minLag = 0, maxLag = 0;    // where the peak may lie
    int firstLag = 0, lastLag = 0; // what is correlated: one more on each side

    bool isUsable() const noexcept { return minLag + 1 < maxLag; }
};

inline LagRange lagRangeFor (int n, double rate, double minHz, double maxHz) noexcept
{
    LagRange lags;
    // Clamped in double first so a huge rate cannot overflow the conversion.
    lags.minLag = juce::jmax (2, (int) std::floor (juce::jmin ((double) n, rate / maxHz)));
    lags.maxLag = (int) juce::jmin ((double) (n / 2), std::ceil (rate / minHz));
    lags.firstLag = lags.minLag - 1;
    lags.lastLag = juce::jmin (lags.maxLag + 1, n - 2);
    return lags;
}

inline bool framePitchArgumentsValid (const float* x, int n, double rate, double minHz, double maxHz) noexcept
{
    return x != nullptr && n > 7 && rate > 0.0 && minHz > 0.0 && maxHz > 0.0;
}

/** Steps 8 and 9 of the frame measurement: the parabola through the peak and its neighbours. */
inline FramePitch refinePeak (double p, double q, double u, int peakLag, double rate) noexcept
{
    FramePitch result;
    const auto g = p - 2.0 * q + u;
    const auto shift = std::abs (g) < 1.0e-12 ? 0.0 : juce::jlimit (-1.0, 1.0, 0.5 * (p - u) / g);
    const auto period = (double) peakLag + shift;

    if (! (period > 0.0))
        return result;

    result.frequency = rate / period;
    result.clarity = (float) juce::jlimit (0.0, 1.0, q);
    return result;
}
} // namespace pitch
