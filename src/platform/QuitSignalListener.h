#pragma once

#include <functional>

#include <juce_core/juce_core.h>

/*  SIGTERM (a logout, `kill`), SIGINT (Ctrl+C) and SIGHUP (the terminal went away) ask the
    standalone to quit the way closing its window does, instead of ending the process or, as
    JUCE's own SIGINT handler does, stopping the message loop behind the application's back.

    The handler runs on whichever thread the signal lands, at any moment, so it does only what
    is safe there: it writes one byte to a pipe. The message thread, woken by that byte, calls
    the listener. */

/** Calls onQuitRequested on the message thread for each of those signals while it exists.

    The first one created installs the handlers, replacing those in place (create it once JUCE
    has installed its own, i.e. in JUCEApplication::initialise). They stay for the rest of the
    process: a signal that comes after the listener has gone, while the application saves and
    closes down, writes its byte to the pipe and changes nothing. */
class QuitSignalListener
{
public:
    explicit QuitSignalListener (std::function<void()> onQuitRequested);
    ~QuitSignalListener();

    /** False when the pipe could not be made: the signals then do what they did before. */
    bool isListening() const noexcept { return listening; }

private:
    std::function<void()> onQuitRequested;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignalListener)
};
