#include "platform/QuitSignalListener.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };

// Made once and never closed: a signal may come until the process exits, and by then a closed
// descriptor's number could belong to a file being written.
int wakePipe[2] = { -1, -1 };

void askToQuit (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    // Non-blocking: when the pipe is full, a request is already waiting.
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
    errno = savedErrno;
}

bool installHandlersOnce()
{
    if (wakePipe[0] >= 0)
        return true;

    if (::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    struct sigaction action = {};
    action.sa_handler = askToQuit;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART; // the other threads' blocking calls carry on; the pipe wakes the message thread

    for (const auto signal : quitSignals)
        ::sigaction (signal, &action, nullptr);

    return true;
}

void drain (int fd)
{
    char bytes[64];

    while (::read (fd, bytes, sizeof bytes) > 0)
    {
    }
}
} // namespace

QuitSignalListener::QuitSignalListener (std::function<void()> onQuit)
    : onQuitRequested (std::move (onQuit))
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    if (! installHandlersOnce())
        return;

    drain (wakePipe[0]); // a request no listener heard is not this one's
    juce::LinuxEventLoop::registerFdCallback (wakePipe[0], [this] (int fd) {
        drain (fd);
        onQuitRequested();
    });
    listening = true;
}

QuitSignalListener::~QuitSignalListener()
{
    if (listening)
        juce::LinuxEventLoop::unregisterFdCallback (wakePipe[0]);
}
