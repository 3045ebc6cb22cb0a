#include "platform/Interrupt.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace
{
std::atomic<int> caught { 0 };

// Ctrl+C and Ctrl+Break in duvo-cli's console, or the console being closed, ask the run to stop
// as SIGINT and SIGTERM do elsewhere; the handler runs on a thread of its own and returns at once.
BOOL WINAPI rememberConsoleEvent (DWORD event)
{
    switch (event)
    {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            caught = SIGINT;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            caught = SIGTERM;
            return TRUE;
        default:
            return FALSE;
    }
}
} // namespace

void catchInterrupts()
{
    ::SetConsoleCtrlHandler (rememberConsoleEvent, TRUE);
}

int interruptingSignal() noexcept
{
    return caught;
}
