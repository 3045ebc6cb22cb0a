#pragma once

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

/** Removes a user kick: to the desktop's trash, or deleted when that fails. Only regular files
    inside `userFolder` are touched; false when the file was not removed. */
bool removeUserKickFile (const juce::File& file, const juce::File& userFolder);

/** Renames the kicks in the user folder whose names are not UTF-8 (copied in by hand from an
    old archive, say) to a readable form of the name ("Kick \xe9.wav" becomes "Kick é.wav", with a
    number when that is taken), so they can be listed, played, favoured and removed like any
    other. The folder is ours, and a rename keeps the file whole. Returns how many were renamed. */
int giveUserKicksReadableNames (const juce::File& userFolder);
