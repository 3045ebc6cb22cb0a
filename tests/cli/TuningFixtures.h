#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/* Kicks whose pitch curve is known, and a pitch reader that shares nothing with DUVO's own, to
   judge tuning by. */
namespace TuningFixtures
{

/** A kick body whose pitch falls from `startHz` onto a line that keeps sinking `driftSemitones`
    a second from `endHz`, as an 808 does: hz (t) = endHz 2^(-drift t / 12) + (startHz - endHz)
    e^(-t / sweepMs). Level holds for 20 ms, then decays with `decayMs`; a 10 ms fade ends it. */
struct Glide
{
    double endHz, startHz, sweepMs, driftSemitones, decayMs;
    int lengthMs;
};

inline juce::AudioBuffer<float> glideKick (const Glide& g, double rate, int channels = 1)
{
    const auto numSamples = (int) std::lround (rate * g.lengthMs / 1000.0);
    const auto fadeSamples = (int) (0.010 * rate);
    juce::AudioBuffer<float> kick (channels, numSamples);
    double phase = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / rate;
        const auto hz = g.endHz * std::pow (2.0, -g.driftSemitones * t / 12.0) + (g.startHz - g.endHz) * std::exp (-t * 1000.0 / g.sweepMs);
        phase += juce::MathConstants<double>::twoPi * hz / rate;
        const auto level = t < 0.020 ? 1.0 : std::exp (-(t - 0.020) * 1000.0 / g.decayMs);
        const auto fade = juce::jmin (1.0, (numSamples - 1 - i) / (double) fadeSamples);
        const auto sample = (float) (0.8 * std::tanh (1.5 * std::sin (phase)) * level * fade);

        for (int c = 0; c < channels; ++c)
            kick.setSample (c, i, sample);
    }

    return kick;
}

/** Kicks that glide hard: settling slowly from far above, or never settling at all (the last
    ones read "~": their steadiest stretch still moves more than a third of a semitone). */
inline const Glide testGlides[] = {
    { 41.0, 300.0, 80.0, 0.0, 400.0, 900 },
    { 55.0, 400.0, 120.0, 0.0, 600.0, 1200 },
    { 34.0, 150.0, 150.0, 0.0, 700.0, 1500 },
    { 62.0, 250.0, 60.0, 0.0, 250.0, 600 },
    { 45.0, 200.0, 30.0, 2.0, 500.0, 1200 },
    { 50.0, 200.0, 40.0, 8.0, 400.0, 900 },
    { 50.0, 200.0, 15.0, 16.0, 400.0, 900 },
    { 60.0, 300.0, 40.0, 18.0, 350.0, 800 },
    { 40.0, 180.0, 25.0, 14.0, 500.0, 1000 },
};

/** The frequency of the strongest partial between 15 and 400 Hz over the whole kick (channels
    summed): the magnitude of its Fourier transform, scanned in 1 Hz steps; every peak of the
    scan within 1 dB of the highest narrowed down (a glide's spectrum is broad, with ripples of
    nearly the same height), the highest kept, and its last three points fitted with a parabola
    in dB. */
inline double strongestPartialHz (const juce::AudioBuffer<float>& kick, double rate)
{
    std::vector<double> mono ((size_t) kick.getNumSamples(), 0.0);

    for (int c = 0; c < kick.getNumChannels(); ++c)
        for (int i = 0; i < kick.getNumSamples(); ++i)
            mono[(size_t) i] += kick.getSample (c, i);

    const auto magnitudeAt = [&] (double hz) {
        const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
        std::complex<double> turn (1.0, 0.0), sum (0.0, 0.0);

        for (size_t i = 0; i < mono.size(); ++i)
        {
            sum += mono[i] * turn;
            turn *= step;

            if ((i & 1023) == 1023) // keep the rotation on the unit circle
                turn /= std::abs (turn);
        }

        return 20.0 * std::log10 (std::abs (sum) + 1.0e-30);
    };

    std::vector<double> scan;

    for (auto hz = 15.0; hz <= 400.0; hz += 1.0)
        scan.push_back (magnitudeAt (hz));

    const auto highest = *std::max_element (scan.begin(), scan.end());
    auto best = 0.0, bestDb = -1.0e30;

    for (size_t i = 1; i + 1 < scan.size(); ++i)
    {
        if (scan[i] < highest - 1.0 || scan[i] < scan[i - 1] || scan[i] < scan[i + 1])
            continue;

        auto peak = 15.0 + (double) i, peakDb = scan[i];

        for (auto spacing = 0.2; spacing > 0.0005; spacing /= 5.0)
        {
            const auto centre = peak;

            for (int k = -5; k <= 5; ++k)
                if (const auto db = magnitudeAt (centre + k * spacing); db > peakDb)
                    peak = centre + k * spacing, peakDb = db;
        }

        if (peakDb > bestDb)
            best = peak, bestDb = peakDb;
    }

    const auto spacing = 0.0008;
    const auto below = magnitudeAt (best - spacing), above = magnitudeAt (best + spacing);
    const auto curve = below - 2.0 * bestDb + above;
    return curve < 0.0 ? best + 0.5 * spacing * (below - above) / curve : best;
}

} // namespace TuningFixtures
