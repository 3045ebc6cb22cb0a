#include "kickgen/KickSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/* duvo-cli analyse over a whole library, one job against 2, 4, 8 ... up to every core this
   process may run on: the speed-up at each (the aim is 0.7 N or more at N jobs), and the peak
   memory of the process for 200 and for 2,000 kicks (it must not grow with the number of kicks).
   A few kicks are much longer than the rest, as in real folders, so a slow kick holding up the
   others shows. One run of each; read the figures as ratios, on a machine that is otherwise quiet
   (the load average before the runs is reported beside them: on a shared machine the speed-up
   says little). */
namespace
{
/** `count` kicks of 300 to 900 ms, one in 25 of 4 s, different notes, rates and channels,
        written once. */
juce::File libraryOf (int count)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("duvo-cli-bench-long-" + juce::String (count));

    if (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav") == count)
        return folder;

    folder.deleteRecursively();
    folder.createDirectory();
    juce::WavAudioFormat wav;

    for (int i = 0; i < count; ++i)
    {
        auto recipe = kickgen::factoryKicks[(size_t) i % kickgen::factoryKicks.size()];
        recipe.midiNote = 28 + i % 10;
        recipe.lengthMs = i % 25 == 12 ? 4000 : 300 + (i * 37) % 600;
        recipe.seed = i;
        const auto kick = kickgen::renderKick (recipe);
        const auto file = folder.getChildFile ("Kick " + juce::String (i + 1) + ".wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(),
                                                                              recipe.sampleRate, (unsigned) kick.getNumChannels(),
                                                                              24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (kick, 0, kick.getNumSamples());
    }

    return folder;
}

struct ChildRun
{
    bool ok = false;
    double seconds = 0.0;
    double cpuSeconds = 0.0; // user and system, all threads
    double peakMegabytes = 0.0;
};

/** duvo-cli analyse --jobs N FOLDER, its output thrown away; wall time and peak resident memory. */
ChildRun analyse (const juce::File& folder, int jobs)
{
    const std::string cli = DUVO_CLI_PATH, jobsText = std::to_string (jobs), path = folder.getFullPathName().toStdString();
    std::vector<char*> argv { const_cast<char*> (cli.c_str()), const_cast<char*> ("analyse"), const_cast<char*> ("--jobs"),
                              const_cast<char*> (jobsText.c_str()), const_cast<char*> (path.c_str()), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    ChildRun run;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();

    if (posix_spawn (&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        struct rusage usage
        {};

        if (::wait4 (pid, &status, 0, &usage) == pid)
        {
            run.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            run.peakMegabytes = (double) usage.ru_maxrss / 1024.0; // kilobytes on Linux
            run.cpuSeconds = (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1.0e6
                             + (double) usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1.0e6;
            run.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        }
    }

    posix_spawn_file_actions_destroy (&actions);
    return run;
}

double loadAverage()
{
    double load[1] {};
    return ::getloadavg (load, 1) == 1 ? load[0] : -1.0;
}

/** 1, 2, 4, 8 ... and the number of cores this process may run on. */
std::vector<int> jobCounts()
{
    cpu_set_t cpus;
    const auto cores = ::sched_getaffinity (0, sizeof (cpus), &cpus) == 0 ? CPU_COUNT (&cpus)
                                                                          : (int) std::thread::hardware_concurrency();
    std::vector<int> counts;

    for (int jobs = 1; jobs < cores; jobs *= 2)
        counts.push_back (jobs);

    counts.push_back (std::max (cores, 1));
    return counts;
}

void cliAnalyseJobs (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto folder = libraryOf (count);

    for (auto _ : state)
    {
        state.counters["load_before"] = loadAverage();
        double total = 0.0, oneJob = 0.0, oneJobCpu = 0.0;

        for (const auto jobs : jobCounts())
        {
            const auto run = analyse (folder, jobs);

            if (! run.ok)
            {
                state.SkipWithError ("duvo-cli analyse failed");
                return;
            }

            total += run.seconds;
            const auto n = std::to_string (jobs);
            state.counters["peak_MB_jobs" + n] = run.peakMegabytes;

            if (jobs == 1)
            {
                oneJob = run.seconds;
                oneJobCpu = run.cpuSeconds;
                state.counters["jobs1_s"] = run.seconds;
                continue;
            }

            state.counters["speedup_jobs" + n] = oneJob / run.seconds;
            // Speed-up over N: 1 when every job is busy all the time; the aim is 0.7 or more.
            state.counters["per_job_jobs" + n] = oneJob / run.seconds / jobs;
            // What the threads cost on top of the work: near 1 when more jobs add no work.
            state.counters["cpu_over_jobs1_jobs" + n] = run.cpuSeconds / oneJobCpu;
        }

        state.SetIterationTime (total);
    }
}
} // namespace

// One run each: a library takes seconds, and the figures are ratios anyway.
BENCHMARK (cliAnalyseJobs)->Arg (200)->Arg (2000)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
