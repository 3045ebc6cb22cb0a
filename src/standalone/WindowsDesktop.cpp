#include "standalone/Desktop.h"
#include "standalone/JackServer.h"

// On Windows the standalone starts as JUCE's own does: JUCE makes its window without a display
// to check, its displays' user areas already leave the taskbar out, and there is no JACK.

std::optional<std::string> displayProblem()
{
    return std::nullopt;
}

std::optional<DesktopRectangle> desktopWorkArea()
{
    return std::nullopt;
}

std::optional<std::string> runningJackPlaybackClient()
{
    return std::nullopt;
}
