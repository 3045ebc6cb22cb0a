#pragma once

#include <juce_core/juce_core.h>

#include <string>

/*  The small questions and steps on paths that the folders above need from the system, with
    failures as error numbers (0 when it worked) for describeFileError. A path given as a
    std::string is the name's raw bytes, which need not be UTF-8. Any thread; nothing throws. */

/** What a path leads to. Anything that cannot be looked at counts as missing. */
enum class FileKind
{
    missing,
    regular,
    folder,
    link, // only when links are not followed
    other // a FIFO, device or socket
};

FileKind fileKind (const juce::File& file, bool followLinks);
FileKind fileKind (const std::string& rawPath, bool followLinks);

/** True when anything at all, a dangling link included, sits at the path. */
bool existsAtAll (const juce::File& file);

/** What tells one state of a file from another, links followed; `error` is why it could not be
    looked at, and then the rest stays 0. */
struct FileIdentity
{
    int error = 0;
    juce::int64 device = 0, inode = 0, size = 0;
    juce::int64 modifiedNs = 0, changedNs = 0; // changed: also by a change of permissions
};

FileIdentity fileIdentity (const juce::File& file);

/** True when both paths exist and lead to the same file, whatever the spelling: links, "..",
    another mount of the same file system or a hard link. */
bool isSameFile (const juce::File& a, const juce::File& b);
bool isSameFile (const std::string& rawA, const std::string& rawB);

/** A second name for an existing file; EEXIST when the new name is taken. */
int linkFile (const juce::File& existing, const juce::File& newName);

/** Renames in one step, replacing whatever has the new name. */
int renameFile (const juce::File& from, const juce::File& to);

/** Renames in one step only when nothing has the new name (EEXIST otherwise). */
int renameWithoutReplacing (const std::string& rawFrom, const juce::File& to);

/** The path with every link and ".." resolved, as raw bytes; empty when it cannot be. */
std::string resolvedPath (const juce::File& file);

/** 0 when the user may write to the file, else why not (EACCES for a read-only one). */
int writeAccessError (const juce::File& file);

/** The working folder's path as raw bytes; empty when the process has none. */
std::string workingFolderPath();
