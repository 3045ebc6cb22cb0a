#pragma once

#include "engine/LoadedSample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>
#include <vector>

/* The kicks a command line names, found and opened by the bytes the system holds for their
   paths, which need not be UTF-8: a kick named in another encoding is read like any other and
   shown under a readable form of its name (its odd bytes read as Latin-1). */

struct KickPath
{
    std::string path;      // as given, or the folder given joined with the names under it: opens the file
    juce::String shown;    // the readable form of `path`, for every line and message
    juce::String folder;   // the sub-folders between the folder given and the kick ("Vol 1/Deep"), or empty
    juce::String fileName; // the readable form of the kick's own name
};

/** True when `path` leads (links followed) to a folder. */
bool isFolder (const std::string& path);

/** A kick named on the command line, whatever lies at that path. */
KickPath namedKick (const std::string& path);

/** A folder whose names could not be read: its kicks were not seen. */
struct UnreadFolder
{
    juce::String shown; // the readable form of its path
    juce::String why;   // "permission denied", ...
};

/** Appends the kick files of `folder` (regular files with a kick extension, links followed) in
    the order the instrument lists them, and with `recursive` those of its sub-folders after
    them, each sub-folder's in turn. Linked folders are not entered: a link back up the tree
    would never end. Each folder it could not read is appended to `unread`. */
void collectKicks (const std::string& folder, bool recursive, std::vector<KickPath>& kicks, std::vector<UnreadFolder>& unread);

/** How many kicks lie in the sub-folders of `folder`, where a run without --recursive does not look. */
int kicksInSubFolders (const std::string& folder);

/** Decodes the kick as decodeKickFile does, opened by its real bytes. */
std::unique_ptr<LoadedSample> decodeKick (juce::AudioFormatManager& formats, const KickPath& kick, juce::String* whyNot);
