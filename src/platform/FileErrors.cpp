/*
 * Turns error numbers into words, and creates folders from the top down. makeFolders recurses to
 * the nearest existing ancestor, then makes one level per return and stops at the first error.
 */
#include "platform/FileErrors.h"

#include "platform/SystemSteps.h"

#include <cerrno>
#include <cstring>

juce::String describeFileError (int errorNumber)
{
    switch (errorNumber)
    {
        case ENOSPC:
#ifdef EDQUOT // a quota: not a number every C library has
        case EDQUOT:
#endif
            return "disk full";
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "read-only disk";
        case ENOTDIR: return "not a folder";
        case 0: return "unknown error";
        default: break;
    }

    return systemErrorText (errorNumber);
}

juce::String systemErrorText (int errorNumber)
{
    return juce::String (std::strerror (errorNumber)).toLowerCase();
}

int makeFolders (const juce::File& folder)
{
    if (folder.isDirectory())
        return 0;

    const auto parent = folder.getParentDirectory();

    // A root is its own parent, which ends the recursion.
    if (parent != folder)
        if (const auto error = makeFolders (parent); error != 0)
            return error;

    const auto error = makeOneFolder (folder);

    if (error == 0)
        return 0;

    // Another process may have made the folder since the check above: EEXIST is then success,
    // unless what stands there is not a folder.
    return error == EEXIST ? (folder.isDirectory() ? 0 : ENOTDIR) : error;
}
