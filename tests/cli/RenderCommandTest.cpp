/*
 * Runs duvo-cli's render command as a child process on small generated kicks, then checks three
 * things: the exit code, the printed text and exactly what is left on disk. The exit codes form a
 * contract: 0 for a finished render, 1 when a kick or folder cannot be read or an output cannot be
 * written, 2 when the request itself is refused before anything is written. Expected audio comes
 * from the instrument run in this process or from a reference render by the command itself, so
 * changes to the sound need no stored files here. Every test works in its own temporary folder,
 * and several compare whole files byte for byte, which needs renders to be repeatable. Tests that
 * rely on permissions, symbolic links, inotify or mount namespaces are compiled only under
 * DUVO_LINUX_ONLY_TESTS.
 */
#include "support/CliRunner.h"
#include "support/WavContents.h"
#include "engine/ParameterIds.h"
#include "support/FavouritesLockHolder.h"
#include "support/KickFixtures.h"
#include "plugin/DuvoAudioProcessor.h"
#include "support/Files.h"
#include "library/OtherUser.h"
#include "platform/FileSystem.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#if DUVO_LINUX_ONLY_TESTS
 #include <fcntl.h>
 #include <sys/inotify.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using KickFixtures::TemporaryFolder;
using testfiles::bytesOf;
using testfiles::namesIn;

namespace
{
/** duvo-cli render with `args`, stdout and stderr together. */
cli::Run runCli (const juce::StringArray& args)
{
    // With both streams captured into one text, a test can look for a warning or an error in
    // run.output without caring which stream carried it.
    juce::StringArray all { "render" };
    all.addArray (args);
    return cli::runCli (all, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}

/** A decaying 50 Hz kick with different channels, 0.4 s at 44.1 kHz. */
juce::AudioBuffer<float> stereoKick()
{
    // The envelope falls by a factor of e every 44100 * 0.08 = 3528 samples, so the 17640 samples
    // cover five such steps and end near 0.8 * 0.0067 = 0.005. The first crest, about 5 ms in, is
    // near 0.75: below full scale as it stands, but far above it after a gain of 12 dB, which is
    // about four times.
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> kick (2, 17640);

    // Channel 0 starts from 0.8 and channel 1 from 0.7, so a render that swapped the channels or
    // copied one over the other would not match sample by sample.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kick.getNumSamples(); ++i)
            kick.setSample (c, i, (float) ((0.8 - 0.1 * c) * std::exp (-i / (rate * 0.08)) * std::sin (juce::MathConstants<double>::twoPi * 50.0 * i / rate)));

    return kick;
}

/** A kick in a temporary folder, with its bytes kept to show that nothing wrote over it. */
struct KickOnDisk
{
    // The members are initialised before this body runs, so the path in kick is ready here. EXPECT
    // is used because gtest's ASSERT macros return from the function, which a constructor does not
    // allow; a failed write is therefore reported but the test goes on.
    KickOnDisk()
    {
        EXPECT_TRUE (KickFixtures::writeWav (kick, stereoKick(), 44100.0));
        original = bytesOf (kick);
    }

    // Existence is checked first, so a kick that was deleted or moved counts as touched as well as
    // one with other bytes.
    bool untouched() const { return kick.existsAsFile() && bytesOf (kick) == original; }

    // Must stay declared before kick: members are initialised in the order of declaration, and the
    // path of kick is built from tmp.
    TemporaryFolder tmp;
    const juce::File kick = tmp.file ("Kicks/Deep Kick.wav");
    juce::MemoryBlock original;
};
} // namespace

// Renders one kick twice with equal settings, once through the command and once through a
// DuvoAudioProcessor in this process, and compares the samples. It ties the command's options to
// the instrument's parameters: an option wired to the wrong parameter or scaled differently shows
// up as a difference in the audio.
TEST (RenderCommand, WritesWhatTheInstrumentRendersForTheSameSettings)
{
    TemporaryFolder tmp;
    const auto kickFile = tmp.file ("Deep Kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kickFile, stereoKick(), 44100.0));
    const auto out = tmp.file ("out.wav");
    // The output exists beforehand and holds text, so the later read as a WAV file also proves
    // that the render replaced the old content instead of adding to it.
    ASSERT_TRUE (out.replaceWithText ("an older file, to be replaced"));

    const auto run = runCli ({ kickFile.getFullPathName(), "-o", out.getFullPathName(), "--transient", "0.6", "--punch", "0.7",
                               "--length", "0.5", "--tone", "0.4", "--output-db", "-3" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The same settings on an instrument in this process.
    DuvoAudioProcessor processor;
    ASSERT_TRUE (processor.session().loadSample (kickFile));
    // These must stay equal to the options passed to the command above, value for value, or the
    // two renders differ for a reason that has nothing to do with the code under test.
    const std::pair<const char*, float> settings[] = { { ParameterIds::transientAmount, 0.6f }, { ParameterIds::punchAmount, 0.7f }, { ParameterIds::lengthAmount, 0.5f }, { ParameterIds::toneAmount, 0.4f }, { ParameterIds::outputGainDb, -3.0f } };
    for (const auto& [id, value] : settings)
    {
        // The host-facing setter takes a position from 0 to 1, not the value in the parameter's
        // own units. A gain of -3 dB, for example, has to go through convertTo0to1 first; passed
        // directly it would lie outside that range.
        auto* parameter = processor.parameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::AudioBuffer<float> expected;
    double expectedRate = 0.0;
    ASSERT_TRUE (processor.session().renderProcessedKick (expected, expectedRate));

    const auto written = readWav (out);
    EXPECT_EQ (written.sampleRate, 44100.0);
    EXPECT_EQ (written.bitsPerSample, 24u);
    // Both sizes are asserted before the loops, since the loops index the written audio by the
    // size of the expected audio.
    ASSERT_EQ (written.audio.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (written.audio.getNumSamples(), expected.getNumSamples());
    EXPECT_LT (expected.getNumSamples(), 17640); // LENGTH 0.5 really shortened it

    // The tolerance is 1 / 8388608, one step of a 24-bit sample, because the file holds rounded
    // values while the expected buffer holds floats. ASSERT stops at the first difference instead
    // of printing thousands of them.
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (written.audio.getSample (c, i), expected.getSample (c, i), 1.0f / 8388608.0f) << c << ", " << i;

    // Nothing else is left beside it.
    EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// As sox does, a render that clips is written and says how many samples reached full scale.
TEST (RenderCommand, SaysWhenTheOutputClipped)
{
    // The expected number of clipped samples is counted from the written file and then looked for
    // in the warning, so the test does not depend on how many samples the processing happens to
    // push over.
    KickOnDisk k;

    for (const auto* outputDb : { "0", "12" })
    {
        const auto out = k.tmp.file (juce::String ("out-") + outputDb + ".wav");
        const auto run = runCli ({ k.kick.getFullPathName(), "-o", out.getFullPathName(), "--output-db", outputDb });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        // Full scale as the 24-bit file holds it: its largest and smallest codes.
        const auto written = readWav (out);
        int atFullScale = 0;
        for (int c = 0; c < written.audio.getNumChannels(); ++c)
            for (int i = 0; i < written.audio.getNumSamples(); ++i)
            {
                // A 24-bit sample runs from -8388608 to 8388607, so read back as a float the top
                // is 8388607 / 8388608, just under 1.0, while the bottom is exactly -1.0.
                // Comparing the top with 1.0 would miss every positive clip. Each channel counts
                // on its own: an instant at which both are at full scale adds two.
                const auto sample = written.audio.getSample (c, i);
                atFullScale += sample >= 8388607.0f / 8388608.0f || sample <= -1.0f ? 1 : 0;
            }

        if (atFullScale == 0)
        {
            EXPECT_FALSE (run.output.contains ("clipped")) << outputDb << "\n"
                                                           << run.output;
        }
        else
        {
            EXPECT_TRUE (run.output.contains (juce::String ("warning: '") + out.getFullPathName() + "' clipped: "
                                              + juce::String (atFullScale) + " samples at full scale"))
                << outputDb << " " << atFullScale << "\n"
                << run.output;
        }

        // Makes sure both branches above were really taken: no clipping at 0 dB, some at 12 dB.
        // Without it, a 12 dB render that stayed under full scale would pass through the first
        // branch and the warning would never be tested.
        EXPECT_EQ (atFullScale > 0, juce::String (outputDb) == "12") << outputDb << " " << atFullScale;
    }
}

#if DUVO_LINUX_ONLY_TESTS
// A render is a tool on its own, not an instrument: it reads none of the instrument's settings
// and never waits for them, even when another DUVO holds the favourites lock for good and the
// files there would block or cannot be read. inotify sees every open in the settings folder.
TEST (RenderCommand, ReadsNothingOfTheInstrumentsSettings)
{
    // Three states of the settings files, each of which would expose a read differently: a
    // readable file shows only in the inotify events, opening a FIFO for reading waits until
    // somebody opens it for writing, and a file with mode 0 cannot be opened by an ordinary user.
    enum class Kind
    {
        readable,
        fifo,
        unreadable
    };

    for (const auto kind : { Kind::readable, Kind::fifo, Kind::unreadable })
    {
        TemporaryFolder tmp;
        const auto kickFile = tmp.file ("Kicks/Deep Kick.wav");
        ASSERT_TRUE (KickFixtures::writeWav (kickFile, stereoKick(), 44100.0));
        const auto out = tmp.file ("Renders/out.wav");
        const auto home = tmp.file ("home/x").getParentDirectory();
        const auto settings = home.getChildFile (".config/Quillfen/DUVO");
        ASSERT_TRUE (settings.createDirectory());

        for (const auto& [name, text] : { std::pair { "favorites.xml", "<FAVOURITES/>" }, { "ui.xml", "<DUVO_UI uiScale=\"0.75\"/>" } })
        {
            const auto file = settings.getChildFile (name);
            const auto path = file.getFullPathName().toStdString();

            if (kind == Kind::fifo)
            {
                ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);
            }
            else
            {
                ASSERT_TRUE (file.replaceWithText (text));
            }

            if (kind == Kind::unreadable)
            {
                ASSERT_EQ (::chmod (path.c_str(), 0), 0);
            }
        }

        // Taken before the watch is added, so the holder's own open of the lock is not among the
        // events counted later. It lives until the end of the pass and so is still held while the
        // command runs.
        const FavouritesLockHolder stuck (settings.getChildFile ("favorites.xml"));
        ASSERT_TRUE (stuck.held);

        // Non-blocking, because the wanted result is that there are no events: a blocking read
        // would then wait for ever instead of returning.
        const auto watcher = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE (watcher, 0);
        ASSERT_GE (::inotify_add_watch (watcher, settings.getFullPathName().toRawUTF8(), IN_ALL_EVENTS), 0);

        // What was touched: the names of the files, "." for the folder itself.
        const auto touched = [watcher] {
            // Events are read in place through a pointer to inotify_event, so the raw bytes must
            // have that type's alignment.
            alignas (inotify_event) char buffer[4096];
            juce::StringArray names;
            // Reading takes the events out of the queue, so each call reports only what happened
            // since the one before. With nothing queued, read returns -1, the loop below does not
            // start and the list stays empty.
            const auto got = ::read (watcher, buffer, sizeof (buffer));

            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                names.add (event->len > 0 ? juce::String (event->name) : juce::String ("."));
                // Events vary in length: a fixed header, then len bytes of name padded with zeros,
                // or none when the event is about the folder itself. An event for ui.xml, for
                // example, takes 16 bytes of header and 16 of padded name, so the next one starts
                // 32 bytes further on.
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }

            return names;
        };

        // The watch works: an open of the folder itself is seen.
        const auto fd = ::open (settings.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE (fd, 0);
        ::close (fd);
        // This call also empties the queue of the events made by the open and close above. Left
        // there, they would be blamed on the command in the check after the render.
        EXPECT_TRUE (touched().contains ("."));

        // HOME is set for the child alone, so the .config folder below it is the one prepared and
        // watched here, not that of the user running the tests.
        const auto run = cli::runProgram ({ "env", "HOME=" + home.getFullPathName(), DUVO_CLI_PATH, "render", kickFile.getFullPathName(),
                                            "-o", out.getFullPathName(), "--punch", "0.5" },
                                          juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (out.existsAsFile());
        EXPECT_EQ (touched().joinIntoString (" "), "") << (int) kind;
        ::close (watcher);
    }
}
#endif

// Each case is one mistake in the arguments, with a part of the message that must name it. All of
// them have to end with exit code 2, which tells a wrong request from a render that failed with 1.
TEST (RenderCommand, BadUsageIsRefusedWithoutWritingAnything)
{
    TemporaryFolder tmp;
    const auto kickFile = tmp.file ("kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kickFile, stereoKick(), 44100.0));
    const auto out = tmp.file ("out.wav").getFullPathName();
    const auto kick = kickFile.getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* expectedText;
    };

    // Some cases fix how arguments are split. In "--transient -0.1" the value is taken although it
    // begins with a dash, so the complaint is about the range. "--output=" followed by a path does
    // not borrow that path as its value. "--punch" at the end lacks a value, whereas "--punch="
    // has an empty one that is no number. "nan" must be refused as text, since every range
    // comparison with a NaN is false and a check written that way could let it through.
    const Case cases[] = {
        { { kick, "-o", out, "--punch", "1.5" }, "--punch 1.5 is out of range" },
        { { kick, "-o", out, "--transient", "-0.1" }, "out of range" },
        { { kick, "-o", out, "--tone", "-1.01" }, "out of range" },
        { { kick, "-o", out, "--length", "2" }, "out of range" },
        { { kick, "-o", out, "--output-db", "12.5" }, "out of range" },
        { { kick, "-o", out, "--output-db", "-61" }, "out of range" },
        { { kick, "-o", out, "--tone", "bright" }, "wants a number" },
        { { kick, "-o", out, "--tone", "nan" }, "wants a number" },
        { { kick, "-o", out, "--punch" }, "needs a value" },
        { { kick, "-o", out, "--drive", "1" }, "unknown option" },
        { { kick }, "no output given" },
        { { "-o", out }, "no kick" },
        { { kick, kick, "-o", out }, "several kicks are written into a folder" },
        { { kick, "-o", out, "--format", "flac" }, "--format is for a folder" },
        { { kick, "--output=", out }, "needs a value" },
        { { kick, "-o", out, "--punch=" }, "wants a number" },
        { { kick, "-o", out, "--punch=loud" }, "wants a number, not 'loud'" },
        { { kick, "-o", out, "--drive=1" }, "unknown option '--drive'" },
    };

    for (const auto& c : cases)
    {
        const auto run = runCli (c.args);
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.expectedText)) << run.output;
        // The output never existed before the loop, so its mere presence after any case means
        // something was written.
        EXPECT_FALSE (juce::File (out).exists()) << c.args.joinIntoString (" ");
    }
}

// Three kicks that cannot be rendered for different reasons: no file, a file that is not audio,
// and a file that decodes but holds absurd samples. Each must give exit code 1 and name the kick,
// and none may leave an output behind.
TEST (RenderCommand, MissingOrUndecodableKickFailsCleanly)
{
    TemporaryFolder tmp;
    const auto broken = tmp.file ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    // 32-bit integers under a float header: read as floats, far beyond full scale.
    const auto damaged = tmp.file ("damaged.wav");
    // The bits of a large integer make a huge float: 0x7F000000, close to the top of the 32-bit
    // integer range, reads as about 1.7e38. Such a file opens without complaint, so only a look at
    // the sample values can tell that it is damaged.
    ASSERT_TRUE (KickFixtures::writeFloatWavWords (damaged, KickFixtures::integerSineWords (22050, 44100.0), 44100));
    const auto out = tmp.file ("out.wav");

    for (const auto& kick : { tmp.folder.getChildFile ("missing.wav"), broken, damaged })
    {
        const auto run = runCli ({ kick.getFullPathName(), "-o", out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("cannot read kick")) << run.output;
        EXPECT_TRUE (run.output.contains (kick.getFullPathName())) << run.output;
        EXPECT_FALSE (out.exists());
    }

    // The loop checks only the wording all three share. This run checks the reason given for the
    // damaged file: 60 dB over full scale is a sample value beyond 1000.
    const auto run = runCli ({ damaged.getFullPathName(), "-o", out.getFullPathName() });
    EXPECT_TRUE (run.output.contains ("': damaged: samples more than 60 dB over full scale")) << run.output;
    EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2); // only the broken and damaged kicks
}

// Tries to make the command write over its own input by every route used here: other spellings of
// the path, other names of the same file, links on either side, and a whole folder rendered into
// itself. Exit code 2 must come before any write, so the kick's bytes are compared after each
// attempt.
TEST (RenderCommand, NeverWritesOverTheKickItRenders)
{
    KickOnDisk k;
    const auto folder = k.kick.getParentDirectory();
    // A hard link is a second name for the same file and has nothing in its path that leads to the
    // first. Comparing paths, even fully resolved ones, cannot find it; the files themselves have
    // to be compared.
    const auto hardLink = k.tmp.file ("hard.wav");
    ASSERT_EQ (linkFile (k.kick, hardLink), 0);
#if DUVO_LINUX_ONLY_TESTS
    const auto link = k.tmp.file ("link.wav");
    ASSERT_TRUE (k.kick.createSymbolicLink (link, true));
#endif

    // Kept as strings, so that each spelling reaches the command just as it is written here.
    const juce::String outputs[] = {
        k.kick.getFullPathName(),
        folder.getFullPathName() + "/./Deep Kick.wav",
        folder.getFullPathName() + "//Deep Kick.wav",
        folder.getFullPathName() + "/../Kicks/Deep Kick.wav",
        hardLink.getFullPathName(), // another name of the same file
#if DUVO_LINUX_ONLY_TESTS
        link.getFullPathName(), // the link leads to the kick
#endif
    };

    for (const auto& output : outputs)
    {
        // Punch at 1 gives the render a sound of its own, so an accidental write over the kick
        // could not leave the same bytes behind.
        const auto run = runCli ({ k.kick.getFullPathName(), "-o", output, "--punch", "1" });
        EXPECT_EQ (run.exitCode, 2) << output << "\n"
                                    << run.output;
        EXPECT_TRUE (run.output.contains ("itself: choose another output")) << run.output;
        EXPECT_TRUE (k.untouched()) << output;
    }

#if DUVO_LINUX_ONLY_TESTS
    // The other way round: the kick given through the link, the output the kick itself.
    EXPECT_EQ (runCli ({ link.getFullPathName(), "-o", k.kick.getFullPathName() }).exitCode, 2);
    EXPECT_TRUE (k.untouched());
#endif

    // A folder rendered into itself would write each kick over itself.
    const auto intoItself = runCli ({ folder.getFullPathName(), "-o", folder.getFullPathName() });
    // The folder's one kick would become "Deep Kick.wav" in the same folder, which is the kick
    // itself. The listing below also rules out a copy written there under another name.
    EXPECT_EQ (intoItself.exitCode, 2) << intoItself.output;
    EXPECT_TRUE (k.untouched());
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Deep Kick.wav" }));

#if DUVO_LINUX_ONLY_TESTS
    // "side/.." after a link leads where the link leads, not back to Kicks: the kick read is the
    // one the system names, the one the check against the output looked at. Read as text, the
    // path named this kick, which was then written over as if it were not the input.
    auto quieter = stereoKick();
    // Half the level gives the second kick other bytes under the same file name, so the rendered
    // output reveals which of the two was read.
    quieter.applyGain (0.5f);
    const auto other = k.tmp.file ("Other/Deep Kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (other, quieter, 44100.0));
    ASSERT_TRUE (k.tmp.file ("Other/Sub").createDirectory());
    // Called on the target with the place of the link as argument: Kicks/side becomes a link to
    // Other/Sub. The system therefore resolves "Kicks/side/.." to Other, while shortening the same
    // text would give Kicks.
    ASSERT_TRUE (k.tmp.file ("Other/Sub").createSymbolicLink (folder.getChildFile ("side"), true));
    const auto throughLink = folder.getFullPathName() + "/side/../Deep Kick.wav";
    const auto otherBytes = bytesOf (other);

    // Allowed, because the kick read is the one in Other and the output is a different file. This
    // really replaces k.kick, so untouched() no longer holds from here on and the checks below
    // compare files directly.
    EXPECT_EQ (runCli ({ throughLink, "-o", k.kick.getFullPathName(), "--punch", "1" }).exitCode, 0);
    EXPECT_EQ (runCli ({ other.getFullPathName(), "-o", k.tmp.file ("expected.wav").getFullPathName(), "--punch", "1" }).exitCode, 0);
    // Equal to a render of the other kick given by its plain path, which proves that the path
    // through the link was read as the system resolves it.
    EXPECT_EQ (bytesOf (k.kick), bytesOf (k.tmp.file ("expected.wav")));
    EXPECT_EQ (bytesOf (other), otherBytes);
    // Here both paths end at the same file although their texts differ, so the render must be
    // refused.
    EXPECT_EQ (runCli ({ throughLink, "-o", other.getFullPathName() }).exitCode, 2);
    EXPECT_EQ (bytesOf (other), otherBytes);
#endif
}

// A shell pattern that happens to match one kick must work as one that matches several.
TEST (RenderCommand, OneKickIntoAnExistingFolderIsWrittenIntoIt)
{
    KickOnDisk k;
    const auto folder = k.tmp.file ("Renders");
    ASSERT_TRUE (folder.createDirectory());
    // The same kick rendered to a plain file name serves as the reference: going into a folder may
    // change the name of the output but not its content.
    const auto asFile = k.tmp.file ("as-file.wav");
    ASSERT_EQ (runCli ({ k.kick.getFullPathName(), "-o", asFile.getFullPathName() }).exitCode, 0);

    // With and without the trailing slash the meaning is the same. The second pass finds the file
    // of the first and replaces it, so the folder still lists a single name.
    for (const auto& output : { folder.getFullPathName(), folder.getFullPathName() + "/" })
    {
        const auto run = runCli ({ k.kick.getFullPathName(), "-o", output });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (namesIn (folder), juce::StringArray { k.kick.getFileNameWithoutExtension() + ".wav" }) << output;
        EXPECT_TRUE (folder.getChildFile (k.kick.getFileNameWithoutExtension() + ".wav").hasIdenticalContentTo (asFile)) << output;
    }

    // The format of the files written into a folder can be chosen for one kick too.
    EXPECT_EQ (runCli ({ k.kick.getFullPathName(), "-o", folder.getFullPathName(), "--format", "flac" }).exitCode, 0);
    EXPECT_TRUE (folder.getChildFile (k.kick.getFileNameWithoutExtension() + ".flac").existsAsFile());
}

// The extension chooses the format in either case of letters, and every format must carry the same
// 24-bit audio as a WAV reference made with the same tone setting. Extensions without a writer are
// refused, even when a file of that name is already there.
TEST (RenderCommand, WritesTheFormatItsExtensionNames)
{
    KickOnDisk k;
    const auto reference = k.tmp.file ("reference.wav");
    ASSERT_EQ (runCli ({ k.kick.getFullPathName(), "-o", reference.getFullPathName(), "--tone", "0.5" }).exitCode, 0);
    const auto expected = readWav (reference);
    ASSERT_GT (expected.audio.getNumSamples(), 0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The second of each pair is the name JUCE's reader reports for the format it recognised in
    // the content.
    const std::pair<const char*, const char*> written[] = {
        { "out.WAV", "WAV file" },
        { "out.aif", "AIFF file" },
        { "out.aiff", "AIFF file" },
        { "out.flac", "FLAC file" },
        { "out.FLAC", "FLAC file" },
    };

    for (const auto& [name, formatName] : written)
    {
        const auto file = k.tmp.file (juce::String ("formats/") + name);
        const auto run = runCli ({ k.kick.getFullPathName(), "-o", file.getFullPathName(), "--tone=0.5" });
        ASSERT_EQ (run.exitCode, 0) << name << "\n"
                                    << run.output;

        // Read by its content alone: the extension must not be what makes it readable.
        const auto renamed = file.getSiblingFile ("content");
        ASSERT_TRUE (file.moveFileTo (renamed));
        std::unique_ptr<juce::AudioFormatReader> reader;

        // Each format is offered a fresh stream and takes ownership of it through release(). The
        // argument true makes a format that does not recognise the content delete the stream, so
        // failed attempts leave nothing open.
        for (auto* format : formats)
            if (auto* r = format->createReaderFor (renamed.createInputStream().release(), true))
            {
                reader.reset (r);
                break;
            }

        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->getFormatName(), formatName) << name;
        EXPECT_EQ (reader->bitsPerSample, 24u) << name;
        EXPECT_EQ (reader->sampleRate, 44100.0) << name;
        // Asserted before the comparison, because the loops below index the reference by the sizes
        // of this file.
        ASSERT_EQ ((int) reader->numChannels, expected.audio.getNumChannels()) << name;
        ASSERT_EQ ((int) reader->lengthInSamples, expected.audio.getNumSamples()) << name;

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (audio.getSample (c, i), expected.audio.getSample (c, i), 1.0f / 8388608.0f) << name << " " << c << ", " << i;

        // The reader holds the file open, and Windows does not delete an open file, so it goes
        // first. The file has to be gone before the next pass, which moves its own output to the
        // same name, "content".
        reader.reset();
        renamed.deleteFile();
    }

    // No writer for these: refused before anything is written, an existing file left alone.
    const auto kept = k.tmp.file ("refused/out.mp3");
    ASSERT_TRUE (kept.replaceWithText ("someone's mp3"));

    // "out.wav.bak" shows that only the last extension counts, and "out" that a name without one
    // gets no default format.
    for (const auto* name : { "out.mp3", "out.ogg", "out.txt", "out", "out.wav.bak" })
    {
        const auto file = k.tmp.file (juce::String ("refused/") + name);
        const auto run = runCli ({ k.kick.getFullPathName(), "-o", file.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2) << name;
        EXPECT_TRUE (run.output.contains ("names no format")) << run.output;
    }

    // Only the file placed there beforehand may be listed: neither an output nor a partly written
    // file under another name.
    EXPECT_EQ (namesIn (kept.getParentDirectory()), juce::StringArray ({ "out.mp3" }));
    EXPECT_EQ (kept.loadFileAsString(), "someone's mp3");
}

// File systems commonly limit a name to 255 bytes. Writing first to a neighbour named after the
// output plus a suffix would break near that limit: 250 bytes leave room for 5 more, 255 for none.
// Such outputs must still be written, and with the same bytes as under a short name.
TEST (RenderCommand, EveryOutputNameTheDiskTakesIsWritten)
{
    KickOnDisk k;
    const auto reference = k.tmp.file ("reference.wav");
    ASSERT_EQ (runCli ({ k.kick.getFullPathName(), "-o", reference.getFullPathName() }).exitCode, 0);

    // Names of 250 and 255 bytes, new and in place of an older render.
    for (const auto& [bytes, replacing] : { std::pair { 250, false }, { 255, false }, { 250, true }, { 255, true } })
    {
        const auto output = k.tmp.file ("long/" + KickFixtures::fileNameOfBytes (bytes));
        // Checks the fixture itself. The length is measured in UTF-8 bytes because the limit on
        // Linux counts bytes, not characters.
        ASSERT_EQ ((int) output.getFileName().getNumBytesAsUTF8(), bytes);

        if (replacing)
        {
            ASSERT_TRUE (output.appendText ("older render")); // the framework's replaceWithText fails at this length
        }

        const auto run = runCli ({ k.kick.getFullPathName(), "-o", output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << bytes << " bytes\n"
                                    << run.output;
        // Equality with the reference also shows that nothing of the older render's text remains
        // in the file.
        EXPECT_EQ (bytesOf (output), bytesOf (reference)) << bytes << " bytes";
        EXPECT_EQ (namesIn (output.getParentDirectory()), juce::StringArray { output.getFileName() });
        // Leaves the folder empty for the next case, so that a case that is not replacing starts
        // without a file and the listing above can expect a single name.
        output.deleteFile();
    }
}

// Both forms of each option must lead to the same bytes. The negative numbers matter in the spaced
// form, where "-0.7" and "-4.5" must be taken as values and not as options.
TEST (RenderCommand, OptionsTakeTheirValueAfterASpaceOrAnEqualsSign)
{
    KickOnDisk k;
    const auto spaced = k.tmp.file ("spaced.wav");
    const auto joined = k.tmp.file ("joined.wav");

    ASSERT_EQ (runCli ({ k.kick.getFullPathName(), "-o", spaced.getFullPathName(), "--transient", "0.3", "--punch", "0.6",
                         "--length", "0.4", "--tone", "-0.7", "--output-db", "-4.5" })
                   .exitCode,
               0);
    // Also puts the options before the kick and uses --output in place of -o, so the order of the
    // arguments and the long name are covered by the same comparison.
    ASSERT_EQ (runCli ({ "--transient=0.3", "--punch=0.6", "--length=0.4", "--tone=-0.7", "--output-db=-4.5",
                         "--output=" + joined.getFullPathName(), k.kick.getFullPathName() })
                   .exitCode,
               0);

    EXPECT_EQ (bytesOf (spaced), bytesOf (joined));
}

#if DUVO_LINUX_ONLY_TESTS
// Three reasons for a failed write: a missing folder, a folder without write permission and a
// read-only file. Each must give exit code 1 with its own message, and an older render must stay
// as it was with no other file beside it.
TEST (RenderCommand, FailedWritesKeepTheOldFileAndSayWhy)
{
    KickOnDisk k;

    // No such folder.
    const auto missing = k.tmp.folder.getChildFile ("no/such/out.wav");
    const auto noFolder = runCli ({ k.kick.getFullPathName(), "-o", missing.getFullPathName() });
    EXPECT_EQ (noFolder.exitCode, 1);
    EXPECT_TRUE (noFolder.output.contains ("no such folder '" + missing.getParentDirectory().getFullPathName() + "'")) << noFolder.output;
    EXPECT_FALSE (missing.getParentDirectory().exists());

    // Permission denied: a folder the user cannot write to, holding an older render. Root may
    // write anywhere, so then the render runs as the unprivileged user "nobody".
    const auto locked = k.tmp.file ("locked/out.wav");
    ASSERT_TRUE (locked.replaceWithText ("older render"));
    // Without write permission on the folder, no file can be created in it or renamed into place,
    // whatever the permissions of out.wav itself.
    ASSERT_TRUE (locked.getParentDirectory().setReadOnly (true));

    // Root is not held back by permission bits, so the case would not fail for it. The command
    // list stays empty for an ordinary user and otherwise starts with setpriv, which drops to user
    // and group 65534 before the render starts.
    const auto renderAsUser = [&] (const juce::File& output) {
        juce::StringArray command;
        if (::geteuid() == 0)
            command = { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "-u", "DISPLAY" };
        command.addArray ({ DUVO_CLI_PATH, "render", k.kick.getFullPathName(), "-o", output.getFullPathName() });
        return cli::runProgram (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    };

    const auto denied = renderAsUser (locked);
    // Restored before the checks, so the folder does not stay locked when one of them fails.
    locked.getParentDirectory().setReadOnly (false);
    EXPECT_EQ (denied.exitCode, 1) << denied.output;
    EXPECT_TRUE (denied.output.contains ("cannot write '" + locked.getFullPathName() + "': permission denied")) << denied.output;
    EXPECT_EQ (locked.loadFileAsString(), "older render");
    EXPECT_EQ (namesIn (locked.getParentDirectory()), juce::StringArray ({ "out.wav" }));

    // A read-only file in a folder open to everyone: the folder would allow replacing it, but the
    // user made the file read-only.
    const auto open = k.tmp.file ("open/out.wav");
    ASSERT_TRUE (open.replaceWithText ("kept render"));
    // Replacing a file by renaming another over it needs permission on the folder only. With mode
    // 0777 on the folder and 0444 on the file the system would let that happen, so the command has
    // to look at the file's own mode to refuse.
    ASSERT_EQ (::chmod (open.getParentDirectory().getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (::chmod (open.getFullPathName().toRawUTF8(), 0444), 0);

    const auto readOnly = renderAsUser (open);
    EXPECT_EQ (readOnly.exitCode, 1) << readOnly.output;
    EXPECT_TRUE (readOnly.output.contains ("permission denied: '" + open.getFullPathName() + "' is read-only")) << readOnly.output;
    EXPECT_EQ (open.loadFileAsString(), "kept render");
    EXPECT_EQ (namesIn (open.getParentDirectory()), juce::StringArray ({ "out.wav" }));
}
#endif

#if DUVO_LINUX_ONLY_TESTS
// A sub-folder its user may not read holds kicks nobody saw: both commands name it, say why and
// fail, and still do the rest. Root reads any folder, so then they run as "nobody".
TEST (RenderCommand, AFolderThatCannotBeReadIsNamedAndFailsTheRun)
{
    KickOnDisk k;
    const auto locked = k.tmp.file ("Kicks/Locked");
    ASSERT_TRUE (locked.createDirectory());
    // A real kick, so leaving it out in silence would lose a render the user asked for.
    ASSERT_TRUE (k.kick.copyFileTo (locked.getChildFile ("Hidden.wav")));
    const auto out = k.tmp.file ("Out");
    ASSERT_TRUE (out.createDirectory());
    // Comes after the last file and folder have been made, Out included, and before the mode is
    // taken away, so that the command's user can read the kick and write the render.
    otheruser::giveTreeToUser (k.tmp.folder);
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    const auto asUser = [&] (const juce::StringArray& args) {
        juce::StringArray command { DUVO_CLI_PATH };
        command.addArray (args);
        return cli::runProgram (otheruser::asUser (command), juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    };
    const auto folder = k.kick.getParentDirectory().getFullPathName();
    // Both commands must run before the mode is given back below, as each of them has to meet the
    // locked folder. The checks wait until after that, when nothing is locked any more.
    const auto render = asUser ({ "render", "-r", folder, "-o", out.getFullPathName() });
    const auto analyse = asUser ({ "analyse", "-r", folder });
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (render.exitCode, 1) << render.output;
    EXPECT_TRUE (render.output.contains ("cannot read the folder '" + locked.getFullPathName() + "': permission denied")) << render.output;
    // The readable kick is still rendered, and no empty Locked folder appears in the output for
    // the one that could not be read.
    EXPECT_EQ (namesIn (out), juce::StringArray ({ "Deep Kick.wav" }));
    EXPECT_EQ (analyse.exitCode, 1) << analyse.output;
    EXPECT_TRUE (analyse.output.contains (locked.getFullPathName() + ": cannot read the folder: permission denied")) << analyse.output;
    EXPECT_TRUE (analyse.output.contains ("Deep Kick")) << analyse.output;
}
#endif

#if DUVO_LINUX_ONLY_TESTS
// Checks that a write that runs out of room leaves the older render whole. The real disk cannot be
// filled for that, so the render goes to a tiny tmpfs that exists only inside the child's mount
// namespace. Systems that do not permit this skip the test.
TEST (RenderCommand, AFullDiskKeepsTheOldFileAndSaysSo)
{
    // A tiny file system of its own, in a private mount namespace, filled nearly to the brim.
    if (cli::runProgram ({ "unshare", "-rm", "true" }).exitCode != 0)
        GTEST_SKIP() << "this system allows no private mount namespace (unshare -rm), so no small file system can be made";

    KickOnDisk k;
    const auto mountPoint = k.tmp.file ("small");
    ASSERT_TRUE (mountPoint.createDirectory());

    // $1 is the mount point, $2 the command and $3 the kick. The filler takes 200 of 256 KB,
    // leaving at most 56, while the kick at full length needs 17640 * 2 * 3 = 105840 bytes at 24
    // bits. The exit code is saved in rc at once because the next command overwrites $?. The old
    // file and the listing are printed by the script itself, since the mount cannot be seen from
    // this process. ls -A shows hidden names too, so a temporary file with a leading dot would
    // appear.
    const auto script = juce::String ("mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 99; "
                                      "printf 'older render' > \"$1/out.wav\"; head -c 200k /dev/zero > \"$1/filler\"; "
                                      "\"$2\" render \"$3\" -o \"$1/out.wav\"; rc=$?; "
                                      "printf '\\n[%s] [' \"$(cat \"$1/out.wav\")\"; ls -A \"$1\" | tr '\\n' ' '; printf ']'; exit $rc");

    // The second "sh" only fills $0, so that the mount point becomes $1.
    const auto run = cli::runProgram ({ "unshare", "-rm", "sh", "-c", script, "sh", mountPoint.getFullPathName(), DUVO_CLI_PATH,
                                        k.kick.getFullPathName() },
                                      juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    // 99 is the script's own code for a failed mount, kept apart from the exit codes of the render
    // so that a system without tmpfs is skipped and not counted as a failure.
    if (run.exitCode == 99)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << run.output;

    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("': disk full")) << run.output;
    // The space before the last bracket comes from tr, which turns the newline after each listed
    // name into a space.
    EXPECT_TRUE (run.output.contains ("[older render] [filler out.wav ]")) << run.output; // old file whole, no leftovers
}
#endif

// Follows runs with several inputs from the plain case to partial failure and refusal. A bad kick
// costs only its own output and turns the exit code into 1, while a bad request gives 2 and writes
// nothing at all.
TEST (RenderCommand, RendersSeveralKicksAndFoldersIntoAFolder)
{
    KickOnDisk k;
    const auto folder = k.kick.getParentDirectory();
    juce::AiffAudioFormat aiff;
    const auto second = folder.getChildFile ("Sub 2.aif");
    ASSERT_TRUE (KickFixtures::write (second, aiff, KickFixtures::sine (1, 9000, 48000.0, 50.0), 48000.0, 16));
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not a kick"));
    // One level further down, so it must not be rendered: without --recursive a folder stands for
    // the kicks directly inside it. The text file above must be passed over too, without an error.
    ASSERT_TRUE (KickFixtures::writeWav (k.tmp.file ("Kicks/deeper/Skipped.wav"), stereoKick(), 44100.0));
    const auto third = k.tmp.file ("Other/Third.wav");
    ASSERT_TRUE (KickFixtures::writeWav (third, KickFixtures::sine (2, 6000, 44100.0, 60.0), 44100.0));

    const auto out = k.tmp.file ("Renders");
    ASSERT_TRUE (out.createDirectory());
    ASSERT_TRUE (out.getChildFile ("Third.wav").replaceWithText ("an older render, to be replaced"));

    const auto run = runCli ({ folder.getFullPathName(), third.getFullPathName(), "-o", out.getFullPathName(), "--length=0.5", "--punch", "0.4" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The AIFF kick comes out as "Sub 2.wav": without --format the files written into a folder are
    // WAV, whatever the format of the kick.
    EXPECT_EQ (namesIn (out), juce::StringArray ({ "Deep Kick.wav", "Sub 2.wav", "Third.wav" }));

    // Each is what a render of that kick alone with the same settings writes.
    for (const auto& kick : { k.kick, second, third })
    {
        // Used again on each pass, the render of the next kick replacing the one before. The two
        // option forms are swapped against the run above, which must make no difference.
        const auto alone = k.tmp.file ("alone.wav");
        ASSERT_EQ (runCli ({ kick.getFullPathName(), "-o", alone.getFullPathName(), "--length", "0.5", "--punch=0.4" }).exitCode, 0);
        EXPECT_EQ (bytesOf (out.getChildFile (kick.getFileNameWithoutExtension() + ".wav")), bytesOf (alone)) << kick.getFileName();
    }

    // In another format.
    const auto flacs = k.tmp.file ("Flacs");
    ASSERT_TRUE (flacs.createDirectory());
    ASSERT_EQ (runCli ({ folder.getFullPathName(), "-o", flacs.getFullPathName(), "--format=flac" }).exitCode, 0);
    EXPECT_EQ (namesIn (flacs), juce::StringArray ({ "Deep Kick.flac", "Sub 2.flac" }));

    // A kick that cannot be read does not stop the others, but the exit code tells.
    ASSERT_TRUE (k.tmp.file ("Broken/Broken.wav").replaceWithText ("not audio"));
    const auto partly = k.tmp.file ("Partly");
    ASSERT_TRUE (partly.createDirectory());
    // The broken kick is given first, so Third.wav can only appear if the run carries on after the
    // failure.
    const auto partlyRun = runCli ({ k.tmp.file ("Broken/Broken.wav").getFullPathName(), third.getFullPathName(), "-o", partly.getFullPathName() });
    EXPECT_EQ (partlyRun.exitCode, 1);
    EXPECT_TRUE (partlyRun.output.contains ("cannot read kick")) << partlyRun.output;
    EXPECT_EQ (namesIn (partly), juce::StringArray ({ "Third.wav" }));

    // Refused before anything is written: an output that is not an existing folder, and a format
    // without a writer.
    const auto empty = k.tmp.file ("Empty");
    ASSERT_TRUE (empty.createDirectory());

    struct Refusal
    {
        juce::StringArray args;
        const char* expectedText;
    };
    // The first output does not exist and the second is a file, in fact one of the kicks; several
    // kicks need a folder that is already there. The third has a good folder but a format that
    // cannot be written.
    const Refusal refusals[] = {
        { { k.kick.getFullPathName(), third.getFullPathName(), "-o", k.tmp.folder.getChildFile ("New").getFullPathName() }, "is not an existing folder" },
        { { k.kick.getFullPathName(), third.getFullPathName(), "-o", third.getFullPathName() }, "is not an existing folder" },
        { { folder.getFullPathName(), "-o", empty.getFullPathName(), "--format", "mp3" }, "--format wants wav, aif, aiff or flac" },
    };

    for (const auto& r : refusals)
    {
        const auto refused = runCli (r.args);
        EXPECT_EQ (refused.exitCode, 2) << r.args.joinIntoString (" ");
        EXPECT_TRUE (refused.output.contains (r.expectedText)) << refused.output;
        EXPECT_TRUE (namesIn (empty).isEmpty());
    }

    EXPECT_FALSE (k.tmp.folder.getChildFile ("New").exists());
    EXPECT_TRUE (k.untouched());

    // A folder without kicks is reported.
    const auto none = runCli ({ empty.getFullPathName(), "-o", out.getFullPathName() });
    // Exit code 1 and not 2: the request is well formed, there is just nothing to render.
    EXPECT_EQ (none.exitCode, 1);
    EXPECT_TRUE (none.output.contains ("no kick files in")) << none.output;
}

// Kicks that would get the same name are all written, each later one under a name that says
// which kick it came from; no kick is written over, and each file is that kick's render.
TEST (RenderCommand, KicksThatWouldShareANameAreAllWritten)
{
    TemporaryFolder tmp;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    // All three would become bd.wav. The two in In differ only by extension, and the third comes
    // from another folder, so the clash is met both within one input and between inputs.
    const auto aif = tmp.file ("In/bd.aif"), flacFile = tmp.file ("In/bd.flac"), other = tmp.file ("Other/bd.wav");
    ASSERT_TRUE (KickFixtures::write (aif, aiff, KickFixtures::sine (1, 9000, 48000.0, 50.0), 48000.0, 16));
    ASSERT_TRUE (KickFixtures::write (flacFile, flac, KickFixtures::sine (1, 8000, 44100.0, 60.0), 44100.0, 16));
    ASSERT_TRUE (KickFixtures::writeWav (other, stereoKick(), 44100.0));
    const auto out = tmp.file ("Out");
    ASSERT_TRUE (out.createDirectory());

    const auto run = runCli ({ tmp.file ("In").getFullPathName(), other.getFullPathName(), "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The list is in sorted order, in which the space after "bd" comes before the dot, so the
    // renamed files stand first. The plain name belongs to bd.aif, the first kick of the first
    // input.
    EXPECT_EQ (namesIn (out), juce::StringArray ({ "bd (from bd.flac).wav", "bd (from bd.wav).wav", "bd.wav" }));

    const struct
    {
        juce::File kick;
        const char* written;
    } expected[] = {
        { aif, "bd.wav" },
        { flacFile, "bd (from bd.flac).wav" },
        { other, "bd (from bd.wav).wav" },
    };

    for (const auto& e : expected)
    {
        const auto alone = tmp.file ("alone.wav");
        ASSERT_EQ (runCli ({ e.kick.getFullPathName(), "-o", alone.getFullPathName() }).exitCode, 0);
        // Compares each file with a render of its kick alone. The names by themselves would not
        // reveal two renders that had changed places.
        EXPECT_EQ (bytesOf (out.getChildFile (e.written)), bytesOf (alone)) << e.written;
    }

    // The lines of the renamed ones say why.
    for (const auto* renamed : { "bd (from bd.flac).wav", "bd (from bd.wav).wav" })
        EXPECT_TRUE (run.output.contains (out.getChildFile (renamed).getFullPathName() + ": ")
                     && run.output.fromFirstOccurrenceOf (out.getChildFile (renamed).getFullPathName(), false, false)
                            .upToFirstOccurrenceOf ("\n", false, false)
                            .endsWith (" (renamed: 'bd.wav' is the render of '" + aif.getFullPathName() + "')"))
            << run.output;

    EXPECT_FALSE (run.output.fromFirstOccurrenceOf (out.getChildFile ("bd.wav").getFullPathName() + ": ", false, false)
                      .upToFirstOccurrenceOf ("\n", false, false)
                      .contains ("renamed"))
        << run.output;

    // Names that differ only in case are one name on a disk that ignores case (Windows): both
    // kicks are written there too.
    ASSERT_TRUE (KickFixtures::write (tmp.file ("Case/Kick.aif"), aiff, KickFixtures::sine (1, 9000, 48000.0, 50.0), 48000.0, 16));
    // The inputs differ in extension too, so both can exist on a disk that ignores case. Their
    // outputs, Kick.wav and kick.wav, would be one file there.
    ASSERT_TRUE (KickFixtures::write (tmp.file ("Case/kick.flac"), flac, KickFixtures::sine (1, 8000, 44100.0, 60.0), 44100.0, 16));
    const auto caseOut = tmp.file ("CaseOut");
    ASSERT_TRUE (caseOut.createDirectory());
    const auto cased = runCli ({ tmp.file ("Case").getFullPathName(), "-o", caseOut.getFullPathName() });
    EXPECT_EQ (cased.exitCode, 0) << cased.output;
    // Only the number is checked, because the names depend on whether the disk tells the cases
    // apart.
    EXPECT_EQ (namesIn (caseOut).size(), 2) << namesIn (caseOut).joinIntoString (", ") << "\n"
                                            << cased.output;

    // A renamed file still never goes over a kick: here the name it would take is another name
    // (a hard link) of one of the kicks.
    const auto trap = tmp.file ("Trap/x").getParentDirectory();
    ASSERT_TRUE (trap.createDirectory());
    // The name the second kick below will be given: bd.aif takes bd.wav, so Other/bd.wav moves to
    // "bd (from bd.wav).wav". That name is already a hard link to bd.flac, a kick of the same run,
    // and writing through it would destroy that kick.
    const auto linked = trap.getChildFile ("bd (from bd.wav).wav");
    ASSERT_EQ (linkFile (flacFile, linked), 0);
    const auto before = bytesOf (flacFile);
    const auto refused = runCli ({ aif.getFullPathName(), other.getFullPathName(), flacFile.getFullPathName(), "-o", trap.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 2) << refused.output;
    EXPECT_TRUE (refused.output.contains ("'" + linked.getFullPathName() + "' is the kick '" + flacFile.getFullPathName()
                                          + "' itself: choose another output"))
        << refused.output;
    EXPECT_EQ (bytesOf (flacFile), before);
    // No bd.wav either, although the name for the first kick was free: all the outputs are checked
    // before the first render is written.
    EXPECT_EQ (namesIn (trap), juce::StringArray ({ "bd (from bd.wav).wav" }));
}

// --recursive reads sub-folders as analyse does and writes the same sub-folders under the output.
TEST (RenderCommand, RecursiveWritesTheSameSubFoldersUnderTheOutput)
{
    TemporaryFolder tmp;
    juce::AiffAudioFormat aiff;
    const auto in = tmp.file ("In/x").getParentDirectory();
    ASSERT_TRUE (KickFixtures::writeWav (tmp.file ("In/Top.wav"), stereoKick(), 44100.0));
    ASSERT_TRUE (KickFixtures::writeWav (tmp.file ("In/Vol 1/A.wav"), KickFixtures::sine (1, 6000, 44100.0, 60.0), 44100.0));
    ASSERT_TRUE (KickFixtures::write (tmp.file ("In/Vol 1/Deep/B.aif"), aiff, KickFixtures::sine (1, 9000, 48000.0, 50.0), 48000.0, 16));
    // A sub-folder without kicks. The listing below expects no Empty folder under the output, so
    // sub-folders are made only where a render goes.
    ASSERT_TRUE (tmp.file ("In/Empty/notes.txt").replaceWithText ("not a kick"));
#if DUVO_LINUX_ONLY_TESTS
    // Points back at the folder that contains it, so a search that followed links would go round
    // in circles and find the same kicks again.
    ASSERT_TRUE (in.createSymbolicLink (in.getChildFile ("Loop"), true)); // never entered
#endif

    const struct
    {
        const char* kick;
        const char* written;
    } expected[] = {
        { "In/Top.wav", "Top.wav" },
        { "In/Vol 1/A.wav", "Vol 1/A.wav" },
        { "In/Vol 1/Deep/B.aif", "Vol 1/Deep/B.wav" },
    };

    // The second form joins short options in one argument: -r, then -j with its value 2. The
    // result must be the same as with the long option alone.
    for (const auto* recursive : { "--recursive", "-rj2" })
    {
        const auto out = tmp.file (juce::String ("Out ") + recursive + "/x").getParentDirectory();
        ASSERT_TRUE (out.createDirectory());
        const auto run = runCli ({ recursive, in.getFullPathName(), "-o", out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        juce::StringArray written;
        // Lists folders as well as files, so an extra empty folder would be noticed. Separators
        // are made the same for Windows, and the list is sorted because the search gives no fixed
        // order.
        for (const auto& f : out.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            written.add (f.getRelativePathFrom (out).replaceCharacter ('\\', '/'));
        written.sort (false);
        EXPECT_EQ (written, juce::StringArray ({ "Top.wav", "Vol 1", "Vol 1/A.wav", "Vol 1/Deep", "Vol 1/Deep/B.wav" })) << recursive;

        for (const auto& e : expected)
        {
            const auto alone = tmp.file ("alone.wav");
            ASSERT_EQ (runCli ({ tmp.file (e.kick).getFullPathName(), "-o", alone.getFullPathName() }).exitCode, 0);
            EXPECT_EQ (bytesOf (out.getChildFile (e.written)), bytesOf (alone)) << e.written;
            // The report must give the full path including the sub-folder, as the file name alone
            // would not say which sub-folder a render went to.
            EXPECT_TRUE (run.output.contains (out.getChildFile (e.written).getFullPathName() + ": ")) << run.output;
        }
    }

    // Without it, only the folder's own kicks, and no sub-folder is made.
    const auto flat = tmp.file ("Flat/x").getParentDirectory();
    ASSERT_TRUE (flat.createDirectory());
    ASSERT_EQ (runCli ({ in.getFullPathName(), "-o", flat.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (namesIn (flat), juce::StringArray ({ "Top.wav" }));
}
