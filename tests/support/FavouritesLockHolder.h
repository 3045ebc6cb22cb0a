#pragma once

#include <juce_core/juce_core.h>

/** A separate process that took the favourites lock of `file` and keeps it, as a stuck instance
    would, until this object is destroyed. `asUser` prefixes the command (to run it as someone
    else). */
struct FavouritesLockHolder
{
    explicit FavouritesLockHolder (const juce::File& file, juce::StringArray asUser = {})
    {
        asUser.addArray ({ DUVO_FAVOURITES_WORKER, "hold", file.getFullPathName() });
        started = process.start (asUser, juce::ChildProcess::wantStdOut);

        // The worker says "held" once the lock is its own.
        char buffer[5] = {};
        held = started && process.readProcessOutput (buffer, 4) == 4 && juce::String (buffer, 4) == "held";
    }

    ~FavouritesLockHolder() { process.kill(); }

    juce::ChildProcess process;
    bool started = false, held = false;
};
