#include "SafeOutput.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/StrictUtf8.h"

#include <cerrno>

namespace
{
juce::String quoted (const juce::File& f)
{
    return "'" + f.getFullPathName() + "'";
}

/** Why a write into `folder` failed, in the words a user would look for. */
juce::String describeError (int error, const juce::File& folder)
{
    switch (error)
    {
        case ENOENT: return "no such folder " + quoted (folder);
        case ENOTDIR: return quoted (folder) + " is not a folder";
        case EACCES:
        case EPERM: return "permission denied in " + quoted (folder);
        case EROFS: return "read-only file system";
        case EISDIR: return "a folder of that name is in the way";
        default: return describeFileError (error); // "disk full", or the system's words
    }
}
} // namespace

juce::File resolveOutputTarget (const juce::File& output)
{
    if (! output.isSymbolicLink())
        return output;

    if (const auto resolved = resolvedPath (output); ! resolved.empty())
        return isStrictUtf8 (resolved) ? juce::File (juce::String::fromUTF8 (resolved.data(), (int) resolved.size()))
                                       : juce::File();

    return output; // a dangling link is replaced, as any other file would be
}

juce::String makeFolder (const juce::File& folder)
{
    // Another thread making the same folder meanwhile is no failure: what counts is that it is there.
    if (const auto error = makeFolders (folder); error != 0)
        return "cannot make the folder " + quoted (folder) + ": " + describeError (error, folder.getParentDirectory());

    return {};
}

juce::String writeFileAtomically (const juce::File& target, const void* bytes, size_t numBytes)
{
    const auto folder = target.getParentDirectory();

    // Renaming over a file needs only the folder's permission; a file the user made read-only is
    // left alone, as writing into it would be refused.
    if (target.exists() && writeAccessError (target) == EACCES)
        return "permission denied: " + quoted (target) + " is read-only";

    // An existing target keeps its permissions.
    if (const auto error = replaceFileWhole (target, bytes, numBytes); error != 0)
        return describeError (error, folder);

    return {};
}
