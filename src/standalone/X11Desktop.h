#pragma once

#include <optional>
#include <string>

/*  The standalone's own questions to the X server, asked with libX11 directly. JUCE opens the
    display only once its message loop starts, and then carries on without one (and crashes).
    Kept apart from JUCE's headers:
    X11's macros (None, Status, Bool, ...) would clash with them. */

/** Why the window cannot open on the X display that DISPLAY names, as the one line the
    standalone prints; nothing when that display opens. */
std::optional<std::string> x11DisplayProblem();
