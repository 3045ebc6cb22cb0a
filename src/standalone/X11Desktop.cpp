#include "standalone/Desktop.h"

#include "platform/Terminal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr const char* advice = "start it from a desktop session or set DISPLAY";

/** Runs `open` with stderr caught, and gives back what it printed there as one line: Xlib prints
    a server's reason for refusing a client (no authorisation, say) on stderr, which becomes part
    of our one line. */
template <typename Fn>
std::string printedOnStderrBy (Fn&& open)
{
    auto printed = printedOnStandardErrorBy (open);

    // One line: the reason's own line breaks become spaces, and its ends are trimmed.
    for (auto& c : printed)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';

    const auto first = printed.find_first_not_of (' ');
    return first == std::string::npos ? std::string() : printed.substr (first, printed.find_last_not_of (' ') - first + 1);
}

std::vector<long> cardinalsOfRoot (Display* display, const char* propertyName)
{
    const auto property = XInternAtom (display, propertyName, True);

    if (property == None)
        return {};

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;

    // 4 cardinals per virtual desktop; far more desktops than anyone keeps.
    if (XGetWindowProperty (display, DefaultRootWindow (display), property, 0, 4 * 64, False, XA_CARDINAL,
                            &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        // Xlib hands 32-bit properties over as longs.
        if (type == XA_CARDINAL && format == 32)
            values.assign (reinterpret_cast<const long*> (data), reinterpret_cast<const long*> (data) + count);

        XFree (data);
    }

    return values;
}
} // namespace

std::optional<std::string> displayProblem()
{
    const char* const name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return std::string ("DUVO: cannot open a display, as DISPLAY is not set; ") + advice;

    // As JUCE does, another try or two before giving up: a busy server (a test run's, say) can turn
    // a connection away that it takes a moment later.
    Display* display = nullptr;
    std::string reason;

    for (int attempt = 0; attempt < 3 && display == nullptr; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));

        reason = printedOnStderrBy ([&] { display = XOpenDisplay (name); });
    }

    if (display != nullptr)
    {
        XCloseDisplay (display);
        return std::nullopt;
    }

    return "DUVO: cannot open the display '" + std::string (name) + "'"
           + (reason.empty() ? std::string() : " (" + reason + ")") + "; " + advice;
}

std::optional<DesktopRectangle> desktopWorkArea()
{
    Display* const display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return std::nullopt;

    const auto desktop = cardinalsOfRoot (display, "_NET_CURRENT_DESKTOP");
    const auto areas = cardinalsOfRoot (display, "_NET_WORKAREA");
    XCloseDisplay (display);

    auto index = desktop.empty() || desktop[0] < 0 ? size_t { 0 } : (size_t) desktop[0];

    if (areas.size() < 4 * (index + 1))
        index = 0;

    if (areas.size() < 4)
        return std::nullopt;

    const DesktopRectangle area { (int) areas[4 * index], (int) areas[4 * index + 1],
                                  (int) areas[4 * index + 2], (int) areas[4 * index + 3] };

    if (area.width <= 0 || area.height <= 0)
        return std::nullopt;

    return area;
}
