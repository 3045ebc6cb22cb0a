#pragma once

/*  What the process may use: its cores, and libraries it opens itself while it runs. */

/** The cores this process is allowed on (a container or taskset may give fewer than the machine
    has); 0 when the system does not say. */
int allowedCores();

/** Opens a shared library by the first of these file names that loads, lazily; nullptr when none
    does. The library is never closed by this. */
void* openSharedLibrary (const char* name, const char* otherName = nullptr);

/** The address of `symbol` in a library from openSharedLibrary; nullptr when it has none. */
void* sharedLibrarySymbol (void* library, const char* symbol);
