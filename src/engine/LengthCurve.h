#pragma once

/** The LENGTH knob curve (version 3): knob 0..1 to a multiple of the kick's remaining length
    over which the fade runs, its inverse, and the envelope gain itself. */

/** The version of the curve below, stored in saved states. */
inline constexpr int currentLengthCurveVersion = 3;

/** Knob value at and above which the envelope is off. */
inline constexpr float lengthEnvelopeOffKnob = 0.9995f;

double lengthFactorForKnob (double knob) noexcept;
float knobForLengthFactor (double factor) noexcept;

/** Gain of the LENGTH envelope at `position` (kick samples, fractional) of a kick of
    `numSamples` samples at `rate`, for the given knob and its factor. */
float lengthEnvelopeGain (double position, int numSamples, double rate, float knob, double factor) noexcept;

/** lengthEnvelopeGain at `count` evenly spaced positions, `firstPosition` + i x `step`, into
    `gains`. The same curve within 1e-6 (its exponential is a polynomial rather than exp2), but
    written so that the compiler vectorises it: the voice calls this for every sample it plays.
    Returns true when every gain written is exactly 1 (the envelope is off, or all positions lie
    in the hold). */
bool lengthEnvelopeGains (double firstPosition, double step, int count, int numSamples, double rate,
                          float knob, double factor, float* gains) noexcept;
