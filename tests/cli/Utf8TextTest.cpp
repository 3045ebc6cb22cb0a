// duvo-cli takes its arguments, the working folder and the names it lists from the system as
// bytes; none that is not strict UTF-8 may become a juce::String. A kick named so is still read,
// by its bytes, and shown under a readable name.

#include "support/CliRunner.h"
#include "support/KickFixtures.h"
#include "support/StrictUtf8Cases.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#include <algorithm>

#if DUVO_LINUX_ONLY_TESTS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

using KickFixtures::TemporaryFolder;

// Raw bytes in arguments and names are Linux's: Windows holds both as UTF-16.
#if DUVO_LINUX_ONLY_TESTS
namespace
{
/** `bytes` as a bash ANSI-C quoted word, $'...', every byte escaped. */
std::string shellBytes (const std::string& bytes)
{
    std::string word = "$'";

    for (const auto c : bytes)
    {
        char hex[5];
        std::snprintf (hex, sizeof (hex), "\\x%02x", (unsigned) (juce::uint8) c);
        word += hex;
    }

    return word + "'";
}

/** Runs `script` in bash with the built duvo-cli as $0: the only way to hand it raw bytes. */
cli::Run runScript (const std::string& script)
{
    return cli::runProgram ({ "bash", "-c", juce::String (script), DUVO_CLI_PATH },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}

std::string raw (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** Paths removed through the shell before the temporary folder is removed through JUCE, which
    would hold their names. */
struct RemovedAtEnd
{
    std::vector<std::string> paths;

    ~RemovedAtEnd()
    {
        for (const auto& path : paths)
            runScript ("rm -rf " + shellBytes (path));
    }
};

/** A kick of a known pitch (A1), a second long. */
juce::AudioBuffer<float> kickA1()
{
    return KickFixtures::sine (1, 44100, 44100.0, 55.0);
}

/** A kick written under a UTF-8 name and then renamed to the raw path `to`. */
void writeKickAt (TemporaryFolder& tmp, const std::string& to)
{
    const auto file = tmp.file ("staging.wav");
    ASSERT_TRUE (KickFixtures::writeWav (file, kickA1(), 44100.0));
    ASSERT_EQ (std::rename (raw (file).c_str(), to.c_str()), 0) << to;
}
} // namespace

TEST (CliUtf8Text, AKickWhoseNameIsNotUtf8IsReadByItsBytesAndShownReadably)
{
    TemporaryFolder tmp;
    const auto odd = raw (tmp.folder) + "/Odd";
    const RemovedAtEnd removed { { odd, raw (tmp.file ("Out")), raw (tmp.file ("Named")) } };
    ASSERT_EQ (::mkdir (odd.c_str(), 0700), 0);
    ASSERT_TRUE (tmp.file ("Out/x").getParentDirectory().createDirectory());
    ASSERT_TRUE (tmp.file ("Named/x").getParentDirectory().createDirectory());

    // What every one of them must render to: the same kick under a plain name.
    const auto plain = tmp.file ("plain.wav");
    ASSERT_TRUE (KickFixtures::writeWav (plain, kickA1(), 44100.0));
    const auto reference = tmp.file ("reference.wav");
    ASSERT_EQ (cli::runCli ({ "render", plain.getFullPathName(), "-o", reference.getFullPathName() }).exitCode, 0);

    juce::StringArray readableNames;

    for (size_t i = 0; i < utf8cases::cases().size(); ++i)
    {
        const auto& c = utf8cases::cases()[i];

        if (c.strict)
            continue;

        SCOPED_TRACE (c.what);
        auto name = std::to_string (i) + " " + c.bytes + ".wav";
        std::replace (name.begin(), name.end(), '/', '_');
        writeKickAt (tmp, odd + "/" + name);
        const auto readable = utf8cases::asLatin1 (name);
        readableNames.add (readable.upToLastOccurrenceOf (".", false, false) + ".wav");

        // Named on the command line.
        const auto run = runScript ("exec \"$0\" analyse " + shellBytes (odd + "/" + name));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("\n" + juce::String (odd) + "/" + readable + "\t")) << run.output;
        EXPECT_TRUE (run.output.contains ("\tA1\t")) << run.output;

        const auto render = runScript ("exec \"$0\" render " + shellBytes (odd + "/" + name) + " -o " + shellBytes (raw (tmp.file ("Named"))));
        EXPECT_EQ (render.exitCode, 0) << render.output;
        EXPECT_TRUE (tmp.file ("Named").getChildFile (readable).hasIdenticalContentTo (reference)) << render.output;
    }

    // In a folder run: every one listed and rendered, under its readable name.
    const auto listed = runScript ("exec \"$0\" analyse " + shellBytes (odd));
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    juce::StringArray rows;
    rows.addLines (listed.output.trimEnd());
    EXPECT_EQ (rows.size(), readableNames.size() + 1) << listed.output;

    const auto rendered = runScript ("exec \"$0\" render " + shellBytes (odd) + " -o " + shellBytes (raw (tmp.file ("Out"))));
    EXPECT_EQ (rendered.exitCode, 0) << rendered.output;

    for (const auto& name : readableNames)
        EXPECT_TRUE (tmp.file ("Out").getChildFile (name).hasIdenticalContentTo (reference)) << name << "\n"
                                                                                             << rendered.output;

    EXPECT_EQ (tmp.file ("Out").getNumberOfChildFiles (juce::File::findFiles), readableNames.size());

    // An option's value is text, and must be UTF-8: refused, its odd bytes shown escaped.
    const auto refused = runScript ("exec \"$0\" render " + shellBytes (raw (plain)) + " -o " + shellBytes ("K\xc3\xa4"
                                                                                                            "ck \xe9.wav"));
    EXPECT_EQ (refused.exitCode, 2) << refused.output;
    EXPECT_TRUE (refused.output.contains (juce::String::fromUTF8 ("duvo-cli render: --output is not UTF-8 text: 'K\xc3\xa4"
                                                                  "ck \\xE9.wav'")))
        << refused.output;

    // A name that is UTF-8 is shown as it is.
    for (const auto& c : utf8cases::cases())
    {
        if (! c.strict)
            continue;

        SCOPED_TRACE (c.what);
        const auto path = raw (tmp.folder) + "/" + c.bytes + ".wav";
        writeKickAt (tmp, path);
        const auto run = runScript ("exec \"$0\" analyse " + shellBytes (path));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (juce::String::fromUTF8 (path.data(), (int) path.size()) + "\t")) << run.output;
    }
}

TEST (CliUtf8Text, NamesFromTheDiskThatAreNotStrictUtf8AreReadButNeverHeld)
{
    TemporaryFolder tmp;
    const auto overlong = utf8cases::overlongKickPath().substr (3, 30); // ten overlong forms, no '/'
    const auto oddFolder = raw (tmp.folder) + "/Odd " + overlong;

    const RemovedAtEnd removed { { oddFolder, raw (tmp.file ("Kicks")) + "/Odd " + overlong } };

    // A sub-folder of that name is read by a recursive analysis, as its sibling is.
    writeKickAt (tmp, raw (tmp.file ("Kicks/Good/Deep.wav")));
    ASSERT_EQ (::mkdir ((raw (tmp.file ("Kicks")) + "/Odd " + overlong).c_str(), 0700), 0);
    writeKickAt (tmp, raw (tmp.file ("Kicks")) + "/Odd " + overlong + "/Lost.wav");

    const auto recursive = runScript ("exec \"$0\" analyse --recursive " + shellBytes (raw (tmp.file ("Kicks"))));
    EXPECT_EQ (recursive.exitCode, 0) << recursive.output;
    EXPECT_TRUE (recursive.output.contains ("/Good/Deep.wav\t")) << recursive.output;
    EXPECT_TRUE (recursive.output.contains ("/Odd " + utf8cases::asLatin1 (overlong) + "/Lost.wav\t")) << recursive.output;

    // Run from a working folder of that name: refused before any path is resolved against it.
    ASSERT_EQ (::mkdir (oddFolder.c_str(), 0700), 0);
    const auto here = runScript ("cd " + shellBytes (oddFolder) + " && exec \"$0\" analyse Deep.wav");
    EXPECT_EQ (here.exitCode, 2) << here.output;
    EXPECT_TRUE (here.output.contains ("the working folder's path is not UTF-8 text")) << here.output;

    // An output that is a link to a file in that folder is refused; both stay as they were.
    const auto target = oddFolder + "/render.wav";
    writeKickAt (tmp, target);
    struct stat before
    {};
    ASSERT_EQ (::stat (target.c_str(), &before), 0);
    const auto link = tmp.file ("out.wav");
    ASSERT_EQ (::symlink (target.c_str(), raw (link).c_str()), 0);

    const auto render = runScript ("exec \"$0\" render " + shellBytes (raw (tmp.file ("Kicks/Good/Deep.wav"))) + " -o "
                                   + shellBytes (raw (link)));
    EXPECT_EQ (render.exitCode, 2) << render.output;
    EXPECT_TRUE (render.output.contains ("is a link to a path that is not UTF-8 text")) << render.output;
    struct stat after
    {};
    ASSERT_EQ (::stat (target.c_str(), &after), 0);
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_mtime, before.st_mtime);
    EXPECT_TRUE (link.isSymbolicLink());
}
#endif
