#pragma once

#include "platform/FileSystem.h"

#include <juce_core/juce_core.h>

#include <string>

/* Writing duvo-cli's output without ever destroying a user's file: the output is checked against
   the inputs by what the paths lead to, not by how they are spelled, and new files are written
   beside their target and moved over it only once complete. */

/** Where a write to `output` really goes: the file a link leads to when the link resolves,
    otherwise `output` itself. Writing there keeps the user's link in place. An empty File when
    the link leads to a path that is not strict UTF-8, which a juce::File cannot hold. */
juce::File resolveOutputTarget (const juce::File& output);

/** Makes `folder` and the folders above it that are missing; several threads may make the same
    one at once. Returns an empty string when it is there, otherwise why not, for people. */
juce::String makeFolder (const juce::File& folder);

/** Writes `bytes` to a temporary file in `target`'s folder, flushes it to disk and renames it over
    `target` in one step, so `target` holds either its old content or all of the new one. An
    existing target keeps its permissions, and one the user may not write to is not replaced.
    Nothing is left behind on failure.

    Returns an empty string on success, otherwise why it failed, for people ("no such folder
    '/x'", "permission denied", "disk full", ...). */
juce::String writeFileAtomically (const juce::File& target, const void* bytes, size_t numBytes);
