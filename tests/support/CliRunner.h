#pragma once

#include <juce_core/juce_core.h>

namespace cli
{
struct Run
{
    int exitCode = -1;
    juce::String output;
};

/** Runs a program with its arguments and waits for it; `streams` picks stdout, stderr or both. */
inline Run runProgram (const juce::StringArray& command, int streams = juce::ChildProcess::wantStdOut)
{
    juce::ChildProcess process;

    if (! process.start (command, streams))
        return {};

    Run run;
    run.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish (60000))
        run.exitCode = (int) process.getExitCode();

#if defined(_WIN32)
    // The framework's Windows reader stops once the program has exited and its pipe looks empty
    // at that moment; what the program wrote last can arrive just after (seen under Wine).
    run.output += process.readAllProcessOutput();
    // A console program's text streams end their lines with CR LF there; the tests read lines.
    run.output = run.output.replace ("\r\n", "\n");
#endif

    return run;
}

/** Runs the built duvo-cli with `args`. */
inline Run runCli (const juce::StringArray& args, int streams = juce::ChildProcess::wantStdOut)
{
    juce::StringArray command { DUVO_CLI_PATH };
    command.addArray (args);
    return runProgram (command, streams);
}

/** Runs the built duvo-cli with `args` in `workingFolder`, as a shell there would. */
inline Run runCliIn (const juce::File& workingFolder, const juce::StringArray& args, int streams = juce::ChildProcess::wantStdOut)
{
    const auto before = juce::File::getCurrentWorkingDirectory();

    if (! workingFolder.setAsCurrentWorkingDirectory())
        return {};

    auto run = runCli (args, streams);
    before.setAsCurrentWorkingDirectory();
    return run;
}

/** `text` quoted for a POSIX shell. */
inline juce::String shellQuoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''") + "'";
}
} // namespace cli
