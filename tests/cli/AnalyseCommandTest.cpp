/*
 * Runs the command-line tool's analyse command on kicks written to temporary folders and checks
 * its exit code, standard output and standard error. Most tests write their audio first, run the
 * tool through runCli, then split the captured text with lines and columns, or parse it as JSON.
 * KickFolder supplies the mixed folder that several tests share, so a change to its files alters
 * the rows they expect. Together the tests pin down the table's layout, the order of its rows, how
 * bad input is reported and how names are carried through.
 */
#include "support/CliRunner.h"
#include "support/KickFixtures.h"
#include "library/SampleLoader.h"
#include "pitch/PitchDetection.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

using KickFixtures::TemporaryFolder;

namespace
{
using cli::runCli;

// Removes the final newline so that no empty row is counted. Only newlines are trimmed: trimming
// all white space would also eat the tabs that mark empty fields at the end of the last row.
juce::StringArray lines (const juce::String& text)
{
    juce::StringArray result;
    result.addLines (text.trimCharactersAtEnd ("\n")); // a last empty field ends in a tab
    return result;
}

/** The fields between tabs, an empty last one included. */
juce::StringArray columns (const juce::String& line)
{
    juce::StringArray result;

    // The field is added before the check for another tab, so n tabs give n + 1 fields. "a"
    // followed by two tabs gives "a", "" and "": the second pass sees one tab, the third an empty
    // rest, which is added and ends the loop.
    for (auto rest = line;; rest = rest.fromFirstOccurrenceOf ("\t", false, false))
    {
        result.add (rest.upToFirstOccurrenceOf ("\t", false, false));

        if (! rest.containsChar ('\t'))
            return result;
    }
}

/** A folder with two pitched kicks, one broken file, a text file and a kick one level down. */
struct KickFolder
{
    // Uses EXPECT rather than ASSERT because a fatal assertion returns from the function it is in,
    // which googletest does not support in a constructor. A failed write is therefore reported,
    // and the test runs on.
    KickFolder()
    {
        // The pitches are exact equal-tempered notes: 33 is 36 semitones, three octaves, below A
        // at 440 Hz, and 440 / 8 = 55. The two kicks also differ in sample rate, so a pitch worked
        // out with a fixed rate would be wrong for one of them.
        const auto a1 = KickFixtures::sine (1, 44100, 44100.0, 55.0);    // A1, MIDI 33
        const auto d2 = KickFixtures::sine (2, 48000, 48000.0, 73.4162); // D2, MIDI 38
        EXPECT_TRUE (KickFixtures::writeWav (tmp.file ("Kick 2.wav"), a1, 44100.0));
        EXPECT_TRUE (KickFixtures::writeWav (tmp.file ("Kick 10.wav"), d2, 48000.0));
        EXPECT_TRUE (tmp.file ("broken.wav").replaceWithText ("not audio"));
        EXPECT_TRUE (tmp.file ("notes.txt").replaceWithText ("not a kick"));

        juce::AiffAudioFormat aiff;
        // The same tone as Kick 2, in another format. Only a recursive run should list it; a flat
        // run should just count it in its note.
        EXPECT_TRUE (KickFixtures::write (tmp.file ("sub/Deep.aif"), aiff, a1, 44100.0, 16));
    }

    // The full path, as the tool is expected to print it when it was given the folder's full path.
    juce::String path (const char* name) const { return tmp.folder.getChildFile (name).getFullPathName(); }

    TemporaryFolder tmp;
};
} // namespace

TEST (AnalyseCommand, PrintsOneLinePerKickAndGoesOnPastUnreadableFiles)
{
    KickFolder kicks;
    const auto run = runCli ({ "analyse", kicks.tmp.folder.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1); // broken.wav could not be read

    const auto rows = lines (run.output);
    // The header and three files. notes.txt gets no row because it isn't taken for a kick, while
    // broken.wav gets one because its extension makes it a candidate.
    ASSERT_EQ (rows.size(), 4) << run.output;
    EXPECT_EQ (rows[0], "path\tname\tpitch\thz\tnote\tcents\tglide\tsettled\tapprox\terror");

    // The error column tells a file that could not be read from one with no pitch.
    struct Expected
    {
        const char* file;
        const char* name;
        const char* pitch;
        const char* note;
        const char* error;
    };
    // The rows are in natural order: case is ignored, so "broken" precedes "Kick", and numbers go
    // by value, so 2 precedes 10. A plain character sort would reverse both. Display names drop
    // the extension, are in capitals and pad a single digit, so "Kick 2" becomes "KICK 02".
    const Expected expected[] = {
        { "broken.wav", "BROKEN", "--", "", "not a readable audio file" },
        { "Kick 2.wav", "KICK 02", "A1", "33", "" },
        { "Kick 10.wav", "KICK 10", "D2", "38", "" },
    };

    for (int i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        const auto c = columns (rows[i + 1]);
        // Fatal, because the checks below index up to column 9.
        ASSERT_EQ (c.size(), 10) << rows[i + 1];
        EXPECT_EQ (c[0], kicks.path (e.file));
        EXPECT_EQ (c[1], e.name);
        EXPECT_EQ (c[2], e.pitch);
        EXPECT_EQ (c[4], e.note);
        EXPECT_EQ (c[9], e.error);
    }

    // Row 2 is Kick 2.wav, after the header and broken.wav. Column 3 is hz and column 8 is approx.
    EXPECT_NEAR (columns (rows[2])[3].getDoubleValue(), 55.0, 0.5);
    EXPECT_EQ (columns (rows[2])[8], "false");

    // A kick that reads but has no pitch: no numbers, and no error.
    const TemporaryFolder other;
    const auto silence = other.file ("Silence.wav");
    // A tenth of a second of digital silence: a valid file in which there is no pitch to find.
    juce::AudioBuffer<float> nothing (1, 4410);
    nothing.clear();
    ASSERT_TRUE (KickFixtures::writeWav (silence, nothing, 44100.0));
    const auto silent = runCli ({ "analyse", silence.getFullPathName() });
    EXPECT_EQ (silent.exitCode, 0) << silent.output;
    // Nine tabs make the full ten columns, with the seven from hz to error empty. The exit code
    // above is 0, so a missing pitch alone doesn't count as a failure.
    EXPECT_EQ (lines (silent.output)[1], silence.getFullPathName() + "\tSILENCE\t--\t\t\t\t\t\t\t");

    // On stderr: the kick one level down that was skipped, and why broken.wav could not be read.
    const auto errors = runCli ({ "analyse", kicks.tmp.folder.getFullPathName() }, juce::ChildProcess::wantStdErr);
    const auto errorLines = lines (errors.output);
    // The note about the folder comes before the error about a file in it. Neither appears in the
    // standard output checked above.
    ASSERT_EQ (errorLines.size(), 2) << errors.output;
    EXPECT_EQ (errorLines[0], "duvo-cli analyse: " + kicks.tmp.folder.getFullPathName()
                                  + ": skipped its sub-folders (1 kick in them); --recursive reads them");
    EXPECT_EQ (errorLines[1], "duvo-cli analyse: " + kicks.path ("broken.wav") + ": not a readable audio file");
}

#if DUVO_LINUX_ONLY_TESTS
// Only here may a name hold a tab or a backslash: both are escaped, so the columns stay whole and
// "\\t" reads one way.
TEST (AnalyseCommand, EscapesTabsAndBackslashesOfNames)
{
    TemporaryFolder tmp;
    // In the file name itself this is one backslash and one real tab.
    const auto kick = tmp.file ("Back\\slash\tTab.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kick, KickFixtures::sine (1, 44100, 44100.0, 55.0), 44100.0));

    const auto run = runCli ({ "analyse", kick.getFullPathName() });
    const auto rows = lines (run.output);
    ASSERT_EQ (rows.size(), 2) << run.output;
    const auto c = columns (rows[1]);
    // A raw tab in the path or the name would split a field and give more than ten.
    ASSERT_EQ (c.size(), 10) << rows[1];
    // The path keeps both characters in escaped form: the backslash is doubled, and the tab
    // becomes a backslash and a "t". In the display name below, the backslash is doubled too, but
    // the tab has become a space.
    EXPECT_EQ (c[0], tmp.folder.getFullPathName() + "/Back\\\\slash\\tTab.wav");
    EXPECT_EQ (c[1], "BACK\\\\SLASH TAB");
}
#endif

TEST (AnalyseCommand, SaysWhatIsWrongWithAFileOrFolder)
{
    TemporaryFolder tmp;
    const auto missing = tmp.folder.getChildFile ("missing.wav").getFullPathName();
    const auto run = runCli ({ "analyse", missing }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.output.trimEnd(), "duvo-cli analyse: " + missing + ": no such file");

    // Kicks only in sub-folders: nothing to list, which fails, and the reason is given.
    ASSERT_TRUE (KickFixtures::writeWav (tmp.file ("Pack/Vol 1/Kick.wav"), KickFixtures::sine (1, 4410, 44100.0, 55.0), 44100.0));
    // Two levels below Pack, so the count of 2 expected below also shows that skipped folders are
    // searched to their full depth.
    ASSERT_TRUE (KickFixtures::writeWav (tmp.file ("Pack/Vol 2/Deep/Kick.wav"), KickFixtures::sine (1, 4410, 44100.0, 55.0), 44100.0));
    const auto pack = tmp.folder.getChildFile ("Pack").getFullPathName();

    // Captures both streams together, so the line count below covers the table and the notes.
    const auto flat = runCli ({ "analyse", pack }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    EXPECT_EQ (flat.exitCode, 1);
    EXPECT_EQ (lines (flat.output).size(), 3) << flat.output; // the header and the two notes
    EXPECT_TRUE (flat.output.contains (pack + ": no kick files")) << flat.output;
    EXPECT_TRUE (flat.output.contains (pack + ": skipped its sub-folders (2 kicks in them); --recursive reads them")) << flat.output;

    // Captures standard error alone: empty output here means there were no notes or errors, not
    // that no kicks were listed.
    const auto recursive = runCli ({ "analyse", "-r", pack }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (recursive.exitCode, 0);
    EXPECT_TRUE (recursive.output.isEmpty()) << recursive.output;

    // An empty folder, beside a kick that reads: the kick is listed, the run still fails.
    ASSERT_TRUE (tmp.file ("Empty/x").getParentDirectory().createDirectory());
    const auto empty = tmp.folder.getChildFile ("Empty").getFullPathName();
    const auto withEmpty = runCli ({ "analyse", empty, tmp.file ("Pack/Vol 1/Kick.wav").getFullPathName() },
                                   juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    // One bad argument sets the exit code but doesn't keep the others from being analysed.
    EXPECT_EQ (withEmpty.exitCode, 1);
    EXPECT_TRUE (withEmpty.output.contains (empty + ": no kick files")) << withEmpty.output;
    EXPECT_TRUE (withEmpty.output.contains ("Kick.wav")) << withEmpty.output;
}

TEST (AnalyseCommand, JsonCarriesThePitchAsComputed)
{
    TemporaryFolder tmp;
    // Between notes and gliding, so that no field is a round number.
    juce::AudioBuffer<float> kick (1, 22050);
    double phase = 0.0;
    for (int i = 0; i < kick.getNumSamples(); ++i)
    {
        // Falls from 91.3 Hz towards 61.3 Hz, which lies a little below B1 at about 61.74 Hz, so
        // cents isn't zero. After 1500 samples, about 34 ms, the extra 30 Hz is down to about 11.
        const auto hz = 61.3 + 30.0 * std::exp (-i / 1500.0);
        // The phase is summed sample by sample because the frequency changes. Multiplying the
        // current frequency by the elapsed time would give a different glide.
        phase += juce::MathConstants<double>::twoPi * hz / 44100.0;
        kick.setSample (0, i, (float) (0.8 * std::exp (-i / 9000.0) * std::sin (phase)));
    }
    const auto file = tmp.file ("Glide.wav");
    ASSERT_TRUE (KickFixtures::writeWav (file, kick, 44100.0));

    juce::AudioFormatManager formats;
    registerKickFormats (formats);
    // The expected values come from the file read back, not from the kick buffer, because storing
    // samples in a file can round them and the tool sees only the stored ones.
    const auto decoded = decodeKickFile (formats, file);
    ASSERT_NE (decoded, nullptr);
    const auto expected = detectPitch (decoded->buffer, decoded->sampleRate);
    ASSERT_TRUE (expected.valid);

    const auto run = runCli ({ "analyse", "--json", file.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0);
    // Even a single file comes as an array, hence the index.
    const auto parsed = juce::JSON::parse (run.output)[0];

    EXPECT_DOUBLE_EQ ((double) parsed["hz"], expected.hz) << run.output;
    // JSON numbers parse as double. Narrowed to float, they must equal the computed values
    // exactly, so the tool has to print enough digits to restore each one; rounding for display
    // would fail here.
    EXPECT_EQ ((float) (double) parsed["cents"], expected.cents) << run.output;
    EXPECT_EQ ((float) (double) parsed["glide"], expected.glide) << run.output;
    EXPECT_EQ ((float) (double) parsed["settled"], expected.settled) << run.output;
    EXPECT_EQ ((int) parsed["note"], expected.note);
}

#if DUVO_LINUX_ONLY_TESTS // a pseudo-terminal (`script`)
TEST (AnalyseCommand, AlignsColumnsOnATerminalOnly)
{
    KickFolder kicks;
    const auto folder = kicks.tmp.folder.getFullPathName();

    // `script` runs the command on a pseudo-terminal, as a shell in a terminal window would.
    const auto command = cli::shellQuoted (DUVO_CLI_PATH) + " analyse " + cli::shellQuoted (folder) + " 2>/dev/null";
    // With -e, script returns the exit code of the command, which the next check relies on. -q
    // leaves out its own messages, and the recording goes to /dev/null. The command drops standard
    // error because a terminal would mix it into the table and upset the row count.
    const auto onTerminal = cli::runProgram ({ "script", "-qec", command, "/dev/null" });
    ASSERT_EQ (onTerminal.exitCode, 1) << onTerminal.output; // broken.wav, as when piped

    // A terminal turns each newline into a carriage return and a newline.
    const auto rows = lines (onTerminal.output.replace ("\r", ""));
    ASSERT_EQ (rows.size(), 4) << onTerminal.output;
    EXPECT_FALSE (onTerminal.output.containsChar ('\t'));

    // The name first, the path after the numbers, as it was given. Text columns start, and
    // number columns end, at the same place on every line.
    const auto header = rows[0];
    EXPECT_TRUE (header.startsWith ("name ")) << header;
    // The header gives the positions the rows are checked against. Text columns are held to their
    // start and number columns to their end, which is the index just past the header word, hence
    // the added 2 and 4.
    const auto pitchStart = header.indexOf ("pitch");
    const auto hzEnd = header.indexOf ("hz") + 2;
    const auto noteEnd = header.indexOf ("note") + 4;
    const auto pathStart = header.indexOf ("path");
    EXPECT_GT (pathStart, header.indexOf ("approx")) << header;
    EXPECT_TRUE (header.endsWith ("  error")) << header;

    const struct
    {
        const char* file;
        const char* name;
        const char* pitch;
        const char* note;
    } expected[] = {
        { "broken.wav", "BROKEN", "--", "" },
        { "Kick 2.wav", "KICK 02", "A1", "33" },
        { "Kick 10.wav", "KICK 10", "D2", "38" },
    };

    for (int i = 0; i < 3; ++i)
    {
        const auto& row = rows[i + 1];
        EXPECT_TRUE (row.startsWith (juce::String (expected[i].name) + " ")) << row;
        EXPECT_EQ (row.substring (pitchStart).upToFirstOccurrenceOf (" ", false, false), expected[i].pitch) << row;
        // Cuts the row where the note column ends and keeps what follows the last space. A
        // right-aligned 33 comes out whole; for broken.wav the cut ends in padding, so the result
        // is empty, as expected.
        EXPECT_EQ (row.substring (0, noteEnd).fromLastOccurrenceOf (" ", false, false), expected[i].note) << row;
        EXPECT_TRUE (row.substring (pathStart).startsWith (kicks.path (expected[i].file))) << row;

        // Rows with a pitch have a number to check and, with no error, end at the path without
        // padding. The broken.wav row has no number and ends with its error text.
        if (i > 0)
        {
            // A space under the end of "hz" and a digit just before it show that the number ends
            // exactly there.
            EXPECT_EQ (row[hzEnd], ' ') << row;
            EXPECT_TRUE (juce::CharacterFunctions::isDigit (row[hzEnd - 1])) << row;
            EXPECT_TRUE (row.endsWith (kicks.path (expected[i].file))) << row;
        }
        else
        {
            EXPECT_TRUE (row.endsWith ("  not a readable audio file")) << row;
        }
    }

    // Paths as they were given: relative to the working folder when the folder was named so.
    const auto relative = cli::runProgram ({ "script", "-qec", "cd " + cli::shellQuoted (folder) + " && " + cli::shellQuoted (DUVO_CLI_PATH) + " analyse . 2>/dev/null", "/dev/null" });
    // The two spaces before the path are the gap between columns, so this also shows that nothing
    // stands before "./".
    EXPECT_TRUE (relative.output.contains ("  ./Kick 2.wav")) << relative.output;
    EXPECT_FALSE (relative.output.contains (folder)) << relative.output;

    // The same run piped stays tab-separated.
    const auto piped = runCli ({ "analyse", folder });
    EXPECT_TRUE (lines (piped.output)[0].contains ("\t"));
}
#endif

TEST (AnalyseCommand, RecursiveAndJson)
{
    KickFolder kicks;

    const auto recursive = runCli ({ "analyse", "--recursive", kicks.tmp.folder.getFullPathName() });
    const auto rows = lines (recursive.output);
    // The header, the three files from the flat run and the one in the sub-folder, which comes
    // last.
    ASSERT_EQ (rows.size(), 5) << recursive.output;
    EXPECT_EQ (columns (rows[4])[0], kicks.path ("sub/Deep.aif"));
    EXPECT_EQ (columns (rows[4])[1], "DEEP");
    EXPECT_EQ (columns (rows[4])[2], "A1");

    // Files named one by one keep the order of the command line: Kick 10 comes first here,
    // although a folder listing puts it after Kick 2. With broken.wav left out, the run succeeds.
    const auto json = runCli ({ "analyse", "--json", kicks.path ("Kick 10.wav"), kicks.path ("Kick 2.wav") });
    EXPECT_EQ (json.exitCode, 0);

    const auto parsed = juce::JSON::parse (json.output);
    ASSERT_TRUE (parsed.isArray()) << json.output;
    ASSERT_EQ (parsed.size(), 2);

    EXPECT_EQ (parsed[0]["path"].toString(), kicks.path ("Kick 10.wav"));
    EXPECT_EQ (parsed[0]["name"].toString(), "KICK 10");
    EXPECT_EQ (parsed[0]["pitch"].toString(), "D2");
    EXPECT_EQ ((int) parsed[0]["note"], 38);
    EXPECT_NEAR ((double) parsed[0]["hz"], 73.42, 0.5);
    // A real JSON boolean, not the text "true" or "false" that the table prints.
    EXPECT_TRUE (parsed[0]["approx"].isBool());
    EXPECT_EQ ((int) parsed[1]["note"], 33);

    const auto withError = runCli ({ "analyse", "--json", kicks.path ("broken.wav") });
    EXPECT_EQ (withError.exitCode, 1);
    const auto broken = juce::JSON::parse (withError.output);
    // A file that can't be read still gets an entry, so a script can match the results to the
    // files it passed.
    ASSERT_EQ (broken.size(), 1) << withError.output;
    EXPECT_EQ (broken[0]["pitch"].toString(), "--");
    EXPECT_TRUE (broken[0]["hz"].isVoid()); // null
    EXPECT_TRUE (broken[0]["error"].toString().isNotEmpty());
}

TEST (AnalyseCommand, UsageHelpAndVersion)
{
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* stdoutContains;
    };
    // Exit code 2 marks a command line that makes no sense, as opposed to 1 for files that could
    // not be analysed. An empty last field means that standard output must stay empty, not that it
    // goes unchecked. Several rows repeat one command because each row can look for only one text.
    const Case cases[] = {
        { {}, 2, "" },
        { { "analyse" }, 2, "" },
        { { "analyse", "--nonsense", "x.wav" }, 2, "" },
        { { "frobnicate" }, 2, "" },
        { { "--help" }, 0, "analyse" },
        { { "analyse", "--help" }, 0, "--recursive" },
        { { "analyse", "--help" }, 0, "between 30 and 160 Hz" },
        { { "analyse", "--help" }, 0, "over the loud part of the kick, in semitones" },
        { { "analyse", "--help" }, 0, "inside its steadiest stretch, in semitones" },
        { { "help", "analyse" }, 0, "Usage: duvo-cli analyse" },
        { { "help", "render" }, 0, "Usage: duvo-cli render" },
        { { "help" }, 0, "help [COMMAND]" },
        { { "help", "frobnicate" }, 2, "" },
        { { "--version" }, 0, DUVO_VERSION_STRING },
    };

    for (const auto& c : cases)
    {
        const auto run = runCli (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ");

        if (*c.stdoutContains != 0)
        {
            EXPECT_TRUE (run.output.contains (c.stdoutContains)) << c.args.joinIntoString (" ");
        }
        else
        {
            EXPECT_TRUE (run.output.isEmpty()) << c.args.joinIntoString (" "); // usage errors go to stderr
        }
    }

    // Compares the whole message, newline included, so any extra line on standard error fails.
    EXPECT_EQ (runCli ({ "analyse" }, juce::ChildProcess::wantStdErr).output,
               "duvo-cli analyse: no file or folder given; see 'duvo-cli help analyse'\n");
}

// Names reach the tool as the user typed them, whatever the system's code page holds: Windows
// hands main() its arguments in the ANSI code page, which has neither "é" and "北" together.
TEST (AnalyseCommand, NamesOutsideTheSystemsCodePageReachTheTool)
{
    TemporaryFolder tmp;
    // The UTF-8 bytes are written as escapes so that the test doesn't depend on the encoding the
    // compiler assumes for the source. A hex escape takes in every hex digit that follows it, so
    // the next character must not be 0 to 9 or a to f; here it is a space or a dot.
    const auto kick = tmp.file (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Kick \xe5\x8c\x97.wav"));
    ASSERT_TRUE (KickFixtures::writeWav (kick, KickFixtures::sine (1, 44100, 44100.0, 55.0), 44100.0));

    const auto analysed = runCli ({ "analyse", kick.getFullPathName() });
    EXPECT_EQ (analysed.exitCode, 0) << analysed.output;
    // The accented letter is expected unchanged, in lower case, while the plain letters around it
    // become capitals.
    EXPECT_TRUE (analysed.output.contains (juce::CharPointer_UTF8 ("\tCAF\xc3\xa9 KICK \xe5\x8c\x97\tA1\t"))) << analysed.output;

    // Covers a name the tool has to create, besides one it has to open. The check for the file
    // below would fail if the name had been altered on the way, even with an exit code of 0.
    const auto out = tmp.file (juce::CharPointer_UTF8 ("\xe5\x8c\x97 out.wav"));
    const auto rendered = cli::runCli ({ "render", kick.getFullPathName(), "-o", out.getFullPathName() });
    EXPECT_EQ (rendered.exitCode, 0) << rendered.output;
    EXPECT_TRUE (out.existsAsFile());
}
