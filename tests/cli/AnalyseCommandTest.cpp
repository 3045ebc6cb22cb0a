#include "CliRunner.h"
#include "library/KickFixtures.h"

#include <gtest/gtest.h>

using KickFixtures::TemporaryFolder;

namespace
{
using cli::runCli;

juce::StringArray lines (const juce::String& text)
{
    juce::StringArray result;
    result.addLines (text.trimEnd());
    return result;
}

juce::StringArray columns (const juce::String& line)
{
    juce::StringArray result;
    result.addTokens (line, "\t", {});
    return result;
}

/** A folder with two pitched kicks, one broken file, a text file and a kick one level down. */
struct KickFolder
{
    KickFolder()
    {
        const auto a1 = KickFixtures::sine (1, 44100, 44100.0, 55.0);      // A1, MIDI 33
        const auto d2 = KickFixtures::sine (2, 48000, 48000.0, 73.4162);   // D2, MIDI 38
        EXPECT_TRUE (KickFixtures::writeWav (tmp.file ("Kick 2.wav"), a1, 44100.0));
        EXPECT_TRUE (KickFixtures::writeWav (tmp.file ("Kick 10.wav"), d2, 48000.0));
        EXPECT_TRUE (tmp.file ("broken.wav").replaceWithText ("not audio"));
        EXPECT_TRUE (tmp.file ("notes.txt").replaceWithText ("not a kick"));

        juce::AiffAudioFormat aiff;
        EXPECT_TRUE (KickFixtures::write (tmp.file ("sub/Deep.aif"), aiff, a1, 44100.0, 16));
    }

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
    ASSERT_EQ (rows.size(), 4) << run.output;
    EXPECT_EQ (rows[0], "path\tname\tpitch\thz\tnote\tcents\tglide\tsettled\tapprox");

    struct Expected { const char* file; const char* name; const char* pitch; const char* note; };
    const Expected expected[] = {
        { "broken.wav", "BROKEN", "--", "" },
        { "Kick 2.wav", "KICK 02", "A1", "33" },
        { "Kick 10.wav", "KICK 10", "D2", "38" },
    };

    for (int i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        const auto c = columns (rows[i + 1]);
        ASSERT_EQ (c.size(), 9) << rows[i + 1];
        EXPECT_EQ (c[0], kicks.path (e.file));
        EXPECT_EQ (c[1], e.name);
        EXPECT_EQ (c[2], e.pitch);
        EXPECT_EQ (c[4], e.note);
    }

    EXPECT_NEAR (columns (rows[2])[3].getDoubleValue(), 55.0, 0.5);
    EXPECT_EQ (columns (rows[2])[8], "false");

    const auto errors = runCli ({ "analyse", kicks.tmp.folder.getFullPathName() }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (lines (errors.output).size(), 1) << errors.output;
    EXPECT_TRUE (errors.output.contains (kicks.path ("broken.wav") + ": --")) << errors.output;
}

TEST (AnalyseCommand, RecursiveAndJson)
{
    KickFolder kicks;

    const auto recursive = runCli ({ "analyse", "--recursive", kicks.tmp.folder.getFullPathName() });
    const auto rows = lines (recursive.output);
    ASSERT_EQ (rows.size(), 5) << recursive.output;
    EXPECT_EQ (columns (rows[4])[0], kicks.path ("sub/Deep.aif"));
    EXPECT_EQ (columns (rows[4])[1], "DEEP");
    EXPECT_EQ (columns (rows[4])[2], "A1");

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
    EXPECT_TRUE (parsed[0]["approx"].isBool());
    EXPECT_EQ ((int) parsed[1]["note"], 33);

    const auto withError = runCli ({ "analyse", "--json", kicks.path ("broken.wav") });
    EXPECT_EQ (withError.exitCode, 1);
    const auto broken = juce::JSON::parse (withError.output);
    ASSERT_EQ (broken.size(), 1) << withError.output;
    EXPECT_EQ (broken[0]["pitch"].toString(), "--");
    EXPECT_TRUE (broken[0]["hz"].isVoid()); // null
    EXPECT_TRUE (broken[0]["error"].toString().isNotEmpty());
}

TEST (AnalyseCommand, UsageHelpAndVersion)
{
    struct Case { juce::StringArray args; int exitCode; const char* stdoutContains; };
    const Case cases[] = {
        { {}, 2, "" },
        { { "analyse" }, 2, "" },
        { { "analyse", "--nonsense", "x.wav" }, 2, "" },
        { { "frobnicate" }, 2, "" },
        { { "--help" }, 0, "analyse" },
        { { "analyse", "--help" }, 0, "--recursive" },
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

    EXPECT_TRUE (runCli ({ "analyse" }, juce::ChildProcess::wantStdErr).output.contains ("Usage: duvo-cli analyse"));
}
