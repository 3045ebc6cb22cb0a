#pragma once

/*  Some tests need what only Linux has: FIFOs, symbolic links any user may make and devices such
    as /dev/zero, other users (`nobody`, setpriv, chown), private mount namespaces and rlimits
    for injecting faults, inotify, signals, freedesktop's trash, X11, `script`, names holding tabs
    or backslashes, and the framework reading fonts through FreeType. They sit
    inside `#if DUVO_LINUX_ONLY_TESTS`, so the Windows build, run under Wine, compiles and runs
    the rest of each file; README.md ("Windows") lists what is left out there. */
#if defined(_WIN32)
 #define DUVO_LINUX_ONLY_TESTS 0
#else
 #define DUVO_LINUX_ONLY_TESTS 1
#endif
