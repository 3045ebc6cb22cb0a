#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** How long an operation waits for another process's hold on the favourites to end before it
    gives up. Long enough for any real read-modify-write, short enough not to stall a host. */
inline constexpr int favouritesLockWaitMs = 1000;

/** The hold on one favourites file for one read-modify-write: an exclusive lock on the folder
    the file lives in. That folder belongs to the user, so other users' instances never share
    or block it, and no file has to be made for it. (Windows locks only files: there the hold is
    a named mutex of the folder's path, in the user's own session.) */
class FavouritesLock
{
public:
    enum class State
    {
        held,       // ours until destruction
        busy,       // another process kept it for longer than the wait
        unavailable // no folder to lock, or a file system without locks: nobody can hold it
    };

    explicit FavouritesLock (const juce::File& favourites, int maxWaitMs = favouritesLockWaitMs);
    ~FavouritesLock();

    State getState() const noexcept { return state; }

private:
    std::intptr_t file = -1; // the system's descriptor or handle holding it; -1 when none
    State state = State::unavailable;

    JUCE_DECLARE_NON_COPYABLE (FavouritesLock)
};
