#include "platform/QuitSignalListener.h"

#include "support/MessagePump.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

// Quit signals are POSIX's: the Windows standalone has none to listen for.
#if DUVO_LINUX_ONLY_TESTS
 #include <csignal>
 #include <cstring>
 #include <thread>

namespace
{
constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };

/** The listener's handlers stay for the rest of the process; this one puts back the test run's own. */
struct KeptHandlers
{
    KeptHandlers()
    {
        for (size_t i = 0; i < std::size (quitSignals); ++i)
            ::sigaction (quitSignals[i], nullptr, &saved[i]);
    }

    ~KeptHandlers()
    {
        for (size_t i = 0; i < std::size (quitSignals); ++i)
            ::sigaction (quitSignals[i], &saved[i], nullptr);
    }

    struct sigaction saved[std::size (quitSignals)] = {};
};
} // namespace

// Each signal, raised on the message thread or another one, reaches the listener later, on the
// message thread, never inside the handler. Once the listener is gone a signal neither calls it
// nor ends the process, and the next listener does not hear it.
TEST (QuitSignalListener, HandsEachSignalToTheMessageThread)
{
    const KeptHandlers kept;

    for (const auto signal : quitSignals)
    {
        SCOPED_TRACE (::strsignal (signal));
        int calls = 0;
        bool allOnMessageThread = true;

        {
            const QuitSignalListener listener ([&] {
                ++calls;
                allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
            ASSERT_TRUE (listener.isListening());

            ::raise (signal); // the handler has run when this returns
            EXPECT_EQ (calls, 0) << "called from inside the signal handler";
            EXPECT_TRUE (testpump::until ([&] { return calls == 1; }, 2000));

            std::thread ([signal] { ::raise (signal); }).join(); // handled on that thread
            EXPECT_EQ (calls, 1);
            EXPECT_TRUE (testpump::until ([&] { return calls == 2; }, 2000));
            EXPECT_TRUE (allOnMessageThread);
        }

        ::raise (signal);
        testpump::forMs (50);
        EXPECT_EQ (calls, 2);
    }
}
#endif
