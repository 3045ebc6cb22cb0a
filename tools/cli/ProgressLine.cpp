/*
 * Draws one status line on stderr and erases it again by returning to the left margin and
 * clearing, without ever printing a newline. The constructor decides once whether the line is
 * enabled; update draws it at a limited rate, the before calls erase it, and finish erases it and
 * turns later updates into no-ops. onScreen records whether there is a line to erase.
 */
#include "ProgressLine.h"

#include "platform/Terminal.h"

#include <cstdio>

namespace
{
constexpr juce::uint32 redrawIntervalMs = 100; // often enough to look alive, rarely enough to cost nothing

const char* const eraseLine = "\r\033[K"; // back to the left margin, clear to the end of the line

juce::String minutesAndSeconds (double seconds)
{
    // Rounded up, so 0:00 appears only when nothing is left: 61.2 seconds show as 1:02.
    const auto whole = (int) std::ceil (juce::jmax (0.0, seconds));
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}
} // namespace

ProgressLine::ProgressLine (const juce::String& verbToShow, int totalKicks, bool quiet)
    : verb (verbToShow),
      total (totalKicks),
      enabled (! quiet && totalKicks > minimumKicks && standardErrorIsTerminal()),
      stdoutOnTerminal (standardOutputIsTerminal()),
      startMs (juce::Time::getMillisecondCounter())
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

void ProgressLine::update (int done)
{
    if (! enabled)
        return;

    const auto now = juce::Time::getMillisecondCounter();

    // The subtraction is unsigned, so it stays right when the millisecond counter wraps.
    if (onScreen && now - lastDrawMs < redrawIntervalMs)
        return;

    lastDrawMs = now;
    draw (done);
}

void ProgressLine::draw (int done)
{
    const auto seconds = (juce::Time::getMillisecondCounter() - startMs) / 1000.0;
    const auto perSecond = seconds > 0.0 ? done / seconds : 0.0;

    juce::String line;
    line << verb << " " << done << " / " << total << " kicks";

    // With 20 of 100 kicks done in 4 seconds: 5.0 kicks/s, and 80 / 5 gives 0:16 left.
    if (done > 0 && perSecond > 0.0)
        line << ", " << (perSecond < 10.0 ? juce::String (perSecond, 1) : juce::String (juce::roundToInt (perSecond))) << " kicks/s, "
             << minutesAndSeconds ((total - done) / perSecond) << " left";

    std::fputs ((eraseLine + line).toRawUTF8(), stderr);
    std::fflush (stderr);
    onScreen = true;
}

void ProgressLine::beforeStdout()
{
    if (stdoutOnTerminal)
        beforeStderr();
}

void ProgressLine::beforeStderr()
{
    if (! onScreen)
        return;

    std::fputs (eraseLine, stderr);
    std::fflush (stderr);
    onScreen = false;
}

void ProgressLine::finish()
{
    beforeStderr();
    enabled = false;
}
