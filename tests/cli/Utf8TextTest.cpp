// duvo-cli takes its arguments, the working folder and the names it lists from the system as
// bytes; none that is not strict UTF-8 may become a juce::String.

#include "CliRunner.h"
#include "library/KickFixtures.h"
#include "persistence/StrictUtf8Cases.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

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

/** A kick written under a UTF-8 name and then renamed to the raw path `to`. */
void writeKickAt (TemporaryFolder& tmp, const std::string& to)
{
    const auto file = tmp.file ("staging.wav");
    ASSERT_TRUE (KickFixtures::writeWav (file, KickFixtures::sine (1, 4410, 44100.0, 55.0), 44100.0));
    ASSERT_EQ (std::rename (raw (file).c_str(), to.c_str()), 0) << to;
}
} // namespace

TEST (CliUtf8Text, AnArgumentThatIsNotStrictUtf8IsRefusedAndOneThatIsWorks)
{
    TemporaryFolder tmp;
    const auto folder = raw (tmp.folder) + "/";

    for (size_t i = 0; i < utf8cases::cases().size(); ++i)
    {
        const auto& c = utf8cases::cases()[i];
        SCOPED_TRACE (c.what);
        const auto path = folder + std::to_string (i) + " " + c.bytes + ".wav";

        if (! c.strict)
        {
            for (const auto& args : { "analyse " + shellBytes (path), "render /nothing.wav -o " + shellBytes (path) })
            {
                const auto run = runScript ("exec \"$0\" " + args);
                EXPECT_EQ (run.exitCode, 2) << run.output;
                EXPECT_TRUE (run.output.contains (" is not UTF-8 text: '")) << run.output;
            }

            continue;
        }

        writeKickAt (tmp, path);
        const auto run = runScript ("exec \"$0\" analyse " + shellBytes (path));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (juce::String::fromUTF8 (path.data(), (int) path.size()) + "\t")) << run.output;
    }

    // The bytes that are not UTF-8 are shown escaped, the rest as it is.
    const auto latin1 = runScript ("exec \"$0\" analyse " + shellBytes ("K\xc3\xa4" "ck \xe9\xe0\x96\xa7.wav"));
    EXPECT_TRUE (latin1.output.contains (juce::String::fromUTF8 ("duvo-cli: argument 2 is not UTF-8 text: 'K\xc3\xa4"
                                                                 "ck \\xE9\\xE0\\x96\\xA7.wav'")))
        << latin1.output;
}

TEST (CliUtf8Text, NamesFromTheDiskThatAreNotStrictUtf8AreNeverHeld)
{
    TemporaryFolder tmp;
    const auto overlong = utf8cases::overlongKickPath().substr (3, 30); // ten overlong forms, no '/'
    const auto oddFolder = raw (tmp.folder) + "/Odd " + overlong;

    // Gone before the temporary folder is removed through JUCE, which would hold their names.
    struct RemovedAtEnd
    {
        std::vector<std::string> paths;
        ~RemovedAtEnd()
        {
            for (const auto& path : paths)
                runScript ("rm -rf " + shellBytes (path));
        }
    } removed { { oddFolder, raw (tmp.file ("Kicks")) + "/Odd " + overlong } };

    // A sub-folder of that name is passed over by a recursive analysis; its sibling is read.
    writeKickAt (tmp, raw (tmp.file ("Kicks/Good/Deep.wav")));
    ASSERT_EQ (::mkdir ((raw (tmp.file ("Kicks")) + "/Odd " + overlong).c_str(), 0700), 0);
    writeKickAt (tmp, raw (tmp.file ("Kicks")) + "/Odd " + overlong + "/Lost.wav");

    const auto recursive = runScript ("exec \"$0\" analyse --recursive " + shellBytes (raw (tmp.file ("Kicks"))));
    EXPECT_EQ (recursive.exitCode, 0) << recursive.output;
    EXPECT_TRUE (recursive.output.contains ("/Good/Deep.wav\t")) << recursive.output;
    EXPECT_FALSE (recursive.output.contains ("Lost.wav")) << recursive.output;

    // Run from a working folder of that name: refused before any path is resolved against it.
    ASSERT_EQ (::mkdir (oddFolder.c_str(), 0700), 0);
    const auto here = runScript ("cd " + shellBytes (oddFolder) + " && exec \"$0\" analyse Deep.wav");
    EXPECT_EQ (here.exitCode, 2) << here.output;
    EXPECT_TRUE (here.output.contains ("the working folder's path is not UTF-8 text")) << here.output;

    // An output that is a link to a file in that folder is refused; both stay as they were.
    const auto target = oddFolder + "/render.wav";
    writeKickAt (tmp, target);
    struct stat before {};
    ASSERT_EQ (::stat (target.c_str(), &before), 0);
    const auto link = tmp.file ("out.wav");
    ASSERT_EQ (::symlink (target.c_str(), raw (link).c_str()), 0);

    const auto render = runScript ("exec \"$0\" render " + shellBytes (raw (tmp.file ("Kicks/Good/Deep.wav"))) + " -o "
                                   + shellBytes (raw (link)));
    EXPECT_EQ (render.exitCode, 2) << render.output;
    EXPECT_TRUE (render.output.contains ("is a link to a path that is not UTF-8 text")) << render.output;
    struct stat after {};
    ASSERT_EQ (::stat (target.c_str(), &after), 0);
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_mtime, before.st_mtime);
    EXPECT_TRUE (link.isSymbolicLink());
}
#endif
