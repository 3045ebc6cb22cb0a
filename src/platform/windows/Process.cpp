/*
 * Asks Windows which cores this process may run on, and loads shared libraries and finds their
 * symbols at run time.
 */
#include "platform/Process.h"

#include <windows.h>

int allowedCores()
{
    DWORD_PTR process = 0, system = 0;

    if (! ::GetProcessAffinityMask (::GetCurrentProcess(), &process, &system))
        return 0;

    int count = 0;

    // Each pass clears the lowest set bit, so a mask of 1011 goes 1010, 1000, 0 and counts 3.
    for (; process != 0; process &= process - 1)
        ++count;

    return count;
}

void* openSharedLibrary (const char* name, const char* otherName)
{
    auto* handle = ::LoadLibraryA (name);
    return handle != nullptr || otherName == nullptr ? (void*) handle : (void*) ::LoadLibraryA (otherName);
}

void* sharedLibrarySymbol (void* library, const char* symbol)
{
    return reinterpret_cast<void*> (::GetProcAddress (static_cast<HMODULE> (library), symbol));
}
