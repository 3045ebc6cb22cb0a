#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

#include "platform/posix/PosixFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::int64 uniqueSeed()
{
    static std::atomic<juce::int64> counter { 0 };
    return juce::Time::getHighResolutionTicks() ^ ((juce::int64)::getpid() << 32) ^ (counter++ * 7919);
}

/** Makes a rename inside `folder` last through a power cut; a folder that cannot be synced
    changes nothing. */
void syncFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

AtomicFileWriter::AtomicFileWriter (const juce::File& targetFile) : target (targetFile)
{
    const auto folder = target.getParentDirectory().getFullPathName().toStdString() + "/";
    juce::Random random (uniqueSeed());

    // O_EXCL: never an existing file or a link planted under the name; mode 0666 lets the umask
    // and the folder's default permissions apply as they do to any new file.
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        temporaryPath = folder + temporaryName (random);
        handle = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (handle >= 0 || errno != EEXIST)
            break;
    }

    if ((int) handle < 0)
    {
        failure = errno;
        temporaryPath.clear();
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if ((int) handle >= 0)
        ::close ((int) handle);

    if (! named && ! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
}

bool AtomicFileWriter::write (const void* data, size_t numBytes)
{
    if (failure != 0 || (int) handle < 0)
        return fail (EBADF);

    if (const auto error = writeAll ((int) handle, data, numBytes); error != 0)
        return fail (error);

    return true;
}

bool AtomicFileWriter::finishWriting (bool replacing)
{
    if (failure != 0)
        return false;

    if (flushed)
        return true; // by an earlier attempt at a name

    if ((int) handle < 0)
        return fail (EBADF);

    auto mode = permissions;
    struct stat existing
    {};

    if (mode < 0 && replacing && ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        mode = (int) (existing.st_mode & 07777);

    if ((mode >= 0 && ::fchmod ((int) handle, (mode_t) mode) != 0) || ::fsync ((int) handle) != 0)
        return fail (errno);

    // Some file systems report a full disk only when the file is closed.
    const auto closed = ::close ((int) handle);
    handle = -1;

    if (closed != 0)
        return fail (errno);

    flushed = true;
    return true;
}

int AtomicFileWriter::giveName (const juce::File& name, bool replacing)
{
    const auto path = name.getFullPathName();

    if (replacing)
    {
        if (::rename (temporaryPath.c_str(), path.toRawUTF8()) != 0)
            return errno;
    }
    else if (const auto error = renameWithoutReplacing (temporaryPath, name); error != 0)
    {
        return error;
    }

    syncFolder (name.getParentDirectory());
    return 0;
}

int writeAll (int fd, const void* data, size_t numBytes)
{
    const auto* next = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (fd, next, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return errno;
        }

        if (written == 0)
            return ENOSPC;

        next += written;
        numBytes -= (size_t) written;
    }

    return 0;
}
