#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// The build forbids modal loops, which hides MessageManager::runDispatchLoopUntil; this is the
// call it is made of. Tests run on the message thread and use it to have posted messages delivered.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testpump
{
/** Delivers posted messages until `condition` holds or `timeoutMs` has passed; returns the condition. */
inline bool until (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Delivers posted messages for `ms` milliseconds. */
inline void forMs (int ms)
{
    until ([] { return false; }, ms);
}
} // namespace testpump
