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
    bool measured = false; // the last written candidate had a pitch
    double cents = 0.0;    // its distance from the target, when measured
    double ratio = 1.0;    // the playback ratio it was made with
    int passes = 0;
    PitchInfo reading; // what the detector reads from it
};

/** A tuned kick judged as the user will see it: makes whatever is to be written from the tuned
    kick, keeps it as the candidate, and returns the pitch analyse would read from it. */
using TunedCandidate = std::function<PitchInfo (const LoadedSample& tuned)>;

/** Tunes `original`, whose pitch reads `originalHz`, to `targetHz`. The plain ratio, target over
    measured pitch, is the tuning: resampling moves every partial by exactly that ratio. It is
    tried first; further tries correct it from what the detector reads of the result (by the
    miss, then through the earlier tries), always from the original, so that the window shows
    the target, but never further than `correctionWindowCents` from the plain ratio: a gliding
    kick reads a little differently at each length, and a reading further off is the detector
    on another part of the kick or another partial. Stops at the first reading within
    `toleratedCents`, after `maximumTuningPasses`, on a reading too far off to correct from, or
    when nothing new is left to try. `keepLast` is called when the candidate just made is the
    closest so far, so the caller writes the best one. */
TuningResult tuneKick (const LoadedSample& original, double originalHz, double targetHz,
                       const TunedCandidate& makeAndMeasure, const std::function<void()>& keepLast,
                       juce::String& whyNot);

/** Tries tuneKick makes at most. */
constexpr int maximumTuningPasses = 6;

/** A miss users are warned about; tuneKick stops trying once a reading is within it. */
constexpr double toleratedCents = 3.0;

/** How far the corrections may move the ratio from the plain one, in cents. */
constexpr double correctionWindowCents = 50.0;

/** The kick's part of its line: "tuned ~B0 +18.4 (31.20 Hz) to F1: x1.399; reads F1 +0.4", its
    own pitch ("~" when it moves), the ratio applied and what the written kick reads. */
juce::String describeTuning (const PitchInfo& original, const juce::String& targetName, const TuningResult& result);

/** The stderr line for a tuned kick that does not read within toleratedCents of its target,
    naming it, its cents and why; nothing when it does. */
juce::String tuningWarning (const juce::String& kickName, const juce::String& targetName, const PitchInfo& original,
                            const TuningResult& result);
