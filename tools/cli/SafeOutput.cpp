#include "SafeOutput.h"

#include "persistence/StrictUtf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

/** The mode new files get from this process: 0666 less the umask. */
mode_t newFileMode()
{
    const auto mask = ::umask (0);
    ::umask (mask);
    return (mode_t) 0666 & ~mask;
}

bool writeAll (int fd, const void* bytes, size_t numBytes)
{
    const auto* next = static_cast<const char*> (bytes);

    while (numBytes > 0)
    {
        const auto written = ::write (fd, next, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        next += written;
        numBytes -= (size_t) written;
    }

    return true;
}

/** Makes the rename itself durable; a folder that cannot be synced changes nothing. */
void syncFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first, second;

    if (::stat (a.getFullPathName().toRawUTF8(), &first) != 0 || ::stat (b.getFullPathName().toRawUTF8(), &second) != 0)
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

juce::String writeFileAtomically (const juce::File& target, const void* bytes, size_t numBytes)
{
    const auto folder = target.getParentDirectory();

    // Renaming over a file needs only the folder's permission; a file the user made read-only is
    // left alone, as writing into it would be refused.
    if (target.exists() && ::access (target.getFullPathName().toRawUTF8(), W_OK) != 0 && errno == EACCES)
        return "permission denied: " + quoted (target) + " is read-only";

    // Hidden and named after the target, so a leftover from a killed process is easy to place.
    auto pattern = folder.getChildFile ("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const auto fd = ::mkstemp (pattern.data());

    if (fd < 0)
        return describeError (errno, folder);

    const juce::File temporary (juce::String::fromUTF8 (pattern.c_str()));

    struct stat existing;
    const auto mode = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 ? (mode_t) (existing.st_mode & 07777)
                                                                                      : newFileMode();

    auto fail = [&] (int error)
    {
        ::unlink (pattern.c_str());
        return describeError (error, folder);
    };

    if (::fchmod (fd, mode) != 0 || ! writeAll (fd, bytes, numBytes) || ::fsync (fd) != 0)
    {
        const auto error = errno;
        ::close (fd);
        return fail (error);
    }

    // Some file systems report a full disk only when the file is closed.
    if (::close (fd) != 0)
        return fail (errno);

    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return fail (errno);

    syncFolder (folder);
    return {};
}
