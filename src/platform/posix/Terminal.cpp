/*
 * Tells whether standard output and standard error are terminals, and captures what a call prints
 * on standard error by pointing that descriptor at a pipe.
 */
#include "platform/Terminal.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool standardOutputIsTerminal()
{
    return ::isatty (STDOUT_FILENO) != 0;
}

bool standardErrorIsTerminal()
{
    return ::isatty (STDERR_FILENO) != 0;
}

std::string printedOnStandardErrorBy (const std::function<void()>& call)
{
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        // Without a pipe the call still runs, uncaptured.
        call();
        return {};
    }

    // Text buffered earlier must leave first, or it would land in the capture.
    std::fflush (stderr);
    const int kept = ::dup (STDERR_FILENO);
    ::dup2 (ends[1], STDERR_FILENO);
    call();
    std::fflush (stderr);
    ::dup2 (kept, STDERR_FILENO);
    ::close (kept);
    ::close (ends[1]);

    std::string printed;
    char chunk[512];

    for (ssize_t got; (got = ::read (ends[0], chunk, sizeof (chunk))) > 0 && printed.size() < 4096;)
        printed.append (chunk, (size_t) got);

    ::close (ends[0]);
    return printed;
}
