#include "platform/Trash.h"

#include "platform/FileErrors.h"
#include "platform/posix/PosixFiles.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trash
{
juce::File homeTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::String escapedPath (const juce::String& path)
{
    static const char* const hex = "0123456789ABCDEF";
    juce::String result;

    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 0x80)
            result << (char) byte;
        else if (byte == '-' || byte == '_' || byte == '.' || byte == '~' || byte == '/')
            result << (char) byte;
        else
            result << '%' << hex[byte >> 4] << hex[byte & 15];
    }

    return result;
}

namespace
{
bool statOf (const juce::File& file, struct stat& info)
{
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

/** The device of the file, or of its nearest existing parent when it does not exist yet. */
dev_t deviceOf (juce::File file)
{
    struct stat info
    {};

    for (;;)
    {
        if (statOf (file, info))
            return info.st_dev;

        const auto parent = file.getParentDirectory();

        if (parent == file)
            return 0;

        file = parent;
    }
}

/** Makes a folder of the trash, private to the user: other users must not see what was removed.
    Returns 0 or the reason's error number; ENOTDIR when something else sits at that path. */
int makePrivateFolder (const juce::File& folder, bool withParents)
{
    struct stat info
    {};

    if (statOf (folder, info))
        return S_ISDIR (info.st_mode) ? 0 : ENOTDIR;

    if (withParents)
        if (const auto error = makeFolders (folder.getParentDirectory()); error != 0)
            return error;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
        return 0;

    const auto error = errno;
    return error == EEXIST && folder.isDirectory() ? 0 : (error == EEXIST ? ENOTDIR : error);
}

juce::String reasonFor (int error)
{
    return error == ENOTDIR ? juce::String ("the trash is not a folder") : describeFileError (error);
}

/** Creates info/<name>.trashinfo exclusively, whole, before anything moves; the first name whose
    record did not exist yet and whose files/ entry is free is ours. Returns the chosen name, or
    empty with `error` set. */
juce::String reserveName (const juce::File& files, const juce::File& info, const juce::File& original,
                          const juce::String& contents, int& error)
{
    const auto stem = original.getFileNameWithoutExtension();
    const auto extension = original.getFileExtension();

    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? original.getFileName() : stem + "." + juce::String (n) + extension;
        const auto infoFile = info.getChildFile (name + ".trashinfo");

        // O_EXCL makes the reservation atomic against other processes trashing at the same time.
        const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            error = errno;
            return {};
        }

        struct stat existing
        {};

        if (::lstat (files.getChildFile (name).getFullPathName().toRawUTF8(), &existing) == 0)
        {
            // A stray entry without its record: leave it and take another name.
            ::close (fd);
            infoFile.deleteFile();
            continue;
        }

        const auto* bytes = contents.toRawUTF8();
        const auto size = contents.getNumBytesAsUTF8();
        error = writeAll (fd, bytes, size);

        if (error == 0 && ::fsync (fd) != 0)
            error = errno;

        if (::close (fd) != 0 && error == 0)
            error = errno;

        if (error == 0)
            return name;

        infoFile.deleteFile();
        return {};
    }

    error = EEXIST;
    return {};
}

/** Copies a regular file to a new file `target` (which must not exist), with its mode and
    modification time. Returns 0 or the reason's error number; nothing is left on failure. */
int copyFile (const juce::File& source, const juce::File& target)
{
    auto status = RegularFileStatus::ok;
    int error = 0;
    auto in = openRegularFile (source, &status, &error);

    if (in == nullptr)
        return error != 0 ? error : EINVAL;

    struct stat info
    {};
    statOf (source, info);

    const int fd = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return errno;

    juce::HeapBlock<char> buffer (1 << 16);

    for (;;)
    {
        const auto got = in->read (buffer.get(), 1 << 16);

        if (got <= 0)
            break;

        if ((error = writeAll (fd, buffer.get(), (size_t) got)) != 0)
            break;
    }

    if (error == 0 && in->hadError())
        error = EIO;

    if (error == 0)
    {
        ::fchmod (fd, info.st_mode & 07777);
        const struct timespec times[2] = { info.st_atim, info.st_mtim };
        ::futimens (fd, times);

        if (::fsync (fd) != 0)
            error = errno;
    }

    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error != 0)
        target.deleteFile();

    return error;
}

Result failure (int error)
{
    Result result;
    result.reason = reasonFor (error);
    return result;
}
} // namespace

juce::File topFolderOf (const juce::File& file)
{
    auto folder = file.getParentDirectory();
    const auto device = deviceOf (folder);

    for (;;)
    {
        const auto parent = folder.getParentDirectory();

        if (parent == folder || deviceOf (parent) != device)
            return folder;

        folder = parent;
    }
}

juce::File topFolderTrash (const juce::File& topFolder, unsigned int uid)
{
    const auto shared = topFolder.getChildFile (".Trash");
    struct stat info
    {};

    // Only a real folder with the sticky bit: anything else could be someone's trap.
    if (::lstat (shared.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && (info.st_mode & S_ISVTX) != 0)
        return shared.getChildFile (juce::String (uid));

    return topFolder.getChildFile (".Trash-" + juce::String (uid));
}

Result moveToTrash (const juce::File& file, const juce::File& trashFolder, const juce::File& pathBase)
{
    struct stat original
    {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &original) != 0)
        return failure (errno);

    if (! S_ISREG (original.st_mode))
    {
        Result result;
        result.reason = "not a regular file";
        return result;
    }

    const auto files = trashFolder.getChildFile ("files");
    const auto info = trashFolder.getChildFile ("info");

    if (const auto error = makePrivateFolder (trashFolder, pathBase == juce::File()); error != 0)
        return failure (error);

    // A trash on a shared disk that is a link, or someone else's, could hand our files to them.
    if (pathBase != juce::File())
    {
        struct stat trashInfo
        {};

        if (::lstat (trashFolder.getFullPathName().toRawUTF8(), &trashInfo) != 0 || ! S_ISDIR (trashInfo.st_mode)
            || trashInfo.st_uid != ::getuid())
        {
            Result result;
            result.reason = "the trash belongs to someone else";
            return result;
        }
    }

    for (const auto& folder : { files, info })
        if (const auto error = makePrivateFolder (folder, false); error != 0)
            return failure (error);

    // A file system's own trash records paths from its top folder, the home trash absolute ones.
    const auto path = pathBase != juce::File() && file.isAChildOf (pathBase)
                          ? file.getRelativePathFrom (pathBase)
                          : file.getFullPathName();

    const auto contents = juce::String ("[Trash Info]\n")
                          + "Path=" + escapedPath (path) + "\n"
                          + "DeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    int error = 0;
    const auto name = reserveName (files, info, file, contents, error);

    if (name.isEmpty())
        return failure (error);

    const auto target = files.getChildFile (name);
    const auto record = info.getChildFile (name + ".trashinfo");

    // rename() keeps the file's data and attributes; across file systems it fails and we copy.
    if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return { true, trashFolder, {} };

    error = errno;

    if (error == EXDEV)
    {
        error = copyFile (file, target);

        if (error == 0)
        {
            if (::unlink (file.getFullPathName().toRawUTF8()) == 0)
                return { true, trashFolder, {} };

            // The original could not go: the copy must not stay as a second one.
            error = errno;
            target.deleteFile();
        }
    }

    record.deleteFile();
    return failure (error);
}

Result moveToTrash (const juce::File& file)
{
    const auto home = homeTrashFolder();

    if (deviceOf (file) == deviceOf (home))
        return moveToTrash (file, home);

    // On another file system: its own trash takes the file without copying it.
    const auto top = topFolderOf (file);
    const auto uid = (unsigned int) ::getuid();
    const auto own = topFolderTrash (top, uid);

    if (const auto result = moveToTrash (file, own, top); result.moved)
        return result;

    if (own.getParentDirectory() != top) // an unusable shared .Trash: the user's own comes next
        if (const auto result = moveToTrash (file, top.getChildFile (".Trash-" + juce::String (uid)), top); result.moved)
            return result;

    return moveToTrash (file, home);
}
} // namespace trash
