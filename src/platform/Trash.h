#pragma once

#include <juce_core/juce_core.h>

/*  The desktop's trash, laid out the way freedesktop.org file managers expect, so a removed kick
    can be restored from the file manager: the file goes to <trash>/files/<name> and a
    <trash>/info/<name>.trashinfo records where it came from and when it was deleted. The record
    is written first; the file moves only once it exists, so nothing sits in the trash that
    cannot be restored. A file that cannot be moved stays where it was: nothing here deletes.
    (JUCE 7's File::moveToTrash writes no .trashinfo and only works when the trash already exists.)

    On Windows only moveToTrash (file) is there: it hands the file to the Recycle Bin through the
    shell, and the rest, freedesktop's layout, has no meaning.
*/
namespace trash
{
/** Where a move went, or why it did not happen. */
struct Result
{
    bool moved = false;
    juce::File trashFolder; // the trash that took the file
    juce::String reason;    // when not moved, in words: "disk full", "permission denied", ...
};

/** The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that variable is unset or
    not an absolute path. */
juce::File homeTrashFolder();

/** The top folder (mount point) of the file system that holds `file`. */
juce::File topFolderOf (const juce::File& file);

/** The trash of the file system whose top folder is `topFolder`, for the user `uid`:
    topFolder/.Trash/<uid> when the administrator made topFolder/.Trash (a real folder with the
    sticky bit), otherwise topFolder/.Trash-<uid>. */
juce::File topFolderTrash (const juce::File& topFolder, unsigned int uid);

/** Moves a regular file into `trashFolder`, creating it with "files" and "info" when missing
    and picking a free name when one is taken. `pathBase`, when given, is the folder the record's
    path is written relative to (a file system's own trash); otherwise the path is absolute.
    Across file systems the file is copied and then removed. When anything fails, the file
    stays where it was and the result says why. */
Result moveToTrash (const juce::File& file, const juce::File& trashFolder, const juce::File& pathBase = {});

/** Moves a regular file to the trash a file manager would use: the home trash when the file
    lives on the same file system, otherwise that file system's own trash, and the home trash
    (by copying) when that one cannot take it. */
Result moveToTrash (const juce::File& file);

/** The file's path as a .trashinfo "Path=" value: UTF-8 bytes, every byte other than letters,
    digits, "-", "_", ".", "~" and "/" written as %XX. */
juce::String escapedPath (const juce::String& path);
} // namespace trash
