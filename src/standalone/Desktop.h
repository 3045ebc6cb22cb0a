#pragma once

#include <optional>
#include <string>

/*  The standalone's own questions to the desktop before and beside JUCE. On Linux they are put
    to the X server with libX11 directly (X11Desktop.cpp): JUCE opens the display only once its
    message loop starts, and then carries on without one (and crashes); nor does JUCE 7.0.5 read
    the desktop's work area on Linux. Kept apart from JUCE's headers: X11's macros (None, Status,
    Bool, ...) would clash with them. On Windows JUCE answers both itself (WindowsDesktop.cpp). */

/** Why the window cannot open on the display (on Linux, the X display that DISPLAY names), as
    the one line the standalone prints; nothing when it opens. */
std::optional<std::string> displayProblem();

/** A rectangle in the screen's pixels. */
struct DesktopRectangle
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** What the desktop's panels leave free on the current virtual desktop, as the window manager
    publishes it on the root window (_NET_WORKAREA); nothing where no window manager does, and
    nothing where JUCE's own displays already leave the panels out (Windows). */
std::optional<DesktopRectangle> desktopWorkArea();
