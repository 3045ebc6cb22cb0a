#include "platform/Interrupt.h"

#include <csignal>
#include <initializer_list>

namespace
{
volatile std::sig_atomic_t caught = 0;

extern "C" void rememberSignal (int signal)
{
    caught = signal;
}
} // namespace

void catchInterrupts()
{
    for (const auto signal : { SIGINT, SIGTERM })
    {
        struct sigaction current
        {};

        // A shell starts background jobs with SIGINT ignored; they must stay out of Ctrl-C.
        if (::sigaction (signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;

        struct sigaction action
        {};
        action.sa_handler = rememberSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART; // reads and writes go on; the run checks between kicks
        ::sigaction (signal, &action, nullptr);
    }
}

int interruptingSignal() noexcept
{
    return caught;
}
