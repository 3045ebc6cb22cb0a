#pragma once

#include <cstddef>

/*  For the floor's own POSIX files only: the steps on open descriptors they share. */

/** Writes all `numBytes` to `fd`, carrying on after interrupted or partial writes. Returns 0, or
    the error number of the write that failed; one that writes nothing counts as a full disk. */
int writeAll (int fd, const void* data, size_t numBytes);
