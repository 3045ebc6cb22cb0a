#include "pitch/BatchedFramePitch.h"

#include "pitch/FrameMeasurement.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
#endif

namespace
{
constexpr size_t framesSideBySide = 8;

/** The samples of up to eight frames less their means and the running energies of those,
        bit for bit as removeMean makes them, side by side in the same way. */
void frameEnergies (const float* const* frames, size_t count, int n, const double* means,
                    std::vector<double>* runningEnergies, std::vector<double>* deviations)
{
    constexpr auto m = framesSideBySide;
    const float* x[m];
    double mean[m] {}, energy[m] {};
    double* c[m];
    double* d[m];

    for (size_t k = 0; k < count; ++k)
    {
        runningEnergies[k].resize ((size_t) n + 1); // every entry is written below
        runningEnergies[k][0] = 0.0;
        deviations[k].resize ((size_t) n);
    }

    for (size_t k = 0; k < m; ++k)
    {
        // Absent frames repeat the first: they write the very same values into its arrays.
        const auto source = k < count ? k : 0;
        x[k] = frames[source];
        mean[k] = means[source];
        c[k] = runningEnergies[source].data();
        d[k] = deviations[source].data();
    }

    for (int i = 0; i < n; ++i)
    {
        for (size_t k = 0; k < m; ++k)
        {
            const auto deviation = (double) x[k][i] - mean[k];
            energy[k] += deviation * deviation;
            c[k][i + 1] = energy[k];
            d[k][i] = deviation;
        }
    }
}

/** Picks a frame's pitch exactly as pitchFromCorrelation (PitchDetection.cpp) does from the
        plain form's correlations, given estimates of those correlations and a bound on how far
        any of them may be off.

        Each decision of the plain form (which value is the largest, which lag is the first peak
        close enough to it, the three values the parabola goes through) is taken from the
        estimates only where the bound leaves no doubt about it. Where it does, and always for the
        parabola, the plain form's own sums are worked out for the lags involved, in the plain
        form's order. The result is therefore the plain form's, bit for bit, at the cost of a
        handful of exact sums per frame. */
class CertifiedPeak
{
public:
    CertifiedPeak (const pitch::LagRange& lagRange, int frameLength)
        : lags (lagRange), n (frameLength)
    {
        const auto size = (size_t) lags.lastLag + 2;
        estimate.assign (size, 0.0);
        slack.assign (size, 0.0);
        exact.assign (size, 0.0);
        known.assign (size, 0);
    }

    /** The first half: the estimates, and the lags whose plain sums will surely be wanted
            (see neededLags). `estimates` holds the correlations from lags.firstLag on;
            `errorBound` bounds their distance from the plain form's sums. The frame, the running
            energy and the estimates must stay in place until finish. */
    void begin (const std::vector<double>& deviations, const std::vector<double>& runningEnergy,
                const double* estimates, double errorBound)
    {
        c = &runningEnergy;
        d = deviations.data();

        const auto energy = runningEnergy[(size_t) n];

        // The estimates multiply by the reciprocal of the denominator; the slack's last term
        // covers that rounding. Written without branches, so that it vectorises.
        const auto* fromLag = estimates - lags.firstLag;
        const auto* energies = runningEnergy.data();
        auto* est = estimate.data();
        auto* sl = slack.data();
        const auto widen = errorBound * (1.0 + 1.0e-6);

        for (int lag = lags.firstLag; lag <= lags.lastLag; ++lag)
        {
            const auto m = energy - energies[lag] + energies[n - lag];
            const auto usable = m > 1.0e-15;
            const auto reciprocal = 2.0 / m;
            est[lag] = usable ? fromLag[lag] * reciprocal : 0.0;
            sl[lag] = usable ? widen * reciprocal + 1.0e-15 : 0.0;
        }

        // A value whose denominator is too small is 0 in the plain form: known exactly (the
        // slack of every other one is at least 1e-15).
        for (int l = lags.firstLag; l <= lags.lastLag; ++l)
        {
            known[(size_t) l] = sl[l] == 0.0 ? 1 : 0;
            exact[(size_t) l] = 0.0;
        }

        // The largest value lies among the lags whose range reaches the highest lower end.
        // Four partial maxima each, so that the comparisons do not wait on one another.
        constexpr int ways = 4;
        double lows[ways], bests[ways];
        std::fill (lows, lows + ways, -std::numeric_limits<double>::infinity());
        std::fill (bests, bests + ways, -std::numeric_limits<double>::infinity());
        int at = lags.minLag;

        for (; at + ways - 1 <= lags.maxLag; at += ways)
        {
            for (int w = 0; w < ways; ++w)
            {
                const auto e = est[at + w];
                lows[w] = std::max (lows[w], e - sl[at + w]);
                bests[w] = std::max (bests[w], e);
            }
        }

        for (; at <= lags.maxLag; ++at)
        {
            lows[0] = std::max (lows[0], est[at] - sl[at]);
            bests[0] = std::max (bests[0], est[at]);
        }

        const auto highestLow = *std::max_element (lows, lows + ways);
        const auto bestEstimate = *std::max_element (bests, bests + ways);

        candidates.clear();

        for (int lag = lags.minLag; lag <= lags.maxLag; ++lag)
            if (estimate[(size_t) lag] + slack[(size_t) lag] >= highestLow)
                candidates.push_back (lag);

        // Where the estimates put the peak: its neighbourhood is summed with the candidates.
        needed = candidates;

        for (int lag = lags.minLag; lag <= lags.maxLag; ++lag)
        {
            const auto e = [this] (int l) { return estimate[(size_t) l]; };

            if (e (lag) >= e (lag - 1) && e (lag) >= e (lag + 1) && e (lag) >= 0.85 * bestEstimate)
            {
                needed.insert (needed.end(), { lag - 1, lag, lag + 1 });
                break;
            }
        }

        std::sort (needed.begin(), needed.end());
        needed.erase (std::unique (needed.begin(), needed.end()), needed.end());
        needed.erase (std::remove_if (needed.begin(), needed.end(), [this] (int lag) { return known[(size_t) lag] != 0; }),
                      needed.end());
    }

    /** The plain sums for the lags each frame's begin asked for, eight sums side by side
            (from any of the frames): each is added up in the plain form's order, while their
            chains of additions run together. */
    static void sumNeeded (CertifiedPeak* const* peaks, size_t numPeaks)
    {
        struct Wanted
        {
            CertifiedPeak* peak;
            int lag;
        };

        std::array<Wanted, 64> all {};
        size_t numWanted = 0;

        for (size_t p = 0; p < numPeaks; ++p)
            for (const auto lag : peaks[p]->needed)
                if (numWanted < all.size())
                    all[numWanted++] = { peaks[p], lag };

        // Largest lags first within each run of eight, so the shared stretch is the longest.
        std::sort (all.begin(), all.begin() + (std::ptrdiff_t) numWanted,
                   [] (const Wanted& a, const Wanted& b) { return a.lag > b.lag; });

        constexpr size_t side = 8;

        for (size_t first = 0; first < numWanted; first += side)
        {
            const auto count = std::min (side, numWanted - first);
            const double* a[side];
            int lag[side];
            double sum[side] {};

            // A short run repeats its last entry; the repeats' sums are not kept.
            for (size_t k = 0; k < side; ++k)
            {
                const auto& w = all[first + std::min (k, count - 1)];
                a[k] = w.peak->d;
                lag[k] = w.lag;
            }

            const auto n = all[first].peak->n;
            const auto shared = n - lag[0]; // the largest lag has the fewest terms

            for (int i = 0; i < shared; ++i)
                for (size_t k = 0; k < side; ++k)
                    sum[k] += a[k][i] * a[k][i + lag[k]];

            for (size_t k = 1; k < count; ++k)
                for (int i = shared; i + lag[k] < n; ++i)
                    sum[k] += a[k][i] * a[k][i + lag[k]];

            for (size_t k = 0; k < count; ++k)
            {
                auto& peak = *all[first + k].peak;
                const auto l = (size_t) lag[k];
                peak.exact[l] = 2.0 * sum[k] / peak.denominator (lag[k]);
                peak.known[l] = 1;
            }
        }

        // Anything past the scratch above (never for real frames) is summed on its own.
        for (size_t p = 0; p < numPeaks; ++p)
            peaks[p]->sumExactly (peaks[p]->needed);
    }

    /** The second half: the plain form's decisions, certain from the estimates or settled by
            plain sums, and the parabola through the plain values. */
    FramePitch finish (double rate)
    {
        auto best = -std::numeric_limits<double>::infinity();

        for (const auto lag : candidates)
            best = juce::jmax (best, exactAt (lag));

        if (! (best > 0.0))
            return {};

        const auto threshold = 0.85 * best;
        int peakLag = -1;

        for (int lag = lags.minLag; lag <= lags.maxLag; ++lag)
        {
            if (atLeast (lag, lag - 1) && atLeast (lag, lag + 1) && atLeastValue (lag, threshold))
            {
                peakLag = lag;
                break;
            }
        }

        if (peakLag < 0)
            return {};

        return pitch::refinePeak (exactAt (peakLag - 1), exactAt (peakLag), exactAt (peakLag + 1), peakLag, rate);
    }

private:
    double denominator (int lag) const noexcept
    {
        const auto& energies = *c;
        return energies[(size_t) n] - energies[(size_t) lag] + energies[(size_t) (n - lag)];
    }

    /** The plain form's value at `lag`, worked out on first use. */
    double exactAt (int lag)
    {
        if (known[(size_t) lag] == 0)
            sumExactly ({ lag });

        return exact[(size_t) lag];
    }

    bool atLeast (int a, int b)
    {
        if (estimate[(size_t) a] - slack[(size_t) a] >= estimate[(size_t) b] + slack[(size_t) b])
            return true;

        if (estimate[(size_t) a] + slack[(size_t) a] < estimate[(size_t) b] - slack[(size_t) b])
            return false;

        return exactAt (a) >= exactAt (b);
    }

    bool atLeastValue (int lag, double value)
    {
        if (estimate[(size_t) lag] - slack[(size_t) lag] >= value)
            return true;

        if (estimate[(size_t) lag] + slack[(size_t) lag] < value)
            return false;

        return exactAt (lag) >= value;
    }

    /** The plain sums for the lags not known yet, four side by side: each is added up in the
            plain form's order, but their chains of additions run together. */
    void sumExactly (std::vector<int> wanted)
    {
        std::sort (wanted.begin(), wanted.end());
        wanted.erase (std::unique (wanted.begin(), wanted.end()), wanted.end());
        wanted.erase (std::remove_if (wanted.begin(), wanted.end(), [this] (int lag) { return known[(size_t) lag] != 0; }),
                      wanted.end());

        constexpr size_t side = 4;

        for (size_t first = 0; first < wanted.size(); first += side)
        {
            const auto count = std::min (side, wanted.size() - first);
            int lag[side];
            double sum[side] {};

            // A short group repeats its last lag; the repeats' sums are not kept.
            for (size_t k = 0; k < side; ++k)
                lag[k] = wanted[first + std::min (k, count - 1)];

            // Every lag has terms up to the shortest sum's end; the longer ones then finish
            // alone. Each sum still runs upward in i, as in the plain form.
            const auto* x = d;
            const auto shared = n - lag[side - 1]; // the largest lag has the fewest terms

            for (int i = 0; i < shared; ++i)
                for (size_t k = 0; k < side; ++k)
                    sum[k] += x[i] * x[i + lag[k]];

            for (size_t k = 0; k + 1 < count; ++k)
                for (int i = shared; i + lag[k] < n; ++i)
                    sum[k] += x[i] * x[i + lag[k]];

            for (size_t k = 0; k < count; ++k)
            {
                const auto l = (size_t) lag[k];
                exact[l] = 2.0 * sum[k] / denominator (lag[k]);
                known[l] = 1;
            }
        }
    }

    const pitch::LagRange lags;
    const int n;
    const std::vector<double>* c = nullptr;
    const double* d = nullptr; // the frame less its mean
    std::vector<double> estimate, slack, exact;
    std::vector<char> known;
    std::vector<int> candidates, needed;
};

constexpr int lagGroup = 8; // lags whose products are summed side by side in one pass

/** Running sums of x[j] x[j + lag] for the eight lags from `firstLag`, over `numSubs`
        sub-blocks of `subBlock` samples from x, grouped in hops of `subsPerHop` sub-blocks:
        within[q * 8 + k], the sum from the start of sub-block q's hop up to sub-block q (numSubs
        + 1 entries, the last one at the end of the range), and hopSums[b * 8 + k], the sum over
        each whole hop b. Nearly all of detectPitch's multiplications happen here. */
struct HopSums
{
    const double* x;
    int numSubs, subBlock, subsPerHop, firstLag;
    double* within;
    double* hopSums;
    double* nextWithin = nullptr; // when set, the same for the eight lags after these too
    double* nextHopSums = nullptr;

    HopSums next() const noexcept { return { x, numSubs, subBlock, subsPerHop, firstLag + lagGroup, nextWithin, nextHopSums }; }
};

/** One hop (or the part of one at the end of the range), starting at sub-block `firstSub`. */
inline void sumOneHop (const HopSums& h, int firstSub) noexcept
{
    double sum[lagGroup] = {};
    const auto endSub = std::min (firstSub + h.subsPerHop, h.numSubs);

    for (int q = firstSub; q < endSub; ++q)
    {
        for (int k = 0; k < lagGroup; ++k)
            h.within[q * lagGroup + k] = sum[k];

        const auto* block = h.x + q * h.subBlock;

        for (int j = 0; j < h.subBlock; ++j)
        {
            const auto xj = block[j];
            const auto* shifted = block + j + h.firstLag;

            for (int k = 0; k < lagGroup; ++k)
                sum[k] += xj * shifted[k];
        }
    }

    if (endSub == h.numSubs)
        for (int k = 0; k < lagGroup; ++k)
            h.within[h.numSubs * lagGroup + k] = sum[k];

    if (firstSub + h.subsPerHop <= h.numSubs)
        for (int k = 0; k < lagGroup; ++k)
            h.hopSums[(firstSub / h.subsPerHop) * lagGroup + k] = sum[k];
}

void sumHopsPlain (const HopSums& h) noexcept
{
    for (int firstSub = 0; firstSub <= h.numSubs; firstSub += h.subsPerHop)
        sumOneHop (h, firstSub);

    if (h.nextWithin != nullptr)
        sumHopsPlain (h.next());
}

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
// The same sums with AVX2's fused multiply-add where the processor has it, chosen at run
// time: four products per instruction instead of two. They round differently, which the
// peak picking allows for (see CertifiedPeak).
__attribute__ ((target ("avx2,fma"))) void sumHopsWide (const HopSums& h) noexcept
{
    // Four hops at a time: eight running sums of four lags each, so that the multiply-adds,
    // each waiting on its own previous result, overlap.
    constexpr int together = 4;
    // Locals: the stores below could alias the description as far as the compiler knows.
    const auto* x = h.x;
    auto* within = h.within;
    const auto subBlock = h.subBlock, subsPerHop = h.subsPerHop, firstLag = h.firstLag, numSubs = h.numSubs;
    const auto hopLength = subsPerHop * subBlock;
    int firstSub = 0;

    for (; firstSub + together * subsPerHop <= numSubs; firstSub += together * subsPerHop)
    {
        auto l0 = _mm256_setzero_pd(), l1 = l0, l2 = l0, l3 = l0;
        auto h0 = l0, h1 = l0, h2 = l0, h3 = l0;
        const auto* a0 = x + firstSub * subBlock;
        const auto* a1 = a0 + hopLength;
        const auto* a2 = a1 + hopLength;
        const auto* a3 = a2 + hopLength;
        auto* w0 = within + firstSub * lagGroup;
        auto* w1 = w0 + subsPerHop * lagGroup;
        auto* w2 = w1 + subsPerHop * lagGroup;
        auto* w3 = w2 + subsPerHop * lagGroup;

        for (int u = 0; u < subsPerHop; ++u)
        {
            const auto at = u * lagGroup;
            _mm256_storeu_pd (w0 + at, l0);
            _mm256_storeu_pd (w0 + at + 4, h0);
            _mm256_storeu_pd (w1 + at, l1);
            _mm256_storeu_pd (w1 + at + 4, h1);
            _mm256_storeu_pd (w2 + at, l2);
            _mm256_storeu_pd (w2 + at + 4, h2);
            _mm256_storeu_pd (w3 + at, l3);
            _mm256_storeu_pd (w3 + at + 4, h3);

            for (int j = u * subBlock; j < (u + 1) * subBlock; ++j)
            {
                const auto x0 = _mm256_broadcast_sd (a0 + j), x1 = _mm256_broadcast_sd (a1 + j);
                const auto x2 = _mm256_broadcast_sd (a2 + j), x3 = _mm256_broadcast_sd (a3 + j);
                l0 = _mm256_fmadd_pd (x0, _mm256_loadu_pd (a0 + j + firstLag), l0);
                h0 = _mm256_fmadd_pd (x0, _mm256_loadu_pd (a0 + j + firstLag + 4), h0);
                l1 = _mm256_fmadd_pd (x1, _mm256_loadu_pd (a1 + j + firstLag), l1);
                h1 = _mm256_fmadd_pd (x1, _mm256_loadu_pd (a1 + j + firstLag + 4), h1);
                l2 = _mm256_fmadd_pd (x2, _mm256_loadu_pd (a2 + j + firstLag), l2);
                h2 = _mm256_fmadd_pd (x2, _mm256_loadu_pd (a2 + j + firstLag + 4), h2);
                l3 = _mm256_fmadd_pd (x3, _mm256_loadu_pd (a3 + j + firstLag), l3);
                h3 = _mm256_fmadd_pd (x3, _mm256_loadu_pd (a3 + j + firstLag + 4), h3);
            }
        }

        auto* sums = h.hopSums + (firstSub / subsPerHop) * lagGroup;
        _mm256_storeu_pd (sums, l0);
        _mm256_storeu_pd (sums + 4, h0);
        _mm256_storeu_pd (sums + 8, l1);
        _mm256_storeu_pd (sums + 12, h1);
        _mm256_storeu_pd (sums + 16, l2);
        _mm256_storeu_pd (sums + 20, h2);
        _mm256_storeu_pd (sums + 24, l3);
        _mm256_storeu_pd (sums + 28, h3);

        if (firstSub + together * subsPerHop == numSubs) // the range ends on this hop
        {
            _mm256_storeu_pd (within + numSubs * lagGroup, l3);
            _mm256_storeu_pd (within + numSubs * lagGroup + 4, h3);
        }
    }

    for (; firstSub <= h.numSubs; firstSub += h.subsPerHop)
        sumOneHop (h, firstSub);

    if (h.nextWithin != nullptr)
        sumHopsWide (h.next());
}

/** With AVX-512 a whole group of eight lags fits one register: one load and one
        multiply-add per sample, hop and group. Two groups share each sample's broadcast. */
__attribute__ ((target ("avx512f"))) void sumHopsWidest (const HopSums& h) noexcept
{
    constexpr int together = 8;
    const auto* x = h.x;
    const auto subBlock = h.subBlock, subsPerHop = h.subsPerHop, firstLag = h.firstLag, numSubs = h.numSubs;
    const auto hopLength = subsPerHop * subBlock;
    const auto both = h.nextWithin != nullptr;
    int firstSub = 0;

    for (; firstSub + together * subsPerHop <= numSubs; firstSub += together * subsPerHop)
    {
        __m512d sum[together], nextSum[together];
        const double* from[together];
        size_t to[together];

        for (int b = 0; b < together; ++b)
        {
            sum[b] = nextSum[b] = _mm512_setzero_pd();
            from[b] = x + firstSub * subBlock + b * hopLength;
            to[b] = (size_t) (firstSub + b * subsPerHop) * lagGroup;
        }

        for (int u = 0; u < subsPerHop; ++u)
        {
            for (int b = 0; b < together; ++b)
                _mm512_storeu_pd (h.within + to[b] + (size_t) u * lagGroup, sum[b]);

            if (both)
            {
                for (int b = 0; b < together; ++b)
                    _mm512_storeu_pd (h.nextWithin + to[b] + (size_t) u * lagGroup, nextSum[b]);

                for (int j = u * subBlock; j < (u + 1) * subBlock; ++j)
                {
                    for (int b = 0; b < together; ++b)
                    {
                        const auto xj = _mm512_set1_pd (from[b][j]);
                        sum[b] = _mm512_fmadd_pd (xj, _mm512_loadu_pd (from[b] + j + firstLag), sum[b]);
                        nextSum[b] = _mm512_fmadd_pd (xj, _mm512_loadu_pd (from[b] + j + firstLag + lagGroup), nextSum[b]);
                    }
                }
            }
            else
            {
                for (int j = u * subBlock; j < (u + 1) * subBlock; ++j)
                    for (int b = 0; b < together; ++b)
                        sum[b] = _mm512_fmadd_pd (_mm512_set1_pd (from[b][j]), _mm512_loadu_pd (from[b] + j + firstLag), sum[b]);
            }
        }

        const auto hopsAt = (size_t) (firstSub / subsPerHop) * lagGroup;
        const auto ends = firstSub + together * subsPerHop == numSubs; // the range ends on this hop

        for (int b = 0; b < together; ++b)
            _mm512_storeu_pd (h.hopSums + hopsAt + (size_t) b * lagGroup, sum[b]);

        if (ends)
            _mm512_storeu_pd (h.within + (size_t) numSubs * lagGroup, sum[together - 1]);

        if (both)
        {
            for (int b = 0; b < together; ++b)
                _mm512_storeu_pd (h.nextHopSums + hopsAt + (size_t) b * lagGroup, nextSum[b]);

            if (ends)
                _mm512_storeu_pd (h.nextWithin + (size_t) numSubs * lagGroup, nextSum[together - 1]);
        }
    }

    for (int rest = firstSub; rest <= numSubs; rest += subsPerHop)
        sumOneHop (h, rest);

    if (both)
        for (int rest = firstSub; rest <= numSubs; rest += subsPerHop)
            sumOneHop (h.next(), rest);
}

int widestKernel() noexcept
{
    static const int width = __builtin_cpu_supports ("avx512f")                                  ? 8
                             : __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? 4
                                                                                                 : 2;
    return width;
}

void sumHops (const HopSums& h, int width) noexcept
{
    if (width >= 8 && widestKernel() >= 8)
        sumHopsWidest (h);
    else if (width >= 4 && widestKernel() >= 4)
        sumHopsWide (h);
    else
        sumHopsPlain (h);
}
#else
int widestKernel() noexcept
{
    return 2;
}

void sumHops (const HopSums& h, int) noexcept
{
    sumHopsPlain (h);
}
#endif

std::atomic<int> kernelWidthOverride { 0 };

/** Sums for the error bounds, in four partial sums so that the additions overlap (their
        order does not matter there). Nothing when `end` is not past `begin`. */
double sumOfSquares (const double* begin, const double* end) noexcept
{
    double partial[4] {};
    const auto count = std::max<std::ptrdiff_t> (0, end - begin);

    for (std::ptrdiff_t i = 0; i < count; ++i)
        partial[i & 3] += begin[i] * begin[i];

    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

double sumOfMagnitudes (const double* begin, const double* end) noexcept
{
    double partial[4] {};
    const auto count = std::max<std::ptrdiff_t> (0, end - begin);

    for (std::ptrdiff_t i = 0; i < count; ++i)
        partial[i & 3] += std::abs (begin[i]);

    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

/** The largest divisor of `hop` up to 8: frames start on whole sub-blocks of this size. */
int subBlockFor (int hop) noexcept
{
    int best = 1;

    for (int g = 2; g <= std::min (hop, 8); ++g)
        if (hop % g == 0)
            best = g;

    return best;
}
} // namespace

namespace pitch
{
// Eight frames' sums side by side (each still added in order): the chains of additions overlap.
void allFrameLevels (const std::vector<float>& signal, int frameLength, int hop,
                     std::vector<double>& levels, std::vector<double>& means)
{
    levels.clear();
    means.clear();

    for (int start = 0; start + frameLength <= (int) signal.size(); start += hop)
    {
        levels.push_back (0.0);
        means.push_back (0.0);
    }

    constexpr size_t side = 8;

    for (size_t f = 0; f < levels.size(); f += side)
    {
        const auto count = std::min (side, levels.size() - f);
        const float* frame[side];
        double squares[side] {}, total[side] {};

        for (size_t k = 0; k < side; ++k)
            frame[k] = signal.data() + (f + (k < count ? k : 0)) * (size_t) hop;

        for (int i = 0; i < frameLength; ++i)
        {
            for (size_t k = 0; k < side; ++k)
            {
                const auto v = (double) frame[k][i];
                squares[k] += v * v;
                total[k] += v;
            }
        }

        for (size_t k = 0; k < count; ++k)
        {
            levels[f + k] = std::sqrt (squares[k] / (double) frameLength);
            means[f + k] = total[k] / (double) frameLength;
        }
    }
}

/** Frames overlap ten times over, so frame by frame every product x[j] x[j + lag] is made ten
        times. Here each is made once: the products are summed per sub-block (a whole fraction of
        the hop), the sub-block sums are run up into a running total per lag, and a frame's sum at
        a lag is the difference of two running totals plus the few products past the last whole
        sub-block. The frame's mean comes out afterwards:
        sum (x[i] - m) (x[i + lag] - m) = sum x[i] x[i + lag] - m (head + tail) + (L - lag) m^2.
        These estimates round differently from the plain sums; how far they can be off is bounded
        from the sums of the samples' squares and magnitudes, and CertifiedPeak turns them into
        the plain form's exact result. */
std::vector<FramePitch> measureFrames (const std::vector<float>& signal, const std::vector<int>& starts,
                                       const std::vector<double>& frameMeansIn, int frameLength, int hop,
                                       double rate, double minHz, double maxHz)
{
    const auto numFrames = starts.size();
    std::vector<FramePitch> results (numFrames);
    const auto n = frameLength;

    if (numFrames == 0 || ! framePitchArgumentsValid (signal.data(), n, rate, minHz, maxHz))
        return results;

    const auto lags = lagRangeFor (n, rate, minHz, maxHz);

    if (! lags.isUsable())
        return results;

    constexpr size_t framesPerBatch = 128; // bounds the scratch space for long kicks
    const auto requestedWidth = kernelWidthOverride.load();
    const auto kernelWidth = requestedWidth > 0 ? requestedWidth : widestKernel();
    const auto numLags = lags.lastLag - lags.firstLag + 1;
    const auto subBlock = subBlockFor (hop);
    const auto length = signal.size();

    // The signal in double precision with zeros after it, so that every lag of the last
    // sub-blocks can be read without a bounds check (those products never reach a window),
    // and running sums of the samples, their squares and their magnitudes.
    std::vector<double> x (length + (size_t) (lags.lastLag + 2 * lagGroup + subBlock), 0.0);
    std::vector<double> sumOf (length + 1, 0.0);

    for (size_t i = 0; i < length; ++i)
    {
        x[i] = (double) signal[i];
        sumOf[i + 1] = sumOf[i] + x[i];
    }

    std::vector<double> hopSums[2], within[2], totals, r;
    const auto subsPerHop = hop / subBlock;
    std::vector<std::vector<double>> runningEnergies (framesSideBySide), deviations (framesSideBySide);
    std::vector<CertifiedPeak> peaks (framesSideBySide, CertifiedPeak (lags, n));
    const auto epsilon = std::numeric_limits<double>::epsilon();

    for (size_t first = 0; first < numFrames; first += framesPerBatch)
    {
        const auto count = std::min (framesPerBatch, numFrames - first);
        const auto origin = starts[first];              // a multiple of the hop
        const auto end = starts[first + count - 1] + n; // one past the last frame
        const auto numSubs = (end - origin) / subBlock;

        const auto* means = frameMeansIn.data() + first;

        r.resize (count * (size_t) numLags);
        for (int half = 0; half < 2; ++half)
        {
            hopSums[half].resize ((size_t) (numSubs / subsPerHop + 1) * lagGroup);
            within[half].resize ((size_t) (numSubs + 1) * lagGroup);
        }

        totals.resize ((size_t) (numSubs / subsPerHop + 1) * lagGroup);

        // One group of eight lags from its running sums: the estimates for every frame.
        const auto estimateGroup = [&] (int group, const double* withinGroup, const double* hopSumsGroup) {
            std::fill (totals.begin(), totals.begin() + lagGroup, 0.0);

            for (size_t b = 0; b < (size_t) (numSubs / subsPerHop); ++b)
                for (size_t k = 0; k < lagGroup; ++k)
                    totals[(b + 1) * lagGroup + k] = totals[b * lagGroup + k] + hopSumsGroup[b * lagGroup + k];

            const auto groupEnd = std::min (group + lagGroup - 1, lags.lastLag);

            // Past the last whole sub-block a window has a few loose products, as many as its
            // length leaves over: (L - lag) mod subBlock. Counted from the frame's end, they
            // pair the frame's last samples with the samples one lag before them, so for the
            // eight lags of the group they come as runs of neighbouring samples, and a weight
            // of 0 or 1 per lag picks the ones that belong: no branches, and the loop
            // vectorises. The weights are stored for the lags in falling order, so that the
            // samples are read forwards: weight[back - 1][7 - k] belongs to lag group + k.
            double weight[lagGroup][lagGroup] {};

            // Where each lag's window ends, in whole hops and whole sub-blocks from its start:
            // the same for every frame.
            size_t wholeHopsAt[lagGroup] {}, withinAt[lagGroup] {};

            for (int k = 0; k < lagGroup; ++k)
            {
                const auto lag = group + k;
                const auto span = n - lag;
                const auto wholeHops = span / hop;
                wholeHopsAt[k] = (size_t) wholeHops;
                withinAt[k] = (size_t) (wholeHops * subsPerHop + (span - wholeHops * hop) / subBlock);
                const auto loose = lag <= groupEnd ? (n - lag) % subBlock : 0;

                for (int back = 1; back < subBlock; ++back)
                    weight[back - 1][lagGroup - 1 - k] = back <= loose ? 1.0 : 0.0;
            }

            for (size_t f = 0; f < count; ++f)
            {
                const auto start = starts[first + f];
                const auto firstHop = (start - origin) / hop;
                const auto mean = means[f];
                const auto* frame = x.data() + start;
                auto* frameR = r.data() + f * (size_t) numLags;
                double reversed[lagGroup] {}; // reversed[7 - k] for lag group + k

                for (int back = 1; back < subBlock; ++back)
                {
                    const auto last = frame[n - back];
                    const auto* before = frame + n - back - group - (lagGroup - 1); // before[7 - k]: one lag (group + k) earlier

                    for (int k = 0; k < lagGroup; ++k)
                        reversed[k] += weight[back - 1][k] * (last * before[k]);
                }

                const auto* hopTotals = totals.data() + (size_t) firstHop * lagGroup;
                const auto* hopWithin = withinGroup + (size_t) firstHop * (size_t) subsPerHop * lagGroup;

                for (int lag = group; lag <= groupEnd; ++lag)
                {
                    const auto k = (size_t) (lag - group);
                    const auto span = n - lag;
                    const auto products = hopTotals[wholeHopsAt[k] * lagGroup + k] - hopTotals[k]
                                          + hopWithin[withinAt[k] * lagGroup + k]
                                          + reversed[lagGroup - 1 - k];

                    const auto head = sumOf[(size_t) (start + span)] - sumOf[(size_t) start];      // x[0 .. L - lag - 1]
                    const auto tail = sumOf[(size_t) (start + n)] - sumOf[(size_t) (start + lag)]; // x[lag .. L - 1]
                    frameR[lag - lags.firstLag] = products - mean * (head + tail) + (double) span * mean * mean;
                }
            }
        };

        // Two groups at a time: the running sums of both come out of one pass over the signal.
        for (int group = lags.firstLag; group <= lags.lastLag; group += 2 * lagGroup)
        {
            const auto second = group + lagGroup <= lags.lastLag;
            sumHops ({ x.data() + origin, numSubs, subBlock, subsPerHop, group, within[0].data(), hopSums[0].data(),
                       second ? within[1].data() : nullptr, second ? hopSums[1].data() : nullptr },
                     kernelWidth);

            estimateGroup (group, within[0].data(), hopSums[0].data());

            if (second)
                estimateGroup (group + lagGroup, within[1].data(), hopSums[1].data());
        }

        // The bounds need the sums of squares and magnitudes from the batch's first sample
        // to each frame's end; frames come in order, so these grow as running sums.
        double squares = 0.0, magnitudes = 0.0;
        auto squaresEnd = (size_t) origin, magnitudesEnd = (size_t) origin;

        for (size_t f = 0; f < count; f += framesSideBySide)
        {
            const auto group = std::min (framesSideBySide, count - f);
            const float* frames[framesSideBySide] {};

            for (size_t k = 0; k < group; ++k)
                frames[k] = signal.data() + starts[first + f + k];

            // The running energies exactly as the plain form makes them.
            frameEnergies (frames, group, n, means + f, runningEnergies.data(), deviations.data());

            CertifiedPeak* begun[framesSideBySide] {};
            size_t numBegun = 0;

            for (size_t k = 0; k < group; ++k)
            {
                const auto& c = runningEnergies[k];
                const auto energy = c[(size_t) n];
                const auto start = starts[first + f + k];

                squares += sumOfSquares (x.data() + squaresEnd, x.data() + start + n + lags.lastLag);
                magnitudes += sumOfMagnitudes (x.data() + magnitudesEnd, x.data() + start + n);
                squaresEnd = std::max (squaresEnd, (size_t) (start + n + lags.lastLag));
                magnitudesEnd = std::max (magnitudesEnd, (size_t) (start + n));

                if (! (energy > 1.0e-12))
                    continue;

                // How far an estimate can be from the plain form's sum. Each running total
                // and running sum of samples adds up fewer than `terms` values, so it is off
                // by at most terms x epsilon x the sum of their magnitudes, and those are
                // bounded by the squares (the products) and magnitudes (the samples) from the
                // batch's first sample to the frame's end. The plain sum is off by at most
                // (L + 4) epsilon times the frame's energy. The total is doubled, to be safe.
                const auto mean = std::abs (means[f + k]);
                const auto terms = (double) ((end - origin) / subBlock + 2 * subBlock + (start + n - origin) + 8);
                const auto estimateError = terms * epsilon * (2.0 * squares * (1.0 + 1.0e-9) + 4.0 * mean * magnitudes * (1.0 + 1.0e-9) + 4.0 * (double) n * mean * mean);
                const auto plainError = (double) (n + 4) * epsilon * energy * (1.0 + 1.0e-9);
                const auto errorBound = 2.0 * (estimateError + plainError);

                peaks[k].begin (deviations[k], c, r.data() + (f + k) * (size_t) numLags, errorBound);
                begun[numBegun++] = &peaks[k];
            }

            CertifiedPeak::sumNeeded (begun, numBegun);

            for (size_t k = 0; k < group; ++k)
                for (size_t b = 0; b < numBegun; ++b)
                    if (begun[b] == &peaks[k])
                        results[first + f + k] = peaks[k].finish (rate);
        }
    }

    return results;
}
} // namespace pitch

int setPitchKernelWidth (int width) noexcept
{
    kernelWidthOverride = std::max (0, width);
    return width > 0 ? std::min (width, widestKernel()) : widestKernel();
}
