#include "platform/AtomicFile.h"

#include "platform/PosixFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int maxNameAttempts = 100;

/** ".duvo-" and six letters or digits: 12 bytes, whatever the final name. */
std::string temporaryName (juce::Random& random)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".duvo-";

    for (int i = 0; i < 6; ++i)
        name += letters[random.nextInt ((int) sizeof (letters) - 1)];

    return name;
}

juce::int64 uniqueSeed()
{
    static std::atomic<juce::int64> counter { 0 };
    return juce::Time::getHighResolutionTicks() ^ ((juce::int64) ::getpid() << 32) ^ (counter++ * 7919);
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
        fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (fd >= 0 || errno != EEXIST)
            break;
    }

    if (fd < 0)
    {
        failure = errno;
        temporaryPath.clear();
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd >= 0)
        ::close (fd);

    if (! named && ! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
}

bool AtomicFileWriter::fail (int error)
{
    if (failure == 0)
        failure = error != 0 ? error : EIO;

    return false;
}

bool AtomicFileWriter::write (const void* data, size_t numBytes)
{
    if (failure != 0 || fd < 0)
        return fail (EBADF);

    if (const auto error = writeAll (fd, data, numBytes); error != 0)
        return fail (error);

    return true;
}

bool AtomicFileWriter::writeFrom (juce::InputStream& source, juce::int64 numBytes)
{
    juce::HeapBlock<char> buffer (65536);

    while (numBytes > 0)
    {
        const auto wanted = (int) juce::jmin (numBytes, (juce::int64) 65536);
        const auto got = source.read (buffer.get(), wanted);

        if (got <= 0)
            return fail (EIO); // the source ended early or could not be read

        if (! write (buffer.get(), (size_t) got))
            return false;

        numBytes -= got;
    }

    return true;
}

bool AtomicFileWriter::finishWriting (bool replacing)
{
    if (failure != 0)
        return false;

    if (flushed)
        return true; // by an earlier attempt at a name

    if (fd < 0)
        return fail (EBADF);

    auto mode = permissions;
    struct stat existing {};

    if (mode < 0 && replacing && ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        mode = (int) (existing.st_mode & 07777);

    if ((mode >= 0 && ::fchmod (fd, (mode_t) mode) != 0) || ::fsync (fd) != 0)
        return fail (errno);

    // Some file systems report a full disk only when the file is closed.
    const auto closed = ::close (fd);
    fd = -1;

    if (closed != 0)
        return fail (errno);

    flushed = true;
    return true;
}

bool AtomicFileWriter::replaceTarget()
{
    if (! finishWriting (true))
        return false;

    if (::rename (temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return fail (errno);

    named = true;
    syncFolder (target.getParentDirectory());
    return true;
}

bool AtomicFileWriter::createAs (const juce::File& file)
{
    if (failure == EEXIST && flushed)
        failure = 0; // the last name was taken: this is another try

    if (! finishWriting (false))
        return false;

    const auto path = file.getFullPathName();

    if (::renameat2 (AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, path.toRawUTF8(), RENAME_NOREPLACE) != 0)
    {
        if (errno != EINVAL)
            return fail (errno);

        // A file system without the flag: a second link is refused just as a taken name is.
        if (::link (temporaryPath.c_str(), path.toRawUTF8()) != 0)
            return fail (errno);

        ::unlink (temporaryPath.c_str());
    }

    named = true;
    syncFolder (file.getParentDirectory());
    return true;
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

int replaceFileWhole (const juce::File& target, const void* data, size_t numBytes)
{
    AtomicFileWriter writer (target);

    if (writer.write (data, numBytes) && writer.replaceTarget())
        return 0;

    return writer.error();
}
