#include "platform/FavouritesLock.h"

#include <windows.h>

namespace
{
/** Windows locks byte ranges of files, not folders: the hold is taken on this small hidden file
    beside the favourites. It stays empty and is left in place, so every instance locks the same
    file. */
constexpr const wchar_t* lockFileName = L".duvo-favourites.lock";
} // namespace

FavouritesLock::FavouritesLock (const juce::File& favourites, int maxWaitMs)
{
    const auto folder = favourites.getParentDirectory().getFullPathName();

    if (folder.isEmpty())
        return;

    const auto path = std::wstring (folder.toWideCharPointer()) + L"\\" + lockFileName;
    const auto handle = ::CreateFileW (path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, maxWaitMs);

    for (;;)
    {
        OVERLAPPED range {};

        if (::LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
        {
            file = reinterpret_cast<std::intptr_t> (handle);
            state = State::held;
            return;
        }

        if (const auto error = ::GetLastError(); error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            break; // this file system keeps no locks: nobody else can hold one either

        if ((juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0)
        {
            state = State::busy;
            break;
        }

        juce::Thread::sleep (5);
    }

    ::CloseHandle (handle);
}

FavouritesLock::~FavouritesLock()
{
    if (file != -1)
        ::CloseHandle (reinterpret_cast<HANDLE> (file)); // closing the handle releases the lock
}
