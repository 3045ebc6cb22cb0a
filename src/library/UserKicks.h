#pragma once

#include "platform/Trash.h"

#include <juce_core/juce_core.h>

/*  Growing and shrinking the user's own kick library. Message thread only. */

/** What became of the files of one add: the copies made, and how many were skipped for which
    reason. */
struct KickAddReport
{
    juce::Array<juce::File> added;
    int notAudio = 0;          // a folder, another extension, or no audio a reader can open
    int notFound = 0;          // an empty path or no such file
    int alreadyThere = 0;      // the same name and size already in the user folder
    int ownExport = 0;         // a drag-out of this program, dropped back in
    int notCopied = 0;         // the folder could not be made or the copy failed
    juce::String whyNotCopied; // the first such failure, in words ("read-only disk", "not a folder", ...)

    int skipped() const noexcept { return notAudio + notFound + alreadyThere + ownExport + notCopied; }
};

/** The copy itself, reporting every skipped file by its reason (see copyKicksToUserFolder). */
KickAddReport addKicksToUserFolder (const juce::Array<juce::File>& files, const juce::File& userFolder,
                                    const juce::File& dragOutFolder);

/** What the user is told after an add: "3 kicks added", "2 kicks added, 1 file skipped",
    "Nothing added: not an audio file", ... (`extraSkipped` other items that were no files at
    all, such as lines of a dropped text, count as not audio). */
juce::String kickAddMessage (const KickAddReport& report, int extraSkipped = 0);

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
trash::Result removeUserKickFile (const juce::File& file, const juce::File& userFolder);

/** Renames the kicks in the user folder whose names are not UTF-8 (copied in by hand from an
    old archive, say) to a readable form of the name ("Kick \xe9.wav" becomes "Kick é.wav", with a
    number when that is taken), so they can be listed, played, favoured and removed like any
    other. The folder is ours, and a rename keeps the file whole. Returns how many were renamed. */
int giveUserKicksReadableNames (const juce::File& userFolder);
