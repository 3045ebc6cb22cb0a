/*
 * Reports the usable cores and loads shared libraries at run time.
 */
#include "platform/Process.h"

#include <dlfcn.h>
#include <sched.h>

int allowedCores()
{
    cpu_set_t allowed;

    // Counts the affinity mask, which may hold fewer cores than the machine; 0 means unknown.
    if (::sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        return CPU_COUNT (&allowed);

    return 0;
}

void* openSharedLibrary (const char* name, const char* otherName)
{
    auto* handle = ::dlopen (name, RTLD_LAZY);
    return handle != nullptr || otherName == nullptr ? handle : ::dlopen (otherName, RTLD_LAZY);
}

void* sharedLibrarySymbol (void* library, const char* symbol)
{
    return ::dlsym (library, symbol);
}
