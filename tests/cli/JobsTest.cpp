#include "support/CliRunner.h"
#include "cli/OrderedWork.h"
#include "kickgen/KickRecipes.h"
#include "kickgen/KickSynth.h"
#include "support/Files.h"
#include "support/KickFixtures.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

using KickFixtures::TemporaryFolder;
using testfiles::bytesOf;

namespace
{
/** `count` short kicks of different notes, rates and channels in `folder`, plus one broken file
    so that error lines take part in the order too. */
void writeKicks (const juce::File& folder, int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto recipe = kickgen::factoryKicks[(size_t) i % kickgen::factoryKicks.size()];
        recipe.midiNote = 28 + i % 12;
        recipe.lengthMs = 150 + 10 * (i % 7);
        recipe.seed = i;
        const auto name = folder.getChildFile ("Kick " + juce::String (i + 1) + ".wav");
        ASSERT_TRUE (KickFixtures::writeWav (name, kickgen::renderKick (recipe), recipe.sampleRate));
    }

    ASSERT_TRUE (folder.getChildFile ("Kick 7b.wav").replaceWithText ("not audio"));
}

#if DUVO_LINUX_ONLY_TESTS // a pseudo-terminal (`script`), a shell and its ulimit
/** Runs a shell command on a pseudo-terminal, as in a terminal window; returns what the terminal showed. */
cli::Run onTerminal (const juce::String& shellCommand)
{
    return cli::runProgram ({ "script", "-qec", shellCommand, "/dev/null" });
}
#endif
} // namespace

// The ConcurrencyCliJobs suite also runs in CI under ThreadSanitizer (it takes the suites named
// Concurrency*), with duvo-cli built under it too.

// The ordering machine itself: results come back in order, and no more kicks are taken ahead of
// the one awaited than the window allows, whatever order the threads finish in.
TEST (ConcurrencyCliJobs, ResultsComeBackInOrderWithABoundedNumberInFlight)
{
    struct Context
    {
        std::mt19937 random { std::random_device {}() };
    };

    // Kept alive by the run itself: a run that loses a result never ends, and is left behind.
    struct Run
    {
        std::atomic<int> taken { 0 }, maxAhead { 0 }, delivered { 0 };
        std::vector<int> order;
        std::thread::id callerId;               // the thread that runs runInOrder
        std::atomic<bool> allOnCaller { true }; // written by every worker thread
        std::promise<void> done;
    };

    for (const auto jobs : { 1, 2, 5 })
    {
        const auto window = jobs * kicksAheadPerJob;
        const auto count = jobs == 1 ? 300 : 4 * window;
        auto run = std::make_shared<Run>();
        auto finished = run->done.get_future();

        std::thread ([run, jobs, window, count] {
            run->callerId = std::this_thread::get_id();
            runInOrder<Context, int> (
                count, jobs,
                [run, jobs, window] (Context& context, int index) {
                    const auto ahead = ++run->taken - run->delivered.load();
                    auto seen = run->maxAhead.load();
                    while (ahead > seen && ! run->maxAhead.compare_exchange_weak (seen, ahead))
                    {}

                    if (std::this_thread::get_id() != run->callerId)
                        run->allOnCaller = false;

                    // Uneven work, so threads finish out of order; and one early kick lasts until
                    // the other threads have filled the window behind it, and a little longer, for
                    // any kick taken beyond the window to show.
                    if (jobs > 1 && index == 1)
                    {
                        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
                        while (run->taken - run->delivered < window && std::chrono::steady_clock::now() < giveUp)
                            std::this_thread::sleep_for (std::chrono::microseconds (200));
                        std::this_thread::sleep_for (std::chrono::milliseconds (20));
                    }
                    else
                    {
                        std::this_thread::sleep_for (std::chrono::microseconds (context.random() % 400));
                    }

                    return index * 3;
                },
                [run] (int index, int result) {
                    EXPECT_EQ (result, index * 3);
                    run->order.push_back (index);
                    ++run->delivered;
                });
            run->done.set_value();
        }).detach();

        if (finished.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
        {
            ADD_FAILURE() << jobs << " jobs: the run never ended, so a result was lost (" << run->taken.load()
                          << " kicks taken, " << run->delivered.load() << " handed back)";
            continue;
        }

        ASSERT_EQ ((int) run->order.size(), count) << jobs;

        for (int i = 0; i < count; ++i)
            ASSERT_EQ (run->order[(size_t) i], i) << jobs;

        // The window is filled, never passed: at most the window, plus the one being handed back
        // (counted here until `deliver` returns).
        if (jobs > 1)
        {
            EXPECT_GE (run->maxAhead.load(), window) << jobs;
        }
        EXPECT_LE (run->maxAhead.load(), window + 1) << jobs;
        EXPECT_EQ (run->allOnCaller.load(), jobs == 1) << jobs; // one job: today's single-threaded run
    }
}

// A long kick holds up none of the others: while it is worked on, the other threads go on taking
// kicks until the window is full, and only then wait for its result to be handed back.
TEST (ConcurrencyCliJobs, ALongKickLetsTheOthersGoOnUpToTheWindow)
{
    struct Context
    {};

    for (const auto jobs : { 2, 3 })
    {
        const auto window = jobs * kicksAheadPerJob;
        const auto count = window * 3;
        std::mutex lock;
        std::condition_variable changed;
        int taken = 0, takenWhileLong = -1;

        runInOrder<Context, int> (
            count, jobs,
            [&] (Context&, int index) {
                std::unique_lock<std::mutex> l (lock);
                ++taken;
                changed.notify_all();

                if (index == 0)
                {
                    // The long kick: it lasts until the window is full, and a little longer, for
                    // any kick taken beyond the window to show.
                    changed.wait_for (l, std::chrono::seconds (30), [&] { return taken >= window; });
                    changed.wait_for (l, std::chrono::milliseconds (100), [&] { return taken > window; });
                    takenWhileLong = taken;
                }

                return index;
            },
            [&] (int index, int result) { EXPECT_EQ (result, index); });

        EXPECT_EQ (takenWhileLong, window) << jobs;
        EXPECT_EQ (taken, count) << jobs;
    }
}

// The output of analyse, and every file render writes, are the same whatever the number of jobs.
TEST (ConcurrencyCliJobs, AnalyseAndRenderGiveTheSameOutputWhateverTheJobCount)
{
    TemporaryFolder tmp;
    const auto kicks = tmp.file ("Kicks/x").getParentDirectory();
    writeKicks (kicks, 60);

    const auto both = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr;

    for (const auto json : { false, true })
    {
        const auto analyse = [&] (const juce::StringArray& jobs) {
            juce::StringArray args { "analyse" };
            if (json)
                args.add ("--json");
            args.addArray (jobs);
            args.add (kicks.getFullPathName());
            return cli::runCli (args, both);
        };

        const auto one = analyse ({ "--jobs", "1" });
        EXPECT_EQ (one.exitCode, 1); // the broken file
        EXPECT_TRUE (one.output.contains ("Kick 7b.wav")) << one.output;

        for (const auto& jobs : { juce::StringArray { "-j", "3" }, juce::StringArray { "--jobs=2" },
                                  juce::StringArray { "--jobs", "7" }, juce::StringArray {} })
        {
            const auto many = analyse (jobs);
            EXPECT_EQ (many.exitCode, 1) << jobs.joinIntoString (" ");
            EXPECT_EQ (many.output, one.output) << jobs.joinIntoString (" ");
        }
    }

    // Render, tuned (the resampler on several threads at once) and not.
    for (const auto* tune : { "F", "" })
    {
        std::map<int, juce::String> outputs;

        for (const auto jobs : { 1, 4 })
        {
            const auto out = tmp.file ("Out " + juce::String (jobs) + juce::String (tune) + "/x").getParentDirectory();
            juce::StringArray args { "render", kicks.getFullPathName(), "-o", out.getFullPathName(), "--punch", "0.3",
                                     "--jobs", juce::String (jobs) };
            if (*tune != 0)
                args.addArray ({ "--tune-to", tune });

            const auto run = cli::runCli (args, both);
            EXPECT_EQ (run.exitCode, 1) << run.output; // the broken file again
            outputs[jobs] = run.output.replace (out.getFullPathName(), "OUT");
            // Untuned, every kick is written; tuned, those this short and gliding without a steady
            // pitch are refused (the same ones whatever the job count, checked below).
            int writtenLines = 0;
            for (const auto& line : juce::StringArray::fromLines (run.output))
                writtenLines += line.startsWith (out.getFullPathName()) ? 1 : 0;
            EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), writtenLines);
            EXPECT_GE (writtenLines, *tune != 0 ? 20 : 60);
        }

        EXPECT_EQ (outputs[1], outputs[4]);

        const auto one = tmp.file ("Out 1" + juce::String (tune) + "/x").getParentDirectory();
        const auto four = tmp.file ("Out 4" + juce::String (tune) + "/x").getParentDirectory();

        for (const auto& file : one.findChildFiles (juce::File::findFiles, false, "*.wav"))
            EXPECT_EQ (bytesOf (file), bytesOf (four.getChildFile (file.getFileName()))) << file.getFileName();
    }
}

TEST (Jobs, BadJobCountsAreRefusedBeforeAnythingIsWritten)
{
    TemporaryFolder tmp;
    const auto kicks = tmp.file ("Kicks/x").getParentDirectory();
    writeKicks (kicks, 2);
    const auto out = tmp.file ("Out/x").getParentDirectory();

    // "4294967297" would wrap round to 1 in an int.
    for (const auto* value : { "0", "-1", "two", "1.5", "5000", " ", "07x", "4294967297" })
    {
        for (const auto* command : { "analyse", "render" })
        {
            juce::StringArray args { command, kicks.getFullPathName(), "--jobs", value };
            if (juce::String (command) == "render")
                args.addArray ({ "-o", out.getFullPathName() });

            const auto run = cli::runCli (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
            EXPECT_EQ (run.exitCode, 2) << command << " --jobs '" << value << "'\n"
                                        << run.output;
            EXPECT_TRUE (run.output.contains ("wants a whole number of kicks to work on at once, 1 to 1024")) << run.output;
            EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }
    }

    EXPECT_EQ (cli::runCli ({ "analyse", kicks.getFullPathName(), "-j" }, juce::ChildProcess::wantStdErr).exitCode, 2);
}

#if DUVO_LINUX_ONLY_TESTS
// Progress goes to a terminal only, for runs of more than 50 kicks, and never into the output.
TEST (Jobs, ProgressShowsOnATerminalOnly)
{
    TemporaryFolder tmp;
    const auto many = tmp.file ("Many/x").getParentDirectory();
    writeKicks (many, 60);
    const auto few = tmp.file ("Few/x").getParentDirectory();
    writeKicks (few, 49); // 50 files with the broken one

    const auto cliPath = cli::shellQuoted (DUVO_CLI_PATH);
    const auto saved = tmp.file ("table.tsv");
    const auto command = [&] (const juce::File& folder, const juce::String& options) {
        return cliPath + " analyse " + options + " " + cli::shellQuoted (folder.getFullPathName()) + " > "
               + cli::shellQuoted (saved.getFullPathName());
    };

    // stdout into a file, stderr on the terminal: the progress line is there, and cleared at the end.
    const auto shown = onTerminal (command (many, ""));
    EXPECT_TRUE (shown.output.contains ("analysed ")) << shown.output;
    EXPECT_TRUE (shown.output.contains (" / 61 kicks")) << shown.output;
    EXPECT_TRUE (shown.output.trimCharactersAtEnd ("\r\n").endsWith ("\r\033[K")) << shown.output.toStdString();
    const auto table = saved.loadFileAsString();
    EXPECT_FALSE (table.contains ("analysed") || table.containsChar ('\033') || table.containsChar ('\r'));
    EXPECT_EQ (juce::StringArray::fromLines (table.trimEnd()).size(), 62); // the header and every kick

    // The error line about the broken file starts on a clean line.
    EXPECT_TRUE (shown.output.contains ("\r\033[Kduvo-cli analyse: ")) << shown.output.toStdString();

    for (const auto& quiet : { onTerminal (command (many, "--quiet")), onTerminal (command (few, "")) })
    {
        EXPECT_FALSE (quiet.output.contains ("kicks")) << quiet.output;
        EXPECT_FALSE (quiet.output.containsChar ('\033')) << quiet.output;
    }

    // Both streams redirected (here into pipes): no progress anywhere.
    const auto piped = cli::runCli ({ "analyse", many.getFullPathName() },
                                    juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    EXPECT_FALSE (piped.output.contains (" / 61 kicks") || piped.output.containsChar ('\033')) << piped.output;

    // render shows it the same way.
    const auto out = tmp.file ("Out/x").getParentDirectory();
    const auto rendered = onTerminal (cliPath + " render " + cli::shellQuoted (many.getFullPathName()) + " -o "
                                      + cli::shellQuoted (out.getFullPathName()) + " -j 2 > /dev/null");
    EXPECT_TRUE (rendered.output.contains ("rendered ")) << rendered.output;
    EXPECT_TRUE (rendered.output.contains (" / 61 kicks")) << rendered.output;
}
#endif

#if DUVO_LINUX_ONLY_TESTS
// A library is worked through a few kicks at a time: with far fewer files allowed open than the
// folder holds, every kick is still measured and rendered.
TEST (Jobs, AFolderLargerThanTheOpenFileLimitIsWorkedThrough)
{
    TemporaryFolder tmp;
    const auto kicks = tmp.file ("Kicks/x").getParentDirectory();
    writeKicks (kicks, 200);
    const auto out = tmp.file ("Out/x").getParentDirectory();

    const auto limited = [&] (const juce::String& args) {
        // 64 descriptors: the program's own, and a handful per job.
        return cli::runProgram ({ "sh", "-c", "ulimit -n 64 && exec " + cli::shellQuoted (DUVO_CLI_PATH) + " " + args },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    };

    const auto analysed = limited ("analyse -j 4 " + cli::shellQuoted (kicks.getFullPathName()));
    EXPECT_EQ (analysed.exitCode, 1);                                                                    // the broken file only
    EXPECT_EQ (juce::StringArray::fromLines (analysed.output.trimEnd()).size(), 203) << analysed.output; // and the error line

    // Tuned, so the resampler runs too; short gliding kicks without a steady pitch are refused, so
    // the count to expect comes from the same render without the limit.
    const auto renderInto = [&] (const juce::File& folder) {
        return "render -j 4 --tune-to G " + cli::shellQuoted (kicks.getFullPathName()) + " -o " + cli::shellQuoted (folder.getFullPathName());
    };

    const auto rendered = limited (renderInto (out));
    EXPECT_EQ (rendered.exitCode, 1);
    EXPECT_EQ (rendered.output.indexOf ("cannot read kick"), rendered.output.lastIndexOf ("cannot read kick")) << rendered.output;
    EXPECT_TRUE (rendered.output.contains ("Kick 7b.wav': not a readable audio file")) << rendered.output;

    const auto free = tmp.file ("Free/x").getParentDirectory();
    cli::runProgram ({ "sh", "-c", "exec " + cli::shellQuoted (DUVO_CLI_PATH) + " " + renderInto (free) });
    EXPECT_GT (free.getNumberOfChildFiles (juce::File::findFiles), 50);
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), free.getNumberOfChildFiles (juce::File::findFiles));
}
#endif
