#include "standalone/X11Desktop.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr const char* advice = "start it from a desktop session or set DISPLAY";

/** Runs `open` with stderr caught, and gives back what it printed there: Xlib prints a server's
    reason for refusing a client (no authorisation, say) on stderr, which becomes part of our one
    line. A pipe that fills up loses the rest rather than blocking. */
template <typename Fn>
std::string printedOnStderrBy (Fn&& open)
{
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        open();
        return {};
    }

    std::fflush (stderr);
    const int kept = ::dup (STDERR_FILENO);
    ::dup2 (ends[1], STDERR_FILENO);
    open();
    std::fflush (stderr);
    ::dup2 (kept, STDERR_FILENO);
    ::close (kept);
    ::close (ends[1]);

    std::string printed;
    char chunk[512];

    for (ssize_t got; (got = ::read (ends[0], chunk, sizeof (chunk))) > 0 && printed.size() < 4096;)
        printed.append (chunk, (size_t) got);

    ::close (ends[0]);

    // One line: the reason's own line breaks become spaces, and its ends are trimmed.
    for (auto& c : printed)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';

    const auto first = printed.find_first_not_of (' ');
    return first == std::string::npos ? std::string() : printed.substr (first, printed.find_last_not_of (' ') - first + 1);
}
} // namespace

std::optional<std::string> x11DisplayProblem()
{
    const char* const name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return std::string ("DUVO: cannot open a display, as DISPLAY is not set; ") + advice;

    Display* display = nullptr;
    const auto reason = printedOnStderrBy ([&] { display = XOpenDisplay (name); });

    if (display != nullptr)
    {
        XCloseDisplay (display);
        return std::nullopt;
    }

    return "DUVO: cannot open the display '" + std::string (name) + "'"
           + (reason.empty() ? std::string() : " (" + reason + ")") + "; " + advice;
}
