// Ctrl-C or SIGTERM during a long run: the kicks in flight are dropped with their temporary
// files, the finished ones stay whole, the progress line is taken away, and the exit code is
// 128 + the signal, from a process that exited rather than one the signal killed.

#include "support/CliRunner.h"
#include "support/KickFixtures.h"

#include "LinuxOnly.h"

#include <gtest/gtest.h>

#if DUVO_LINUX_ONLY_TESTS // signals, a pseudo-terminal and a python driver

 #include <csignal>
 #include <unistd.h>

using KickFixtures::TemporaryFolder;

namespace
{
constexpr int numKicks = 400;

/** One long kick under many names (hard links, so the disk holds it once). */
struct ManyKicks
{
    ManyKicks()
    {
        juce::AudioBuffer<float> kick (2, 44100 * 5);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kick.getNumSamples(); ++i)
                kick.setSample (c, i, (float) ((0.7 - 0.1 * c) * std::exp (-i / 60000.0) * std::sin (0.007 * i)));

        const auto first = tmp.file ("In/k0001.wav");
        EXPECT_TRUE (KickFixtures::writeWav (first, kick, 44100.0));

        for (int i = 2; i <= numKicks; ++i)
            EXPECT_EQ (::link (first.getFullPathName().toRawUTF8(),
                               tmp.file ("In/k" + juce::String (i).paddedLeft ('0', 4) + ".wav").getFullPathName().toRawUTF8()),
                       0);

        EXPECT_TRUE (out.createDirectory());
        EXPECT_EQ (cli::runCli ({ "render", first.getFullPathName(), "-o", reference.getFullPathName() }).exitCode, 0);
    }

    TemporaryFolder tmp;
    const juce::File out = tmp.folder.getChildFile ("Out");
    const juce::File reference = tmp.folder.getChildFile ("reference.wav");
};

/** Starts `command`, waits until `folder` holds `files` names (or -`files` ms) and sends `signal`; with `signal`
    0, runs it on a terminal of its own and types Ctrl-C there instead, as a user would. Gives the
    way the process ended ("exit N" or "killed by N") on the first line, then its stderr (with
    `signal` 0, all the terminal showed). */
cli::Run interrupt (const juce::StringArray& command, const juce::File& folder, int files, int signal)
{
    static const char* const driver = R"(
import os, pty, select, signal, subprocess, sys, time
folder, files, sig, command = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
started = time.time()
def enough():
    return time.time() - started >= -files / 1000 if files < 0 else len(os.listdir(folder)) >= files
deadline = started + 60
if sig:
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    while not enough() and process.poll() is None and time.time() < deadline:
        time.sleep(0.005)
    process.send_signal(sig)
    shown = process.stderr.read()
    code = process.wait()
else:
    pid, terminal = pty.fork()
    if pid == 0:
        os.execv(command[0], command)
    shown, typed = b"", False
    while True:
        if not typed and (enough() or time.time() > deadline):
            os.write(terminal, b"\x03")
            typed = True
        ready, _, _ = select.select([terminal], [], [], 0.005)
        if ready:
            try:
                chunk = os.read(terminal, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
    code = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
print("killed by %d" % -code if code < 0 else "exit %d" % code)
sys.stdout.write(shown.decode("utf-8", "replace"))
)";
    juce::StringArray args { "python3", "-c", driver, folder.getFullPathName(), juce::String (files), juce::String (signal) };
    args.addArray (command);
    return cli::runProgram (args);
}
} // namespace

TEST (CliInterrupt, FinishedFilesStayAndNothingHalfWrittenIsLeft)
{
    ManyKicks kicks;
    const juce::String in = kicks.tmp.folder.getChildFile ("In").getFullPathName();

    for (const auto& [signal, exitCode] : { std::pair { SIGINT, 130 }, { SIGTERM, 143 } })
    {
        SCOPED_TRACE (signal);

        for (const auto& f : kicks.out.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
            f.deleteFile();

        const auto run = interrupt ({ DUVO_CLI_PATH, "render", in, "-o", kicks.out.getFullPathName(), "-j4" }, kicks.out, 3, signal);
        EXPECT_TRUE (run.output.startsWith ("exit " + juce::String (exitCode) + "\n")) << run.output;
        EXPECT_TRUE (run.output.contains ("duvo-cli render: interrupted; ")) << run.output;

        // Every name is a finished render: no hidden temporary file, nothing cut short.
        const auto names = kicks.out.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        EXPECT_GE (names.size(), 3);
        EXPECT_LT (names.size(), numKicks) << "the run ended before the signal";

        for (const auto& f : names)
        {
            EXPECT_FALSE (f.getFileName().startsWith (".")) << f.getFileName();
            EXPECT_TRUE (f.hasIdenticalContentTo (kicks.reference)) << f.getFileName();
        }

        EXPECT_TRUE (run.output.contains (" " + juce::String (names.size()) + " of " + juce::String (numKicks) + " kicks written"))
            << run.output;
    }
}

TEST (CliInterrupt, CtrlCOnATerminalTakesTheProgressLineAway)
{
    ManyKicks kicks;
    const juce::String in = kicks.tmp.folder.getChildFile ("In").getFullPathName();

    const auto run = interrupt ({ DUVO_CLI_PATH, "render", in, "-o", kicks.out.getFullPathName(), "-j2" }, kicks.out, 20, 0);
    ASSERT_TRUE (run.output.startsWith ("exit 130\n")) << run.output;
    EXPECT_TRUE (run.output.contains (" / " + juce::String (numKicks) + " kicks")) << run.output; // the line was shown

    // Taken away before the last word, which starts on a clean line; nothing is drawn after it.
    const auto last = run.output.fromLastOccurrenceOf (" kicks/s, ", false, false);
    EXPECT_TRUE (last.contains ("\r\033[Kduvo-cli render: interrupted; ")) << run.output.toStdString();
    EXPECT_FALSE (last.fromFirstOccurrenceOf ("interrupted; ", false, false).contains ("\033")) << run.output.toStdString();

    for (const auto& f : kicks.out.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        EXPECT_FALSE (f.getFileName().startsWith (".")) << f.getFileName();
        EXPECT_TRUE (f.hasIdenticalContentTo (kicks.reference)) << f.getFileName();
    }
}

TEST (CliInterrupt, AnalyseStopsToo)
{
    ManyKicks kicks;
    const juce::String in = kicks.tmp.folder.getChildFile ("In").getFullPathName();

    // One kick at a time takes seconds for the folder; the signal comes well before the end.
    const auto run = interrupt ({ DUVO_CLI_PATH, "analyse", "-j1", in }, kicks.out, -300, SIGTERM);
    EXPECT_EQ (run.output, "exit 143\nduvo-cli analyse: interrupted\n");
}
#endif
