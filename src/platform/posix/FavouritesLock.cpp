/*
 * Takes an exclusive advisory lock on the folder holding the favourites, polling until it is free
 * or the wait runs out. The constructor records the outcome in state, and the descriptor kept in
 * file holds the lock until destruction.
 */
#include "platform/FavouritesLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FavouritesLock::FavouritesLock (const juce::File& favourites, int maxWaitMs)
{
    const auto folder = favourites.getParentDirectory().getFullPathName();

    if (folder.isEmpty())
        return;

    const auto fd = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return;

    // A negative wait counts as 0, which still allows one attempt.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, maxWaitMs);

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            file = fd;
            state = State::held;
            return;
        }

        if (errno == EINTR)
            continue;

        if (errno != EWOULDBLOCK)
            break; // this file system keeps no locks: nobody else can hold one either

        // The signed difference survives the counter wrapping: now 0xFFFFFFFB and deadline 5 give
        // -10, so waiting continues.
        if ((juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0)
        {
            state = State::busy;
            break;
        }

        juce::Thread::sleep (5);
    }

    ::close (fd);
}

FavouritesLock::~FavouritesLock()
{
    if (file >= 0)
        ::close ((int) file); // closing the descriptor releases the lock
}
