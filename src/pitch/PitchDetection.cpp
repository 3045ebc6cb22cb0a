#include "pitch/PitchDetection.h"

#include "pitch/BatchedFramePitch.h"
#include "pitch/FrameMeasurement.h"

#include <algorithm>
#include <cmath>
#include <limits>

const std::array<const char*, 12> noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

//==============================================================================
ZeroPhaseBiquad ZeroPhaseBiquad::butterworthHighPass (double cutoffHz, double sampleRate) noexcept
{
    const auto k = std::tan (cutoffHz * juce::MathConstants<double>::pi / sampleRate);
    const auto norm = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * k + k * k);

    ZeroPhaseBiquad f;
    f.b0 = (float) norm;
    f.b1 = (float) (-2.0 * norm);
    f.b2 = (float) norm;
    f.a1 = (float) (2.0 * (k * k - 1.0) * norm);
    f.a2 = (float) ((1.0 - juce::MathConstants<double>::sqrt2 * k + k * k) * norm);
    return f;
}

ZeroPhaseBiquad ZeroPhaseBiquad::butterworthLowPass (double cutoffHz, double sampleRate) noexcept
{
    const auto s = 1.0 / std::tan (cutoffHz * juce::MathConstants<double>::pi / sampleRate);
    const auto norm = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * s + s * s);

    ZeroPhaseBiquad f;
    f.b0 = (float) norm;
    f.b1 = (float) (2.0 * norm);
    f.b2 = (float) norm;
    f.a1 = (float) (2.0 * (1.0 - s * s) * norm);
    f.a2 = (float) ((1.0 - juce::MathConstants<double>::sqrt2 * s + s * s) * norm);
    return f;
}

void ZeroPhaseBiquad::processZeroPhase (float* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return;

    // Forward, then backward in place: the same as running forward over the reversed signal and
    // reversing the result, without the two reversals. The state lives in locals, since the
    // samples could alias it as far as the compiler knows.
    auto a = *this;
    a.reset();

    for (int i = 0; i < numSamples; ++i)
        samples[i] = a.processSample (samples[i]);

    a.reset();

    for (int i = numSamples; --i >= 0;)
        samples[i] = a.processSample (samples[i]);

    s1 = a.s1;
    s2 = a.s2;
}

//==============================================================================
namespace
{
// Fills r[lag] = sum of d[i] * d[i + lag], summed upward in i, for lag = firstLag .. lastLag.
void correlatePlain (const double* d, int n, int firstLag, int lastLag, double* r) noexcept
{
    for (int lag = firstLag; lag <= lastLag; ++lag)
    {
        double sum = 0.0;

        for (int i = 0; i + lag < n; ++i)
            sum += d[i] * d[i + lag];

        r[lag] = sum;
    }
}

// Same sums in the same order per lag (so the same bits), eight independent lags per pass:
// the additions no longer wait on one another and each d[i] is loaded once.
void correlateBlocked (const double* d, int n, int firstLag, int lastLag, double* r) noexcept
{
    constexpr int block = 8;
    int lag = firstLag;

    for (; lag + block - 1 <= lastLag; lag += block)
    {
        double sums[block] = {};
        const int shared = n - (lag + block - 1); // i below this is in range for all eight lags
        const double* shifted = d + lag;

        for (int i = 0; i < shared; ++i)
        {
            const auto di = d[i];

            for (int k = 0; k < block; ++k)
                sums[k] += di * shifted[i + k];
        }

        for (int k = 0; k < block; ++k)
        {
            for (int i = juce::jmax (0, shared); i + lag + k < n; ++i)
                sums[k] += d[i] * d[i + lag + k];

            r[lag + k] = sums[k];
        }
    }

    if (lag <= lastLag)
        correlatePlain (d, n, lag, lastLag, r);
}

using Correlator = void (*) (const double*, int, int, int, double*) noexcept;

/** A frame with its mean removed, d, and the running energy of d, c (n + 1 values). Returns
        the mean; the frame carries no pitch when c[n] is not above 1e-12. */
double removeMean (const float* x, int n, std::vector<double>& d, std::vector<double>& c)
{
    const auto count = (size_t) n;
    double total = 0.0;

    for (size_t i = 0; i < count; ++i)
        total += (double) x[i];

    const auto mean = total / (double) n;
    d.resize (count);

    for (size_t i = 0; i < count; ++i)
        d[i] = (double) x[i] - mean;

    // c[k] = energy of d[0 .. k-1]
    c.assign (count + 1, 0.0);

    for (size_t k = 0; k < count; ++k)
        c[k + 1] = c[k] + d[k] * d[k];

    return mean;
}

/** Steps 5 to 9 of the frame measurement, from the correlations r (indexed by lag, valid
        from lags.firstLag to lags.lastLag) and the running energy c. */
FramePitch pitchFromCorrelation (const double* r, const std::vector<double>& c, int n, const pitch::LagRange& lags,
                                 double rate, std::vector<double>& nsdf)
{
    FramePitch result;
    const auto energy = c[(size_t) n];
    nsdf.assign ((size_t) lags.lastLag + 2, 0.0);

    for (int lag = lags.firstLag; lag <= lags.lastLag; ++lag)
    {
        const auto m = energy - c[(size_t) lag] + c[(size_t) (n - lag)];
        nsdf[(size_t) lag] = m > 1.0e-15 ? 2.0 * r[lag] / m : 0.0;
    }

    const auto at = [&nsdf] (int lag) { return nsdf[(size_t) lag]; };

    auto best = -std::numeric_limits<double>::infinity();

    for (int lag = lags.minLag; lag <= lags.maxLag; ++lag)
        best = juce::jmax (best, at (lag));

    if (! (best > 0.0))
        return result;

    // The first local maximum close to the best one: picks the period, not a multiple of it.
    int peakLag = -1;

    for (int lag = lags.minLag; lag <= lags.maxLag; ++lag)
    {
        if (at (lag) >= at (lag - 1) && at (lag) >= at (lag + 1) && at (lag) >= 0.85 * best)
        {
            peakLag = lag;
            break;
        }
    }

    if (peakLag < 0)
        return result;

    return pitch::refinePeak (at (peakLag - 1), at (peakLag), at (peakLag + 1), peakLag, rate);
}

FramePitch measureWith (Correlator correlate, const float* x, int n, double rate, double minHz, double maxHz)
{
    if (! pitch::framePitchArgumentsValid (x, n, rate, minHz, maxHz))
        return {};

    std::vector<double> d, c;
    removeMean (x, n, d, c);

    if (! (c[(size_t) n] > 1.0e-12))
        return {};

    const auto lags = pitch::lagRangeFor (n, rate, minHz, maxHz);

    if (! lags.isUsable())
        return {};

    std::vector<double> r ((size_t) lags.lastLag + 2, 0.0);
    correlate (d.data(), n, lags.firstLag, lags.lastLag, r.data());

    std::vector<double> nsdf;
    return pitchFromCorrelation (r.data(), c, n, lags, rate, nsdf);
}

constexpr double lowestHz = PitchRange::lowestHz;
constexpr double highestHz = PitchRange::highestHz;
constexpr double analysisRate = 11025.0; // the body lies below 200 Hz, so ~11 kHz is plenty
constexpr double frameMs = 80.0;         // two periods of the lowest note
constexpr double hopMs = 8.0;
constexpr double gateRatio = 0.01; // 40 dB below the peak
constexpr float minClarity = 0.45f;
constexpr double loudEnergyShare = 0.8;
constexpr float approxSemitones = 0.33f;

double semitonesBetween (double lower, double upper) noexcept
{
    return 12.0 * std::log2 (upper / lower);
}
} // namespace

FramePitch measureFramePitch (const float* samples, int numSamples, double rate, double minHz, double maxHz)
{
    return measureWith (correlatePlain, samples, numSamples, rate, minHz, maxHz);
}

FramePitch measureFramePitchFast (const float* samples, int numSamples, double rate, double minHz, double maxHz)
{
    return measureWith (correlateBlocked, samples, numSamples, rate, minHz, maxHz);
}

//==============================================================================
PitchInfo pitchFromFrames (const std::vector<PitchFrame>& frames)
{
    const auto n = frames.size();

    if (n < 2)
        return {};

    // Glide: the pitch range over the loudest frames that hold 80 % of the energy.
    auto byLoudness = frames;
    std::stable_sort (byLoudness.begin(), byLoudness.end(),
                      [] (const PitchFrame& a, const PitchFrame& b) { return a.rms > b.rms; });

    double totalEnergy = 0.0;

    for (const auto& f : frames)
        totalEnergy += f.rms * f.rms;

    auto lowest = byLoudness.front().hz;
    auto highest = lowest;
    double energy = 0.0;

    for (const auto& f : byLoudness)
    {
        lowest = juce::jmin (lowest, f.hz);
        highest = juce::jmax (highest, f.hz);
        energy += f.rms * f.rms;

        if (energy >= loudEnergyShare * totalEnergy)
            break;
    }

    const auto glide = lowest > 0.0 ? semitonesBetween (lowest, highest) : 0.0;

    // Steadiest stretch: the five-frame window whose ends differ least per millisecond.
    std::vector<double> stretch;

    if (n > 5)
    {
        auto bestWindow = n - 5;
        auto bestSlope = 1.0e9;

        for (auto w = n - 5;; --w)
        {
            const auto& first = frames[w];
            const auto& last = frames[w + 4];
            const auto slope = std::abs (semitonesBetween (first.hz, last.hz))
                               / juce::jmax (last.timeMs - first.timeMs, 1.0);

            if (slope < bestSlope)
            {
                bestSlope = slope;
                bestWindow = w;
            }

            if (w == 0)
                break;
        }

        for (size_t i = bestWindow; i < bestWindow + 5; ++i)
            stretch.push_back (frames[i].hz);
    }
    else
    {
        for (const auto& f : frames)
            stretch.push_back (f.hz);
    }

    std::sort (stretch.begin(), stretch.end());
    const auto centre = stretch[stretch.size() / 2];
    const auto spread = stretch.front() > 0.0 ? semitonesBetween (stretch.front(), stretch.back()) : 0.0;

    if (! (centre > 0.0))
        return {};

    const auto midi = 12.0 * std::log2 (centre / 440.0) + 69.0;

    if (! (midi >= 0.0 && midi <= 127.0))
        return {};

    const auto rounded = std::round (midi); // halves away from zero

    PitchInfo info;
    info.valid = true;
    info.hz = centre;
    info.note = juce::jlimit (0, 127, (int) rounded);
    info.cents = (float) ((midi - rounded) * 100.0);
    info.glide = (float) glide;
    info.settled = (float) spread;
    info.approx = info.settled > approxSemitones;
    return info;
}

namespace
{
/** What every frame is measured from: the filtered, decimated signal from the peak on. */
struct Analysis
{
    std::vector<float> signal;
    double rate = 0.0;
    int frameLength = 0, hop = 0;
    double gate = 0.0;
};

/** Steps 2 to 4 of detectPitch, step by step as written: the mono mix, its peak, and the
        filters. The reference path uses this form. */
bool filterPlainly (const juce::AudioBuffer<float>& buffer, double sampleRate, std::vector<float>& mono, size_t& peakIndex)
{
    const auto numChannels = buffer.getNumChannels();
    const auto length = (size_t) buffer.getNumSamples();
    mono.assign (length, 0.0f);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);

        for (size_t i = 0; i < length; ++i)
            mono[i] += data[i];
    }

    const auto channelScale = 1.0f / (float) numChannels;
    float peak = 0.0f;
    peakIndex = 0;

    for (size_t i = 0; i < length; ++i)
    {
        mono[i] *= channelScale;

        if (std::abs (mono[i]) > peak)
        {
            peak = std::abs (mono[i]);
            peakIndex = i;
        }
    }

    if ((double) peak < 0.000001)
        return false;

    ZeroPhaseBiquad::butterworthHighPass (lowestHz, sampleRate).processZeroPhase (mono.data(), (int) length);
    auto lowPass = ZeroPhaseBiquad::butterworthLowPass (200.0, sampleRate);
    lowPass.processZeroPhase (mono.data(), (int) length);
    lowPass.processZeroPhase (mono.data(), (int) length);
    return true;
}

/** The same, bit for bit, with the mono mix, the peak search and the high-pass's forward
        pass in one loop: the filter's chain of operations sets the pace there, and the rest
        fits in beside it. */
bool filterQuickly (const juce::AudioBuffer<float>& buffer, double sampleRate, std::vector<float>& mono, size_t& peakIndex)
{
    const auto numChannels = buffer.getNumChannels();
    const auto length = (size_t) buffer.getNumSamples();
    mono.assign (length, 0.0f);

    for (int ch = 0; ch + 1 < numChannels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);

        for (size_t i = 0; i < length; ++i)
            mono[i] += data[i];
    }

    const auto channelScale = 1.0f / (float) numChannels;
    const auto* lastChannel = buffer.getReadPointer (numChannels - 1);
    auto highPass = ZeroPhaseBiquad::butterworthHighPass (lowestHz, sampleRate);
    float peak = 0.0f;
    peakIndex = 0;

    for (size_t i = 0; i < length; ++i)
    {
        const auto m = (mono[i] + lastChannel[i]) * channelScale;

        if (std::abs (m) > peak)
        {
            peak = std::abs (m);
            peakIndex = i;
        }

        mono[i] = highPass.processSample (m);
    }

    if ((double) peak < 0.000001)
        return false;

    highPass.reset();

    for (auto i = length; i-- > 0;)
        mono[i] = highPass.processSample (mono[i]);

    auto lowPass = ZeroPhaseBiquad::butterworthLowPass (200.0, sampleRate);
    lowPass.processZeroPhase (mono.data(), (int) length);
    lowPass.processZeroPhase (mono.data(), (int) length);
    return true;
}

/** Steps 1 to 7 of detectPitch; false when the kick fails one of their requirements. */
bool prepareAnalysis (const juce::AudioBuffer<float>& buffer, double sampleRate, Analysis& analysis, bool plainly)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples < 64 || numChannels < 1 || ! (sampleRate >= 8000.0))
        return false;

    const auto length = (size_t) numSamples;

    // Mono mix, its peak, and only the body's band: 30 Hz high-pass once, 200 Hz low-pass
    // twice, all zero-phase.
    std::vector<float> mono;
    size_t peakIndex = 0;

    if (! (plainly ? filterPlainly (buffer, sampleRate, mono, peakIndex) : filterQuickly (buffer, sampleRate, mono, peakIndex)))
        return false;

    // Decimate from the loudest sample on: nothing before the peak is analysed.
    const auto factor = juce::jmax (1, (int) std::round (sampleRate / analysisRate));
    analysis.rate = sampleRate / factor;

    auto& analysed = analysis.signal;
    analysed.clear();
    analysed.reserve ((length - peakIndex) / (size_t) factor + 1);

    for (auto i = peakIndex; i < length; i += (size_t) factor)
        analysed.push_back (mono[i]);

    if (analysed.size() < 64)
        return false;

    float analysedPeak = 0.0f;

    for (const auto v : analysed)
        analysedPeak = juce::jmax (analysedPeak, std::abs (v));

    if ((double) analysedPeak < 0.0000001)
        return false;

    analysis.frameLength = juce::jmax (32, (int) std::round (analysis.rate * frameMs / 1000.0));
    analysis.hop = juce::jmax (1, (int) std::round (analysis.rate * hopMs / 1000.0));
    analysis.gate = gateRatio * (double) analysedPeak;
    return true;
}

/** A frame's RMS, summed in order in double precision. */
double frameRms (const float* frame, int frameLength) noexcept
{
    double sumOfSquares = 0.0;

    for (int i = 0; i < frameLength; ++i)
        sumOfSquares += (double) frame[i] * (double) frame[i];

    return std::sqrt (sumOfSquares / (double) frameLength);
}
} // namespace

PitchInfo detectPitch (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    Analysis analysis;

    if (! prepareAnalysis (buffer, sampleRate, analysis, false))
        return {};

    const auto& analysed = analysis.signal;
    std::vector<double> allLevels, allMeans;
    pitch::allFrameLevels (analysed, analysis.frameLength, analysis.hop, allLevels, allMeans);
    std::vector<int> starts;
    std::vector<double> levels, means;

    for (size_t f = 0; f < allLevels.size(); ++f)
    {
        if (allLevels[f] >= analysis.gate)
        {
            starts.push_back ((int) f * analysis.hop);
            levels.push_back (allLevels[f]);
            means.push_back (allMeans[f]);
        }
    }

    const auto measured = pitch::measureFrames (analysed, starts, means, analysis.frameLength, analysis.hop, analysis.rate, lowestHz, highestHz);
    std::vector<PitchFrame> frames;

    for (size_t f = 0; f < starts.size(); ++f)
        if (measured[f].frequency > 0.0 && measured[f].clarity >= minClarity)
            frames.push_back ({ (double) starts[f] / analysis.rate * 1000.0, measured[f].frequency, levels[f] });

    return pitchFromFrames (frames);
}

PitchInfo detectPitchReference (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    Analysis analysis;

    if (! prepareAnalysis (buffer, sampleRate, analysis, true))
        return {};

    const auto& analysed = analysis.signal;
    const auto analysedLength = (int) analysed.size();
    std::vector<PitchFrame> frames;

    for (int start = 0; start + analysis.frameLength <= analysedLength; start += analysis.hop)
    {
        const auto* frame = analysed.data() + start;
        const auto rms = frameRms (frame, analysis.frameLength);

        if (rms < analysis.gate)
            continue;

        const auto measured = measureFramePitch (frame, analysis.frameLength, analysis.rate, lowestHz, highestHz);

        if (measured.frequency > 0.0 && measured.clarity >= minClarity)
            frames.push_back ({ (double) start / analysis.rate * 1000.0, measured.frequency, rms });
    }

    return pitchFromFrames (frames);
}

juce::String pitchText (const PitchInfo& info)
{
    if (! info.valid)
        return "--";

    const auto n = juce::jlimit (0, 127, info.note);
    return juce::String (info.approx ? "~" : "") + noteNames[(size_t) (n % 12)] + juce::String (n / 12 - 1);
}
