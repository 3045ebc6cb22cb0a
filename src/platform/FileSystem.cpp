/*
 * Passes paths to the raw-path fileKind; existsAtAll leaves links unfollowed, so dangling ones
 * count.
 */
#include "platform/FileSystem.h"

FileKind fileKind (const juce::File& file, bool followLinks)
{
    return fileKind (file.getFullPathName().toStdString(), followLinks);
}

bool existsAtAll (const juce::File& file)
{
    return fileKind (file, false) != FileKind::missing;
}
