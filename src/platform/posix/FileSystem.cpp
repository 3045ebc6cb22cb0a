/*
 * Wraps POSIX file calls for paths given as juce::File or as raw bytes. Functions that return int
 * give 0 or the errno value of the failed call. The queries instead fold a failure into a missing
 * kind, false or an empty result, except fileIdentity, which carries the error number in its
 * result.
 */
#include "platform/FileSystem.h"

#include "platform/FileNames.h"
#include "platform/SystemSteps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Any failure reads as missing, including a dangling link when links are followed. The link kind
// can only come back when they are not.
FileKind fileKind (const std::string& rawPath, bool followLinks)
{
    struct stat info
    {};

    if ((followLinks ? ::stat (rawPath.c_str(), &info) : ::lstat (rawPath.c_str(), &info)) != 0)
        return FileKind::missing;

    if (S_ISREG (info.st_mode))
        return FileKind::regular;

    if (S_ISDIR (info.st_mode))
        return FileKind::folder;

    return S_ISLNK (info.st_mode) ? FileKind::link : FileKind::other;
}

FileIdentity fileIdentity (const juce::File& file)
{
    FileIdentity identity;
    struct stat info
    {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        identity.error = errno;
        return identity;
    }

    // Joins both parts into one count: 2 s and 5 ns become 2000000005.
    const auto nanoseconds = [] (const timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec; };
    identity.device = (juce::int64) info.st_dev;
    identity.inode = (juce::int64) info.st_ino;
    identity.size = (juce::int64) info.st_size;
    identity.modifiedNs = nanoseconds (info.st_mtim);
    identity.changedNs = nanoseconds (info.st_ctim);
    return identity;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    return isSameFile (a.getFullPathName().toStdString(), b.getFullPathName().toStdString());
}

// Device and inode together identify a file, so hard links and symbolic links to it compare equal.
// A path that cannot be examined equals nothing, not even itself.
bool isSameFile (const std::string& rawA, const std::string& rawB)
{
    struct stat first, second;

    if (::stat (rawA.c_str(), &first) != 0 || ::stat (rawB.c_str(), &second) != 0)
        return false;

    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int linkFile (const juce::File& existing, const juce::File& newName)
{
    return ::link (existing.getFullPathName().toRawUTF8(), newName.getFullPathName().toRawUTF8()) == 0 ? 0 : errno;
}

// Replaces an existing file at the new name, unlike renameWithoutReplacing.
int renameFile (const juce::File& from, const juce::File& to)
{
    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0 ? 0 : errno;
}

int renameWithoutReplacing (const std::string& rawFrom, const juce::File& to)
{
    const auto path = to.getFullPathName();

    if (::renameat2 (AT_FDCWD, rawFrom.c_str(), AT_FDCWD, path.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return 0;

    // EINVAL is taken as a missing flag; other errors, such as EEXIST for a taken name, go
    // straight back.
    if (errno != EINVAL)
        return errno;

    // A file system without the flag: a second link is refused just as a taken name is.
    if (::link (rawFrom.c_str(), path.toRawUTF8()) != 0)
        return errno;

    ::unlink (rawFrom.c_str());
    return 0;
}

std::string resolvedPath (const juce::File& file)
{
    std::string path;

    // With a null buffer realpath allocates the result, which must be released with free.
    if (auto* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr))
    {
        path = resolved;
        std::free (resolved);
    }

    return path;
}

int writeAccessError (const juce::File& file)
{
    return ::access (file.getFullPathName().toRawUTF8(), W_OK) == 0 ? 0 : errno;
}

std::string workingFolderPath()
{
    std::string path (4096, '\0');

    while (::getcwd (path.data(), path.size()) == nullptr)
    {
        if (errno != ERANGE)
            return {};

        // The buffer was too short: 4096 bytes become 8192, and so on until the path fits.
        path.resize (path.size() * 2);
    }

    // Drops the zero padding so that the string's size matches the path.
    path.resize (std::char_traits<char>::length (path.c_str()));
    return path;
}

int makeOneFolder (const juce::File& folder)
{
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 ? 0 : errno;
}

// Names keep their raw bytes and come in directory order, unsorted. A folder that cannot be opened
// looks the same as an empty one.
std::vector<std::string> rawChildNames (const juce::File& folder)
{
    std::vector<std::string> names;

    if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (dir))
            if (const std::string_view name (entry->d_name); name != "." && name != "..")
                names.emplace_back (name);

        ::closedir (dir);
    }

    return names;
}
