#pragma once

#include <optional>
#include <string>

/*  The standalone's own questions to the X server, asked with libX11 directly. JUCE opens the
    display only once its message loop starts, and then carries on without one (and crashes);
    nor does JUCE 7.0.5 read the desktop's work area on Linux. Kept apart from JUCE's headers:
    X11's macros (None, Status, Bool, ...) would clash with them. */

/** Why the window cannot open on the X display that DISPLAY names, as the one line the
    standalone prints; nothing when that display opens. */
std::optional<std::string> x11DisplayProblem();

/** A rectangle in the X screen's pixels. */
struct X11Rectangle
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** What the desktop's panels leave free on the current virtual desktop, as the window manager
    publishes it on the root window (_NET_WORKAREA); nothing where no window manager does. */
std::optional<X11Rectangle> x11WorkArea();
