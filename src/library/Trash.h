#pragma once

#include <juce_core/juce_core.h>

/*  The desktop's trash, laid out the way freedesktop.org file managers expect, so a removed kick
    can be restored from the file manager: the file goes to <trash>/files/<name> and a
    <trash>/info/<name>.trashinfo records where it came from and when it was deleted.
    (JUCE 7's File::moveToTrash writes no .trashinfo and only works when the trash already exists.)
*/
namespace qfx::trash
{
/** The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that variable is unset or
    not an absolute path. */
juce::File homeTrashFolder();

/** Moves a regular file into `trashFolder`, creating "files" and "info" when missing and picking
    a free name when one is taken. False, leaving the file where it was, when anything fails. */
bool moveToTrash (const juce::File& file, const juce::File& trashFolder);

/** Moves a regular file into the home trash. */
bool moveToTrash (const juce::File& file);

/** The file's absolute path as a .trashinfo "Path=" value: UTF-8 bytes, every byte other than
    letters, digits, "-", "_", ".", "~" and "/" written as %XX. */
juce::String escapedPath (const juce::String& absolutePath);
} // namespace qfx::trash
