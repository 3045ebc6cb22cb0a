#pragma once

#include "LinuxOnly.h"

#include <juce_core/juce_core.h>

#if DUVO_LINUX_ONLY_TESTS
 #include <sys/stat.h>
 #include <unistd.h>

/*  Permission tests need a process that file permissions apply to. Root ignores them, so when the
    tests run as root the command runs as the unprivileged user "nobody" instead. */
namespace otheruser
{
inline constexpr uid_t nobody = 65534;

/** `command` as "nobody" when we are root, or as ourselves otherwise. */
inline juce::StringArray asUser (const juce::StringArray& command)
{
    juce::StringArray full;

    if (::geteuid() == 0)
        full = { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };

    full.addArray (command);
    return full;
}

/** Makes one file or folder (not what a folder holds) belong to the user of `asUser`. */
inline void giveToUser (const juce::File& file)
{
    if (::geteuid() == 0)
        ::chown (file.getFullPathName().toRawUTF8(), nobody, nobody);
}

/** The same for a folder and everything in it. */
inline void giveTreeToUser (const juce::File& folder)
{
    giveToUser (folder);

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        giveToUser (f);
}
} // namespace otheruser
#endif
