#pragma once

#include <juce_core/juce_core.h>

/*  The folder drag-outs are written into is private to the user: a link, a file or a folder of
    anyone else's in its place is refused, never followed or replaced, and its permissions are
    kept to the owner alone. */

/** Makes `folder` usable for exports: its parents are created as needed, the one holding it
    must belong to the current user, and the folder itself is created with mode 0700; an
    existing one must be a real directory of the current user, and is tightened to 0700. Returns
    an empty string, or why it cannot be used ("Drag Exports is not a folder", ...). */
juce::String prepareDragFolder (const juce::File& folder);
