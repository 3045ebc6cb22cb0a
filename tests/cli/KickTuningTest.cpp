#include "TuningFixtures.h"
#include "cli/KickTuning.h"
#include "cli/TuneTarget.h"
#include "kickgen/KickRecipes.h"
#include "kickgen/KickSynth.h"
#include "support/KickFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using TuningFixtures::Glide;

namespace
{
double centsOf (double ratio)
{
    return 1200.0 * std::log2 (ratio);
}

LoadedSample sampleOf (juce::AudioBuffer<float> audio, double rate)
{
    LoadedSample kick;
    kick.buffer = std::move (audio);
    kick.sampleRate = rate;
    return kick;
}

/** Every try tuneKick made: the shift it applied, in cents from the plain ratio, and the miss
    the reading had, in cents from the target (NaN: no reading). */
struct Try
{
    double offset, miss;
};

struct Traced
{
    TuningResult result;
    std::vector<Try> tries;
    double keptOffset = 0.0; // the shift of the candidate tuneKick asked to keep last
};

/** Runs tuneKick with `read` standing in for the written file's reading. The shift a candidate
    was made with is found from its length, which the resampler sets to the original's over the
    ratio. */
Traced traceTuning (const LoadedSample& kick, double measuredHz, double targetHz,
                    const std::function<PitchInfo (const LoadedSample&)>& read)
{
    Traced traced;
    const auto plain = centsOf (targetHz / measuredHz);
    double lastOffset = 0.0;
    juce::String why;

    traced.result = tuneKick (
        kick, measuredHz, targetHz,
        [&] (const LoadedSample& tuned) {
            lastOffset = centsOf ((double) kick.buffer.getNumSamples() / tuned.buffer.getNumSamples()) - plain;
            const auto reading = read (tuned);
            traced.tries.push_back ({ lastOffset, reading.valid ? centsOf (reading.hz / targetHz) : std::nan ("") });
            return reading;
        },
        [&] { traced.keptOffset = lastOffset; },
        why);

    return traced;
}
} // namespace

TEST (TuneTarget, APitchClassTakesTheNearestOctaveTheDetectorCanMeasure)
{
    const struct
    {
        const char* target;
        double kickHz;
        int note;
    } cases[] = {
        { "F", 31.0, 29 },   // F0 (21.8 Hz) is as near, but below what can be measured: F1
        { "F", 55.0, 29 },   // F1 4 down, F2 8 up
        { "F", 150.0, 41 },  // F3 (175 Hz) is nearer, but above: F2
        { "A", 55.0, 33 },   // its own note
        { "D#", 158.0, 51 }, // D#3, 156 Hz
        { "B", 30.0, 23 },   // B0, 30.9 Hz
        { "C", 46.25, 36 },  // F#1: C1 and C2 are 6 away, C1 (32.7 Hz) the lower
        { "C", 34.0, 24 },
        { "F1", 150.0, 29 }, // an octave given is kept, however far
    };

    for (const auto& c : cases)
    {
        const auto target = TuneTarget::parse (c.target);
        ASSERT_TRUE (target.has_value());
        EXPECT_EQ (target->noteFor (c.kickHz), c.note) << c.target << " for " << c.kickHz << " Hz";
    }
}

// Readings scripted as a function of the shift applied: how the corrections step, where they
// stop, and that they never leave 50 cents around the plain ratio.
TEST (KickTuning, CorrectionsStepTowardsTheTargetAndStayNearThePlainRatio)
{
    constexpr double rate = 48000.0, measuredHz = 50.0, targetHz = 43.6535; // to F1
    const auto kick = sampleOf (KickFixtures::sine (1, 96000, rate, measuredHz), rate);
    const auto plain = centsOf (targetHz / measuredHz);

    const struct
    {
        const char* what;
        std::function<double (double offset)> miss; // cents off the target, NaN for no reading
        int passes;                                 // how many tries it takes
        double keptOffset;                          // the shift of the kick written, from the plain one
        double keptMiss;
    } cases[] = {
        { "on target at once", [] (double x) { return x + 1.5; }, 1, 0.0, 1.5 },
        { "off by 20, follows the shift", [] (double x) { return x + 20.0; }, 2, -20.0, 0.0 },
        { "below by 12, half as fast", [] (double x) { return 0.5 * x - 12.0; }, 3, 24.0, 0.0 },
        { "off by 30, a tenth as fast: stops at the edge", [] (double x) { return 0.1 * x + 30.0; }, 3, -50.0, 25.0 },
        { "another partial: left at the plain ratio", [] (double x) { return x + 1100.0; }, 1, 0.0, 1100.0 },
        { "no reading after the first correction", [] (double x) { return x == 0.0 ? 9.0 : std::nan (""); }, 2, 0.0, 9.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto traced = traceTuning (kick, measuredHz, targetHz, [&] (const LoadedSample& tuned) {
            const auto offset = centsOf ((double) kick.buffer.getNumSamples() / tuned.buffer.getNumSamples()) - plain;
            // Offsets are read back from lengths: round to the nearest 0.1 cent.
            const auto miss = c.miss (std::round (offset * 10.0) / 10.0);
            PitchInfo reading;
            reading.valid = ! std::isnan (miss);
            reading.hz = targetHz * std::pow (2.0, (std::isnan (miss) ? 0.0 : miss) / 1200.0);
            return reading;
        });

        ASSERT_FALSE (traced.tries.empty());
        EXPECT_NEAR (traced.tries.front().offset, 0.0, 0.05); // the plain ratio first
        EXPECT_EQ ((int) traced.tries.size(), c.passes);
        EXPECT_EQ (traced.result.passes, c.passes);

        for (const auto& t : traced.tries)
            EXPECT_LE (std::abs (t.offset), 50.05) << "a shift " << t.offset << " cents from the plain ratio";

        EXPECT_NEAR (traced.keptOffset, c.keptOffset, 0.5);
        EXPECT_NEAR (centsOf (traced.result.ratio) - plain, c.keptOffset, 0.5);
        EXPECT_NEAR (traced.result.cents, c.keptMiss, 0.5);
    }
}

// The real detector on kicks whose pitch is known: factory kicks (they settle on their recipe's
// note) and synthesised glides, some settling slowly from far above, some never settling, over
// several targets and rates. However the detector reads them, the corrections stay near the plain
// ratio, stop at the first reading within tolerance, and the first one steps towards the target.
TEST (KickTuning, CorrectionsStayNearThePlainRatioOnGlidingKicks)
{
    struct Kick
    {
        juce::String name;
        LoadedSample sample;
        double knownHz; // where its pitch settles; 0 for a kick that never settles
    };

    std::vector<Kick> kicks;

    for (const auto& recipe : kickgen::factoryKicks)
        kicks.push_back ({ recipe.fileName, sampleOf (kickgen::renderKick (recipe), recipe.sampleRate), kickgen::noteHz (recipe.midiNote) });

    for (const auto& g : TuningFixtures::testGlides)
        for (const auto rate : { 44100.0, 96000.0 })
            kicks.push_back ({ "glide to " + juce::String (g.endHz) + " Hz, " + juce::String (g.driftSemitones) + " st/s at "
                                   + juce::String ((int) rate),
                               sampleOf (TuningFixtures::glideKick (g, rate), rate), g.driftSemitones == 0.0 ? g.endHz : 0.0 });

    int tuned = 0, firstMissed = 0, passes = 0, landed = 0, landedIndependently = 0;
    double worstIndependent = 0.0;

    for (const auto& kick : kicks)
    {
        const auto own = detectPitch (kick.sample.buffer, kick.sample.sampleRate);
        ASSERT_TRUE (own.valid) << kick.name;

        for (const auto* name : { "F1", "A1", "F" })
        {
            SCOPED_TRACE ((kick.name + " to " + name).toStdString());
            const auto targetHz = frequencyOfNote (TuneTarget::parse (name)->noteFor (own.hz));

            if (std::abs (semitonesBetween (own.hz, targetHz)) > 12.0)
                continue;

            const auto traced = traceTuning (kick.sample, own.hz, targetHz, [] (const LoadedSample& t) { return detectPitch (t.buffer, t.sampleRate); });
            const auto& tries = traced.tries;
            ASSERT_FALSE (tries.empty());
            ++tuned;
            passes += (int) tries.size();
            EXPECT_NEAR (tries.front().offset, 0.0, 0.2); // read back from lengths of a few thousand samples

            for (size_t i = 0; i < tries.size(); ++i)
            {
                EXPECT_LE (std::abs (tries[i].offset), 50.2);

                if (i + 1 < tries.size())
                {
                    EXPECT_GT (std::abs (tries[i].miss), toleratedCents) << "a try after one within tolerance";
                }
            }

            const auto first = std::abs (tries.front().miss);

            if (first > toleratedCents && first <= 50.0 && tries.size() > 1)
            {
                // The reading of a gliding kick need not follow the shift closely, but the first
                // correction must go against the miss: down for a kick that read sharp.
                ++firstMissed;
                EXPECT_LT (tries[1].offset * tries.front().miss, 0.0) << "the first correction stepped away from the target";
            }

            landed += traced.result.measured && std::abs (traced.result.cents) <= toleratedCents ? 1 : 0;

            // The tuned kick's true pitch: the known one (or, for a kick that never settles,
            // its steadiest stretch) moved by exactly the ratio applied.
            const auto trueHz = (kick.knownHz > 0.0 ? kick.knownHz : own.hz) * traced.result.ratio;
            const auto independent = std::abs (centsOf (trueHz / targetHz));
            landedIndependently += independent <= toleratedCents ? 1 : 0;
            worstIndependent = std::max (worstIndependent, independent);
        }
    }

    ASSERT_GT (firstMissed, 0) << "no kick missed on its first try, so no correction was checked";
    std::cout << "[ tuning   ] " << tuned << " kicks tuned, " << juce::String ((double) passes / tuned, 2) << " passes each; "
              << landed << " read within 3 cents, " << landedIndependently << " within 3 cents of their true pitch (worst "
              << juce::String (worstIndependent, 1) << "); " << firstMissed << " missed on the first try\n";
}
