#include "platform/FavouritesLock.h"

#include <windows.h>

FavouritesLock::FavouritesLock (const juce::File& favourites, int maxWaitMs)
{
    const auto folder = favourites.getParentDirectory().getFullPathName();

    if (folder.isEmpty())
        return;

    // Windows locks files, not folders, and a lock file would be one more file in the user's
    // folder: the hold is a named mutex of the folder's path instead (names are not case-sensitive
    // there). "Local\" keeps it to this user's session, and a process that dies holding it hands
    // it on, as a lock goes with its descriptor.
    const auto name = "Local\\DUVO-favourites-" + juce::String::toHexString (folder.toLowerCase().hashCode64());
    const auto mutex = ::CreateMutexW (nullptr, FALSE, name.toWideCharPointer());

    if (mutex == nullptr)
        return;

    switch (::WaitForSingleObject (mutex, (DWORD) juce::jmax (0, maxWaitMs)))
    {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            file = reinterpret_cast<std::intptr_t> (mutex);
            state = State::held;
            return;
        case WAIT_TIMEOUT: state = State::busy; break;
        default: break;
    }

    ::CloseHandle (mutex);
}

FavouritesLock::~FavouritesLock()
{
    if (file != -1)
    {
        ::ReleaseMutex (reinterpret_cast<HANDLE> (file));
        ::CloseHandle (reinterpret_cast<HANDLE> (file));
    }
}
