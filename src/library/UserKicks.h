#pragma once

#include "library/Trash.h"

#include <juce_core/juce_core.h>

/*  Growing and shrinking the user's own kick library. Message thread only. */

/** Copies the audio files among `files` into the user kick folder and returns the new files, in
    input order. Skipped: empty paths, folders, missing files, other extensions, files in the
    drag-out folder, files no reader opens or that hold no samples, and files already in the
    folder under the same name with the same size. A name that is taken gets a number
    (Kick.wav, Kick2.wav, ...). Sources are never modified. */
juce::Array<juce::File> copyKicksToUserFolder (const juce::Array<juce::File>& files);

/** The same, with the user folder and the drag-out folder given. */
juce::Array<juce::File> copyKicksToUserFolder (const juce::Array<juce::File>& files,
                                               const juce::File& userFolder,
                                               const juce::File& dragOutFolder);

/** True when the path's extension (from the last dot of its file name), lower-cased, is one of
    the kick extensions. */
bool hasKickExtension (const juce::String& path);

/** Moves a user kick to the desktop's trash, where it can be restored. Only regular files inside
    `userFolder` are touched. When the trash cannot take it, the kick stays where it is (it is
    never deleted for good) and the result says why. */
qfx::trash::Result removeUserKickFile (const juce::File& file, const juce::File& userFolder);
