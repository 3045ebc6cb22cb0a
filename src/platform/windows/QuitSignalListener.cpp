#include "platform/QuitSignalListener.h"

// The standalone is a GUI program on Windows, with no console whose Ctrl+C or close could reach
// it; a logout or shutdown comes as WM_QUERYENDSESSION, which JUCE already turns into
// systemRequestedQuit. So nothing is installed here, and the listener never listens.
QuitSignalListener::QuitSignalListener (std::function<void()> onQuit) : onQuitRequested (std::move (onQuit))
{
}

QuitSignalListener::~QuitSignalListener() = default;
