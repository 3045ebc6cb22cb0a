#include "platform/RegularFile.h"

#include "platform/SystemSteps.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileInputStream::~RegularFileInputStream()
{
    ::close ((int) file);
}

int RegularFileInputStream::readAt (char* dest, int bytes, juce::int64 offset)
{
    for (;;)
    {
        const auto got = ::pread ((int) file, dest, (size_t) bytes, (off_t) offset);

        if (got >= 0)
            return (int) got;

        if (errno != EINTR)
            return -1;
    }
}

//==============================================================================
bool isRegularFile (const juce::File& file)
{
    struct stat info
    {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::unique_ptr<RegularFileInputStream> openRegularFile (const juce::File& file, RegularFileStatus* status,
                                                         int* errorNumber)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
    {
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::missing, ENOENT);
        return nullptr;
    }

    // Not even opened when the path already shows something else: opening a device can act on
    // its own (a tape rewinds, a serial line hangs up). The descriptor is checked again below.
    if (struct stat before {}; ::stat (path.toRawUTF8(), &before) == 0 && ! S_ISREG (before.st_mode))
    {
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::notRegularFile, 0);
        return nullptr;
    }

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever.
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
    {
        const auto error = errno;
        reportRegularFileStatus (status, errorNumber, error == ENOENT || error == ENOTDIR ? RegularFileStatus::missing : RegularFileStatus::unreadable,
                                 error);
        return nullptr;
    }

    struct stat info
    {};

    if (::fstat (fd, &info) != 0)
    {
        const auto error = errno;
        ::close (fd);
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::unreadable, error);
        return nullptr;
    }

    if (! S_ISREG (info.st_mode))
    {
        ::close (fd);
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::notRegularFile, 0);
        return nullptr;
    }

    // A regular file: blocking reads are the ordinary kind again.
    if (const auto flags = ::fcntl (fd, F_GETFL); flags >= 0)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    reportRegularFileStatus (status, errorNumber, RegularFileStatus::ok, 0);
    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream ((std::intptr_t) fd, (juce::int64) info.st_size));
}

std::unique_ptr<RegularFileInputStream> openRegularFileAtRawPath (const std::string& rawPath, RegularFileStatus* status,
                                                                  int* errorNumber)
{
    // A juce::File cannot hold these bytes, but it can hold the name of a descriptor opened with
    // them: O_PATH opens nothing of the file itself (a FIFO does not block, a device does not
    // act), and openRegularFile then checks and opens what the descriptor leads to.
    const auto fd = ::open (rawPath.c_str(), O_PATH | O_CLOEXEC);

    if (fd < 0)
    {
        const auto error = errno;

        if (status != nullptr)
            *status = error == ENOENT || error == ENOTDIR ? RegularFileStatus::missing : RegularFileStatus::unreadable;

        if (errorNumber != nullptr)
            *errorNumber = error;

        return nullptr;
    }

    auto stream = openRegularFile (juce::File ("/proc/self/fd/" + juce::String (fd)), status, errorNumber);
    ::close (fd);
    return stream;
}
