#pragma once

#include <juce_core/juce_core.h>

/** One updating line on stderr for long runs: done / total, kicks per second and time left.

    Shown only when stderr is a terminal, the run has more than `minimumKicks` kicks and the user
    did not ask for quiet, so piped or redirected output never carries it. Whatever else is
    printed on the terminal goes through beforeStdout or beforeStderr first, which take the line
    away; the next update draws it again below. Everything happens on one thread. */
class ProgressLine
{
public:
    /** Runs up to this many kicks finish too fast to need a progress line. */
    static constexpr int minimumKicks = 50;

    ProgressLine (const juce::String& verb, int total, bool quiet);
    ~ProgressLine();

    /** `done` kicks finished; redraws at most every 100 ms, and at once when the line was taken away. */
    void update (int done);

    /** Call before printing on stdout: takes the line away when stdout shares the terminal. */
    void beforeStdout();

    /** Call before printing on stderr: takes the line away so the message starts on a clean line. */
    void beforeStderr();

    /** Takes the line away for good. */
    void finish();

    bool isShown() const noexcept { return enabled; }

private:
    void draw (int done);

    juce::String verb;
    int total = 0;
    bool enabled = false, onScreen = false, stdoutOnTerminal = false;
    juce::uint32 startMs = 0, lastDrawMs = 0;

    JUCE_DECLARE_NON_COPYABLE (ProgressLine)
};
