#include "support/CliRunner.h"
#include "TuningFixtures.h"
#include "kickgen/KickRecipes.h"
#include "kickgen/KickSynth.h"
#include "support/KickFixtures.h"
#include "library/SampleLoader.h"
#include "pitch/PitchDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using KickFixtures::TemporaryFolder;

namespace
{
cli::Run render (const juce::StringArray& args)
{
    juce::StringArray all { "render" };
    all.addArray (args);
    return cli::runCli (all, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}

double noteHz (int midi)
{
    return 440.0 * std::pow (2.0, (midi - 69) / 12.0);
}

double centsBetween (double targetHz, double hz)
{
    return 1200.0 * std::log2 (hz / targetHz);
}

/** What analyse reads from a file: decoded as analyse decodes it. */
PitchInfo pitchOfFile (const juce::File& file, double* rate = nullptr, int* length = nullptr)
{
    juce::AudioFormatManager formats;
    registerKickFormats (formats);
    const auto decoded = decodeKickFile (formats, file);

    if (decoded == nullptr)
        return {};

    if (rate != nullptr)
        *rate = decoded->sampleRate;

    if (length != nullptr)
        *length = decoded->buffer.getNumSamples();

    return detectPitch (decoded->buffer, decoded->sampleRate);
}

/** A synthesised kick that settles on `midi`: a falling sine body, click and saturation. */
juce::AudioBuffer<float> synthKick (int midi, double rate, int channels, double sweepStartHz, int lengthMs)
{
    auto recipe = kickgen::factoryKicks.front();
    recipe.midiNote = midi;
    recipe.sampleRate = rate;
    recipe.channels = channels;
    recipe.sweepStartHz = sweepStartHz;
    recipe.lengthMs = lengthMs;
    return kickgen::renderKick (recipe);
}

/** A kick without a fade-out: a steady sine of `hz` at full level that stops dead, so its
    rendered length is its own length. */
juce::AudioBuffer<float> hardStopSine (double hz, double rate, int numSamples)
{
    juce::AudioBuffer<float> kick (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        kick.setSample (0, i, (float) (0.7 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));

    return kick;
}
} // namespace

// Synthesised kicks of known pitch, at several rates and with glides of several depths, tuned to
// several targets: the written file, measured as analyse measures it, sits on the target.
TEST (TuneTo, SynthesisedKicksLandOnTheTargetWithinThreeCents)
{
    TemporaryFolder tmp;

    struct Case
    {
        int kickNote;
        double rate;
        int channels;
        double sweepStartHz; // where the glide starts: far above the note is a strong glide
        int lengthMs;
        const char* target;
        int targetNote;
    };

    const Case cases[] = {
        { 33, 44100.0, 1, 190.0, 600, "F1", 29 },  // A1 down 4 semitones
        { 33, 48000.0, 2, 190.0, 600, "C2", 36 },  // up 3
        { 29, 96000.0, 1, 160.0, 900, "A1", 33 },  // F1 up 4 at a high rate
        { 36, 22050.0, 1, 260.0, 350, "Gb1", 30 }, // C2 down 6, a low rate, a flat name
        { 31, 44100.0, 2, 400.0, 700, "D#2", 39 }, // a strong glide, up 8
        { 35, 88200.0, 1, 240.0, 400, "C1", 24 },  // B1 down 11
        { 30, 48000.0, 1, 175.0, 800, "G2", 43 },  // F#1 up 13: one too many, refused
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.kickNote) + "-" + juce::String ((int) c.rate) + "-" + c.target;
        SCOPED_TRACE (name.toStdString());
        const auto kick = tmp.file ("in/" + name + ".wav");
        ASSERT_TRUE (KickFixtures::writeWav (kick, synthKick (c.kickNote, c.rate, c.channels, c.sweepStartHz, c.lengthMs), c.rate));
        const auto original = pitchOfFile (kick);
        ASSERT_TRUE (original.valid);

        const auto out = tmp.file ("out/" + name + ".wav");
        const auto run = render ({ kick.getFullPathName(), "-o", out.getFullPathName(), "--tune-to", c.target });
        const auto shift = std::abs (12.0 * std::log2 (noteHz (c.targetNote) / original.hz));

        if (shift > 12.0)
        {
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains ("12 semitones at most")) << run.output;
            EXPECT_FALSE (out.exists());
            continue;
        }

        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.output.contains ("warning")) << run.output;

        double rate = 0.0;
        const auto tuned = pitchOfFile (out, &rate);
        ASSERT_TRUE (tuned.valid);
        EXPECT_EQ (rate, c.rate); // the kick's own rate is kept
        EXPECT_EQ (tuned.note, c.targetNote);
        const auto cents = centsBetween (noteHz (c.targetNote), tuned.hz);
        EXPECT_LE (std::abs (cents), 3.0) << "from " << original.hz << " Hz";
        std::cout << "[ tuned    ] " << name << ": " << juce::String (cents, 2) << " cents\n";
    }
}

// The resampled kick is a sampler's playback: its length changes by the inverse of the ratio.
TEST (TuneTo, LengthChangesByTheInverseOfTheRatio)
{
    TemporaryFolder tmp;
    constexpr double rate = 48000.0;
    constexpr int length = 24000;
    const auto kick = tmp.file ("Steady.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kick, hardStopSine (55.0, rate, length), rate));
    const auto original = pitchOfFile (kick);
    ASSERT_TRUE (original.valid);

    for (const auto* target : { "D2", "E1" })
    {
        const auto out = tmp.file (juce::String ("out-") + target + ".wav");
        const auto run = render ({ kick.getFullPathName(), "-o", out.getFullPathName(), "--tune-to", target });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        int written = 0;
        const auto tuned = pitchOfFile (out, nullptr, &written);
        ASSERT_TRUE (tuned.valid);

        // The ratio that was applied shows in the pitch; the length must follow it.
        const auto ratio = tuned.hz / original.hz;
        EXPECT_NEAR (written, length / ratio, 0.002 * length) << target << ": ratio " << ratio;
        EXPECT_NE (written, length);
    }
}

// The factory kicks, whole folder at once, to a pitch class (each on its nearest octave) and to a
// note with an octave, then checked with analyse's own JSON.
TEST (TuneTo, EveryFactoryKickLandsOnTheTarget)
{
    TemporaryFolder tmp;
    const juce::File factory (DUVO_FACTORY_KICKS_DIR);
    ASSERT_TRUE (factory.isDirectory());

    // Each kick's own pitch, by name, as analyse reads it.
    const auto before = juce::JSON::parse (cli::runCli ({ "analyse", "--json", factory.getFullPathName() }).output);
    std::map<juce::String, double> ownNote; // fractional MIDI note

    for (int i = 0; i < before.size(); ++i)
        ownNote[juce::File (before[i]["path"].toString()).getFileNameWithoutExtension()] = 69.0 + 12.0 * std::log2 ((double) before[i]["hz"] / 440.0);

    ASSERT_EQ ((int) ownNote.size(), (int) kickgen::factoryKicks.size());

    for (const auto* target : { "F", "G1", "C#2" })
    {
        SCOPED_TRACE (target);
        const auto out = tmp.file (juce::String ("out-") + target + "/x").getParentDirectory();
        const auto run = render ({ factory.getFullPathName(), "-o", out.getFullPathName(), "--tune-to", target, "--format", "wav" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.output.contains ("warning")) << run.output;

        const auto analysed = cli::runCli ({ "analyse", "--json", out.getFullPathName() });
        ASSERT_EQ (analysed.exitCode, 0);
        const auto kicks = juce::JSON::parse (analysed.output);
        ASSERT_EQ (kicks.size(), (int) kickgen::factoryKicks.size()) << analysed.output;

        double worst = 0.0;

        for (int i = 0; i < kicks.size(); ++i)
        {
            const auto& k = kicks[i];
            const auto name = juce::File (k["path"].toString()).getFileNameWithoutExtension();
            const auto hz = (double) k["hz"];
            ASSERT_GT (hz, 0.0) << name;

            // F alone: the F nearest the kick's own pitch (F1 or F2 here); otherwise the note given.
            auto targetNote = juce::String (target) == "G1" ? 31 : 37;

            if (juce::String (target) == "F")
                targetNote = std::abs (ownNote[name] - 29.0) < std::abs (ownNote[name] - 41.0) ? 29 : 41;

            EXPECT_EQ ((int) k["note"], targetNote) << name;
            const auto cents = centsBetween (noteHz (targetNote), hz);
            EXPECT_LE (std::abs (cents), 3.0) << name;
            worst = juce::jmax (worst, std::abs (cents));
        }

        std::cout << "[ tuned    ] factory kicks to " << target << ": worst " << juce::String (worst, 2) << " cents\n";
    }
}

// Folders of kicks as they come: the factory kicks and synthesised glides, some settling slowly
// from far above and some never settling (analyse shows "~"), at several rates, to several
// targets. Every kick with a pitch in reach is written, and judged by a measurement that shares
// nothing with DUVO's detector: resampling moves every partial by the ratio applied, so the
// strongest partial of the written file over that of the original gives the ratio, and the
// kick's known pitch (where a kick never settles, its steadiest stretch) times it the true pitch.
TEST (TuneTo, FoldersOfGlidingKicksAreTunedAndLandOnTheTarget)
{
    TemporaryFolder tmp;
    const juce::File factory (DUVO_FACTORY_KICKS_DIR);
    const auto glides = tmp.file ("glides/x").getParentDirectory();

    struct Kick
    {
        juce::File file;
        double knownHz; // 0: never settles
        PitchInfo own;
        double partialHz = 0.0;
    };

    std::vector<Kick> kicks;

    for (const auto& recipe : kickgen::factoryKicks)
        kicks.push_back ({ factory.getChildFile (recipe.fileName), kickgen::noteHz (recipe.midiNote), {} });

    for (const auto& g : TuningFixtures::testGlides)
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto file = glides.getChildFile ("glide " + juce::String (g.endHz) + " Hz " + juce::String (g.driftSemitones)
                                                   + " st " + juce::String ((int) rate) + ".wav");
            ASSERT_TRUE (KickFixtures::writeWav (file, TuningFixtures::glideKick (g, rate, rate == 48000.0 ? 2 : 1), rate));
            kicks.push_back ({ file, g.driftSemitones == 0.0 ? g.endHz : 0.0, {} });
        }

    bool someUnsteady = false;

    for (auto& k : kicks)
    {
        juce::AudioFormatManager formats;
        registerKickFormats (formats);
        const auto decoded = decodeKickFile (formats, k.file);
        ASSERT_NE (decoded, nullptr) << k.file.getFullPathName();
        k.own = detectPitch (decoded->buffer, decoded->sampleRate);
        k.partialHz = TuningFixtures::strongestPartialHz (decoded->buffer, decoded->sampleRate);
        someUnsteady = someUnsteady || k.own.approx;
    }

    ASSERT_TRUE (someUnsteady) << "the glides must include kicks analyse shows with ~";

    int inReach = 0, written = 0, withinThree = 0, warned = 0;
    double worst = 0.0;

    for (const auto* target : { "F1", "A1", "F" })
    {
        SCOPED_TRACE (target);
        const auto out = tmp.file (juce::String ("out-") + target + "/x").getParentDirectory();
        const auto run = render ({ factory.getFullPathName(), glides.getFullPathName(), "-o", out.getFullPathName(), "--tune-to", target });

        for (const auto& k : kicks)
        {
            const auto name = k.file.getFileNameWithoutExtension();
            SCOPED_TRACE (name.toStdString());
            ASSERT_TRUE (k.own.valid);

            // A pitch class alone: the nearest of its octaves that lie within 30 to 160 Hz.
            const auto ownNote = 69.0 + 12.0 * std::log2 (k.own.hz / 440.0);
            auto note = juce::String (target) == "F1" ? 29 : 33;

            if (juce::String (target) == "F")
            {
                auto distance = 1.0e9;

                for (const auto candidate : { 17, 29, 41, 53 })
                    if (noteHz (candidate) >= 30.0 && noteHz (candidate) <= 160.0 && std::abs (candidate - ownNote) < distance)
                        note = candidate, distance = std::abs (candidate - ownNote);
            }

            const auto noteText = juce::String (noteNames[(size_t) (note % 12)]) + juce::String (note / 12 - 1);

            const auto result = out.getChildFile (name + ".wav");

            if (std::abs (note - ownNote) > 12.0)
            {
                EXPECT_FALSE (result.exists());
                EXPECT_TRUE (run.output.contains ("cannot tune " + juce::String ("'") + k.file.getFullPathName() + "'")) << run.output;
                continue;
            }

            ++inReach;

            if (! result.exists())
            {
                ADD_FAILURE() << "not written\n"
                              << run.output;
                continue;
            }

            ++written;
            juce::AudioFormatManager formats;
            registerKickFormats (formats);
            const auto decoded = decodeKickFile (formats, result);
            ASSERT_NE (decoded, nullptr);
            const auto ratio = TuningFixtures::strongestPartialHz (decoded->buffer, decoded->sampleRate) / k.partialHz;
            const auto cents = centsBetween (noteHz (note), (k.knownHz > 0.0 ? k.knownHz : k.own.hz) * ratio);
            withinThree += std::abs (cents) <= 3.0 ? 1 : 0;
            worst = juce::jmax (worst, std::abs (cents));

            // The line tells the kick's own pitch ("~" when it moves), the ratio and what DUVO reads.
            const auto reading = detectPitch (decoded->buffer, decoded->sampleRate);
            const auto signedTenths = [] (double c) {
                const auto tenths = std::round (c * 10.0) / 10.0;
                return (tenths >= 0.0 ? "+" : "") + juce::String (tenths == 0.0 ? 0.0 : tenths, 1);
            };
            const auto line = run.output.fromFirstOccurrenceOf (result.getFullPathName() + ": ", false, false).upToFirstOccurrenceOf ("\n", false, false);
            EXPECT_TRUE (line.endsWith (", tuned " + pitchText (k.own) + " " + signedTenths (k.own.cents) + " (" + juce::String (k.own.hz, 2)
                                        + " Hz) to " + noteText + ": x" + juce::String (ratio, 3) + "; reads "
                                        + pitchText (reading) + " " + signedTenths (reading.cents)))
                << line;

            // Read more than 3 cents off by DUVO itself: said on stderr, with the reason.
            const auto readCents = centsBetween (noteHz (note), reading.hz);
            const auto warning = "warning: '" + k.file.getFullPathName() + "' tuned to " + noteText + " reads ";
            EXPECT_EQ (run.output.contains (warning), std::abs (readCents) > 3.0) << readCents << " cents\n"
                                                                                  << run.output;
            warned += std::abs (readCents) > 3.0 ? 1 : 0;
        }
    }

    std::cout << "[ tuned    ] " << written << " of " << inReach << " kicks in reach written, " << withinThree
              << " within 3 cents of the target by the independent measurement, worst " << juce::String (worst, 1) << " cents; "
              << warned << " read more than 3 cents off by DUVO's own reading\n";
    EXPECT_EQ (written, inReach);
    EXPECT_GE (withinThree, 0.8 * inReach);
    EXPECT_LE (worst, 100.0);
}

TEST (TuneTo, APitchClassTakesTheOctaveNearestTheKick)
{
    TemporaryFolder tmp;
    const auto kick = tmp.file ("A1.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kick, synthKick (33, 44100.0, 1, 190.0, 600), 44100.0)); // A1, 55 Hz

    const struct
    {
        const char* target;
        int expectedNote;
    } cases[] = {
        { "F", 29 },  // F1 is 4 down, F2 8 up
        { "D", 38 },  // D2 is 5 up, D1 7 down
        { "A", 33 },  // its own note
        { "bb", 34 }, // a lower-case flat name: A#1
        { "G#", 32 },
    };

    for (const auto& c : cases)
    {
        const auto out = tmp.file (juce::String ("out-") + c.target + ".wav");
        const auto run = render ({ kick.getFullPathName(), "-o", out.getFullPathName(), "--tune-to=" + juce::String (c.target) });
        ASSERT_EQ (run.exitCode, 0) << c.target << "\n"
                                    << run.output;
        EXPECT_EQ (pitchOfFile (out).note, c.expectedNote) << c.target;
    }
}

// Kicks that cannot be tuned fail on their own, with the reason; the others are still written,
// unsteady ones included.
TEST (TuneTo, KicksWithoutAPitchOrTooFarAwayFailAlone)
{
    TemporaryFolder tmp;
    const auto in = tmp.file ("in/x").getParentDirectory();

    // Silence: no pitch at all (a new buffer holds whatever its memory held before).
    juce::AudioBuffer<float> silence (1, 4410);
    silence.clear();
    ASSERT_TRUE (KickFixtures::writeWav (in.getChildFile ("Silence.wav"), silence, 44100.0));

    // Noise: no pitch worth the name, though the detector finds an unsteady one in it.
    juce::AudioBuffer<float> noise (1, 22050);
    juce::Random random (7);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f * std::exp (-i / 4000.0f));
    ASSERT_TRUE (KickFixtures::writeWav (in.getChildFile ("Noise.wav"), noise, 44100.0));

    // A pitch that never settles: two octaves up per second at a steady level, so even its
    // steadiest stretch moves about 0.7 semitone. analyse shows it with "~".
    juce::AudioBuffer<float> wobble (1, 44100);
    double phase = 0.0;
    for (int i = 0; i < wobble.getNumSamples(); ++i)
    {
        const auto hz = 40.0 * std::pow (2.0, 2.0 * i / 44100.0);
        phase += juce::MathConstants<double>::twoPi * hz / 44100.0;
        wobble.setSample (0, i, (float) (0.7 * std::sin (phase)));
    }
    const auto wobbleFile = in.getChildFile ("Wobble.wav");
    ASSERT_TRUE (KickFixtures::writeWav (wobbleFile, wobble, 44100.0));
    ASSERT_TRUE (pitchOfFile (wobbleFile).approx) << "the fixture must read as unsteady";

    // C2 is 7 semitones above F1, within reach; C3 is 19 above it.
    ASSERT_TRUE (KickFixtures::writeWav (in.getChildFile ("Good.wav"), synthKick (36, 44100.0, 1, 260.0, 350), 44100.0));
    ASSERT_TRUE (KickFixtures::writeWav (in.getChildFile ("High.wav"), synthKick (48, 44100.0, 1, 400.0, 350), 44100.0)); // C3, 131 Hz

    const auto out = tmp.file ("out/x").getParentDirectory();
    const auto run = render ({ in.getFullPathName(), "-o", out.getFullPathName(), "--tune-to", "F1" });
    EXPECT_EQ (run.exitCode, 1) << run.output;

    EXPECT_TRUE (run.output.contains ("cannot tune '" + in.getChildFile ("Silence.wav").getFullPathName() + "': it has no pitch"))
        << run.output;
    EXPECT_TRUE (run.output.contains ("cannot tune '" + in.getChildFile ("High.wav").getFullPathName() + "': from C3"))
        << run.output;
    EXPECT_TRUE (run.output.contains ("19.0 semitones down; tuning moves a kick 12 semitones at most")) << run.output;

    // The good kick is on F1; the unsteady ones are tuned too, their lines saying their pitch
    // moves; the others are not written.
    EXPECT_EQ (pitchOfFile (out.getChildFile ("Good.wav")).note, 29);

    for (const auto* unsteady : { "Noise.wav", "Wobble.wav" })
    {
        EXPECT_TRUE (out.getChildFile (unsteady).existsAsFile()) << unsteady;
        EXPECT_TRUE (run.output.contains (out.getChildFile (unsteady).getFullPathName() + ": ")) << run.output;
        EXPECT_TRUE (run.output.fromFirstOccurrenceOf (out.getChildFile (unsteady).getFullPathName() + ": ", false, false)
                         .upToFirstOccurrenceOf ("\n", false, false)
                         .contains (", tuned ~"))
            << run.output;
    }

    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

// Shaping follows the tuning: the voice plays the tuned kick and the chain shapes it, and the
// correction still puts what is written on the note.
TEST (TuneTo, ShapingAppliesToTheTunedKick)
{
    TemporaryFolder tmp;
    const auto kick = tmp.file ("Kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kick, synthKick (34, 48000.0, 2, 220.0, 500), 48000.0));

    const auto plain = tmp.file ("plain.wav");
    const auto shaped = tmp.file ("shaped.wav");
    ASSERT_EQ (render ({ kick.getFullPathName(), "-o", plain.getFullPathName(), "--tune-to", "G1" }).exitCode, 0);
    const auto run = render ({ kick.getFullPathName(), "-o", shaped.getFullPathName(), "--tune-to", "G1", "--punch", "0.8",
                               "--length", "0.4", "--tone", "0.5" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (", tuned A#1 ")) << run.output;
    EXPECT_TRUE (run.output.contains (" to G1: x")) << run.output;

    int plainLength = 0, shapedLength = 0;
    const auto p = pitchOfFile (plain, nullptr, &plainLength);
    const auto s = pitchOfFile (shaped, nullptr, &shapedLength);
    EXPECT_LT (shapedLength, plainLength); // LENGTH 0.4 shortened the tuned kick
    EXPECT_LE (std::abs (centsBetween (noteHz (31), p.hz)), 3.0);
    EXPECT_LE (std::abs (centsBetween (noteHz (31), s.hz)), 3.0);
}

TEST (TuneTo, BadNotesAreRefusedBeforeAnythingIsWritten)
{
    TemporaryFolder tmp;
    const auto kick = tmp.file ("kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kick, synthKick (33, 44100.0, 1, 190.0, 400), 44100.0));
    const auto out = tmp.file ("out.wav");

    // "F4294967297": an octave that would wrap round to 1 in an int.
    for (const auto* note : { "H1", "F##1", "F1.5", "F 1", "Fx", "C-2", "G#9", "A10", "F+1", "440", "-", "F4294967297" })
    {
        const auto run = render ({ kick.getFullPathName(), "-o", out.getFullPathName(), "--tune-to", note });
        EXPECT_EQ (run.exitCode, 2) << "'" << note << "'\n"
                                    << run.output;
        EXPECT_TRUE (run.output.contains ("--tune-to wants a note with its octave, C-1 to G9")) << run.output;
        EXPECT_FALSE (out.exists()) << note;
    }

    // The edges of the range are notes (the kick is too far from them to be tuned, though).
    for (const auto* note : { "C-1", "G9", "Cb0", "B#8" })
    {
        const auto run = render ({ kick.getFullPathName(), "-o", out.getFullPathName(), "--tune-to", note });
        EXPECT_EQ (run.exitCode, 1) << note << "\n"
                                    << run.output;
        EXPECT_TRUE (run.output.contains ("12 semitones at most")) << run.output;
    }

    EXPECT_FALSE (out.exists());

    const auto help = cli::runCli ({ "help", "render" });
    EXPECT_TRUE (help.output.contains ("--tune-to NOTE")) << help.output;
    EXPECT_TRUE (help.output.contains ("duvo-cli render ~/Kicks -o ~/Kicks-in-F --tune-to F")) << help.output;
}
