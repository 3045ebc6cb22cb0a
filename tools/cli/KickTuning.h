#pragma once

#include "engine/LoadedSample.h"
#include "pitch/PitchDetection.h"

#include <functional>

/* Tuning a kick: resampling it as a sampler playing it at another note would, so its pitch lands
   on a target. */

/** `kick` played `ratio` times faster (above 1: higher and shorter), at the kick's own rate:
    round (length / ratio) samples, every channel kept. libsoxr at its very-high quality.
    False, with the reason in `whyNot`, when it cannot be done. */
bool resampleKick (const LoadedSample& kick, double ratio, LoadedSample& resampled, juce::String& whyNot);

/** Cents from `targetHz` up to `measuredHz` (negative when below). */
double centsFrom (double targetHz, double measuredHz);

/** How close the tuning gets, and in how many tries. */
struct TuningResult
{
    bool measured = false;   // the last written candidate had a pitch
    double cents = 0.0;      // its distance from the target, when measured
    double ratio = 1.0;      // the playback ratio it was made with
    int passes = 0;
};

/** A tuned kick judged as the user will see it: makes whatever is to be written from the tuned
    kick, keeps it as the candidate, and returns the pitch analyse would read from it. */
using TunedCandidate = std::function<PitchInfo (const LoadedSample& tuned)>;

/** Finds the playback ratio that puts the kick's pitch, as measured on what is finally written,
    on `targetHz`. The first try is target / measured pitch of the original; each further try
    corrects the ratio from what the earlier ones read (by the miss, then between the closest
    tries on either side of the target), and always resamples the original, never a resampled
    kick. Stops within `goodEnoughCents`, after `maximumTuningPasses`, or when a reading is too
    far off to correct from. `keepLast` is called when the candidate just made is the closest so
    far, so the caller writes the best one. */
TuningResult tuneKick (const LoadedSample& original, double originalHz, double targetHz,
                       const TunedCandidate& makeAndMeasure, const std::function<void()>& keepLast,
                       juce::String& whyNot);

/** Tries tuneKick makes at most, and the miss at which it stops trying. */
constexpr int maximumTuningPasses = 6;
constexpr double goodEnoughCents = 0.5;

/** A miss users are warned about. */
constexpr double toleratedCents = 3.0;
