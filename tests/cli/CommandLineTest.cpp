// Both commands read their arguments with one set of rules, and a usage error is one line that
// says what is wrong and where the help is.

#include "support/CliRunner.h"
#include "support/KickFixtures.h"

#include <gtest/gtest.h>

using KickFixtures::TemporaryFolder;

namespace
{
juce::StringArray with (juce::StringArray args, const juce::StringArray& more)
{
    args.addArray (more);
    return args;
}

/** Two kicks, one of them in a sub-folder that only a recursive run reads. */
struct Kicks
{
    Kicks()
    {
        EXPECT_TRUE (KickFixtures::writeWav (tmp.file ("In/Top.wav"), KickFixtures::sine (1, 4410, 44100.0, 55.0), 44100.0));
        EXPECT_TRUE (KickFixtures::writeWav (tmp.file ("In/Sub/Low.wav"), KickFixtures::sine (1, 4410, 44100.0, 41.2), 44100.0));
        EXPECT_TRUE (tmp.file ("Out/x").getParentDirectory().createDirectory());
    }

    juce::String in() const { return tmp.folder.getChildFile ("In").getFullPathName(); }
    juce::String out() const { return tmp.folder.getChildFile ("Out").getFullPathName(); }

    TemporaryFolder tmp;
};
} // namespace

TEST (CommandLine, EveryWayOfSpellingTheSameOptionsReadsTheSame)
{
    Kicks kicks;
    const auto reference = cli::runCli ({ "analyse", "--recursive", "--jobs", "2", "--quiet", kicks.in() });
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    ASSERT_TRUE (reference.output.contains ("Low.wav")) << reference.output;

    // Bundled, joined, spaced and long forms; a flag given a truth value; the last value wins.
    const juce::StringArray forms[] = {
        { "-rj2" },
        { "-r", "-j2" },
        { "-r", "-j", "2" },
        { "--recursive", "--jobs=2" },
        { "-j2", "-r" },
        { "-rj", "2" },
        { "-r", "--jobs=7", "-j2" },
        { "--recursive=true", "-j2", "--quiet=1" },
    };

    for (const auto& form : forms)
    {
        const auto run = cli::runCli (with ({ "analyse" }, with (form, { kicks.in() })));
        EXPECT_EQ (run.exitCode, 0) << form.joinIntoString (" ");
        EXPECT_EQ (run.output, reference.output) << form.joinIntoString (" ");
    }

    // The same forms in render: the output folder and the jobs, bundled or not, and a kick
    // after "--" that looks like an option.
    const auto oddKick = kicks.tmp.file ("-o odd.wav");
    ASSERT_TRUE (kicks.tmp.file ("In/Top.wav").copyFileTo (oddKick));

    const juce::StringArray renders[] = {
        { "-j2", "-o", kicks.out(), "--", oddKick.getFileName() },
        { "--jobs", "2", "--output=" + kicks.out(), "--", oddKick.getFileName() },
        { "-j", "2", "-o" + kicks.out(), "--", oddKick.getFileName() },
    };

    for (const auto& args : renders)
    {
        const auto written = kicks.tmp.folder.getChildFile ("Out/-o odd.wav");
        written.deleteFile();
        const auto run = cli::runCliIn (kicks.tmp.folder, with ({ "render" }, args),
                                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        EXPECT_EQ (run.exitCode, 0) << args.joinIntoString (" ") << "\n"
                                    << run.output;
        EXPECT_TRUE (written.existsAsFile()) << args.joinIntoString (" ");
    }
}

TEST (CommandLine, AUsageErrorIsOneLineAndAHint)
{
    Kicks kicks;
    const auto kick = kicks.tmp.file ("In/Top.wav").getFullPathName();
    const auto out = kicks.tmp.file ("out.wav").getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* reason; // what the line says before the hint
    };

    const Case cases[] = {
        { { "analyse", "--bogus", kick }, "unknown option '--bogus'" },
        { { "render", kick, "-o", out, "--bogus=1" }, "unknown option '--bogus'" },
        { { "analyse", "-rx", kick }, "unknown option '-x'" },
        { { "render", kick, "-o", out, "-x" }, "unknown option '-x'" },
        { { "analyse", kick, "-j" }, "--jobs needs a value" },
        { { "render", kick, "-o", out, "--jobs" }, "--jobs needs a value" },
        { { "analyse", kick, "--jobs=" }, "--jobs wants a whole number of kicks" },
        { { "render", kick, "-o", out, "-j0" }, "--jobs wants a whole number of kicks" },
        { { "analyse" }, "no file or folder given" },
        { { "render", kick }, "no output given" },
        { { "render", kick, "-o", out, "--punch", "2" }, "--punch 2 is out of range (0 to 1)" },
        { { "render", kick, "-o", out, "--quiet=maybe" }, "--quiet takes no value (or true or false), not 'maybe'" },
        { { "analyse", kick, "--quiet=maybe" }, "--quiet takes no value (or true or false), not 'maybe'" },
    };

    for (const auto& c : cases)
    {
        const auto command = c.args[0];
        const auto run = cli::runCli (c.args, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ");
        EXPECT_TRUE (run.output.startsWith ("duvo-cli " + command + ": " + c.reason)) << run.output;
        EXPECT_TRUE (run.output.endsWith ("; see 'duvo-cli help " + command + "'\n")) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        EXPECT_TRUE (cli::runCli (c.args).output.isEmpty()) << c.args.joinIntoString (" "); // nothing on stdout
    }

    EXPECT_FALSE (juce::File (out).exists());

    // Outside a command, the hint is the general help.
    for (const auto& args : { juce::StringArray { "frobnicate" }, juce::StringArray { "help", "frobnicate" } })
    {
        const auto run = cli::runCli (args, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.endsWith ("'frobnicate'; see 'duvo-cli help'\n")) << run.output;
    }
}
