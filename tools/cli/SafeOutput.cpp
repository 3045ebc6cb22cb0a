#include "SafeOutput.h"

#include "persistence/AtomicFile.h"
#include "persistence/StrictUtf8.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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
        case ENOENT:  return "no such folder " + quoted (folder);
        case ENOTDIR: return quoted (folder) + " is not a folder";
        case EACCES:
        case EPERM:   return "permission denied in " + quoted (folder);
        case ENOSPC:
        case EDQUOT:  return "disk full";
        case EROFS:   return "read-only file system";
        case EISDIR:  return "a folder of that name is in the way";
        default:      return juce::String (std::strerror (error)).toLowerCase();
    }
}
} // namespace

bool isSameFile (const std::string& a, const std::string& b)
{
    struct stat first, second;

    if (::stat (a.c_str(), &first) != 0 || ::stat (b.c_str(), &second) != 0)
        return false;

    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

juce::File resolveOutputTarget (const juce::File& output)
{
    if (! output.isSymbolicLink())
        return output;

    if (auto* resolved = ::realpath (output.getFullPathName().toRawUTF8(), nullptr))
    {
        const auto utf8 = isStrictUtf8 (resolved);
        const auto target = utf8 ? juce::File (juce::String::fromUTF8 (resolved)) : juce::File();
        std::free (resolved);
        return target;
    }

    return output; // a dangling link is replaced, as any other file would be
}

juce::String makeFolder (const juce::File& folder)
{
    std::error_code error;

    // Another thread making the same folder meanwhile is no failure: what counts is that it is there.
    if (std::filesystem::create_directories (folder.getFullPathName().toStdString(), error) || ! error || folder.isDirectory())
        return {};

    return "cannot make the folder " + quoted (folder) + ": " + describeError (error.value(), folder.getParentDirectory());
}

juce::String writeFileAtomically (const juce::File& target, const void* bytes, size_t numBytes)
{
    const auto folder = target.getParentDirectory();

    // Renaming over a file needs only the folder's permission; a file the user made read-only is
    // left alone, as writing into it would be refused.
    if (target.exists() && ::access (target.getFullPathName().toRawUTF8(), W_OK) != 0 && errno == EACCES)
        return "permission denied: " + quoted (target) + " is read-only";

    // An existing target keeps its permissions.
    AtomicFileWriter writer (target);

    if (writer.write (bytes, numBytes) && writer.replaceTarget())
        return {};

    return describeError (writer.error(), folder);
}
