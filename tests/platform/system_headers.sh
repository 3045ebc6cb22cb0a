#!/usr/bin/env bash
# Only src/platform/ talks to the operating system: no other file of src/ or tools/cli/ includes
# a system header, and the floor's own headers include none either, so that another system is
# another set of src/platform/*.cpp behind the same headers.
set -u
root=${1:?usage: system_headers.sh SOURCE_ROOT}
cd "$root" || exit 2

# POSIX, Linux and Windows headers; the C++ standard library and libraries such as JUCE or libX11
# are not the system.
system='(unistd|fcntl|dirent|pwd|grp|signal|csignal|termios|poll|pthread|dlfcn|sched|spawn|semaphore|syslog|netdb|mntent|utime|glob|fnmatch|windows|io|direct|shlobj)\.h|csignal|(sys|linux|netinet|arpa|asm|bits)/[^>"]*'
include="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($system)[>\"]"

found=$( { find src tools/cli -name '*.h' -o -name '*.cpp' | grep -v '^src/platform/' | sort | xargs grep -EHn "$include";
           find src/platform -name '*.h' | sort | xargs grep -EHn "$include"; } )

if [ -n "$found" ]; then
    echo "system headers outside the .cpp files of src/platform/:"
    echo "$found"
    exit 1
fi

# The check itself must see an include when there is one.
if ! echo '#include <sys/stat.h>' | grep -Eq "$include"; then
    echo "the pattern misses a plain system include"
    exit 1
fi
echo "only src/platform/*.cpp include system headers"
