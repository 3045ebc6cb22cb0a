#include "platform/RegularFile.h"

#include "platform/FileErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void report (RegularFileStatus* status, int* errorNumber, RegularFileStatus value, int error)
{
    if (status != nullptr)
        *status = value;

    if (errorNumber != nullptr)
        *errorNumber = error;
}
} // namespace

juce::String describeRegularFileStatus (RegularFileStatus status, int errorNumber)
{
    switch (status)
    {
        case RegularFileStatus::ok: return {};
        case RegularFileStatus::missing: return "no such file";
        case RegularFileStatus::notRegularFile: return "not a regular file";
        case RegularFileStatus::tooLarge: return "too large";
        case RegularFileStatus::unreadable:
            if (errorNumber == EACCES || errorNumber == EPERM)
                return "permission denied";
            return errorNumber != 0 ? systemErrorText (errorNumber) : juce::String ("unreadable");
    }

    return "unreadable";
}

//==============================================================================
RegularFileInputStream::RegularFileInputStream (int descriptor, juce::int64 sizeWhenOpened)
    : fd (descriptor), size (sizeWhenOpened)
{
}

RegularFileInputStream::~RegularFileInputStream()
{
    ::close (fd);
}

juce::int64 RegularFileInputStream::getTotalLength()
{
    return size;
}

bool RegularFileInputStream::isExhausted()
{
    return position >= size;
}

int RegularFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0 || failed)
        return 0;

    auto* dest = static_cast<char*> (destBuffer);
    int total = 0;

    while (total < maxBytesToRead)
    {
        const auto got = ::pread (fd, dest + total, (size_t) (maxBytesToRead - total), (off_t) position);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            failed = true;
            break;
        }

        if (got == 0)
            break;

        total += (int) got;
        position += got;
    }

    return total;
}

juce::int64 RegularFileInputStream::getPosition()
{
    return position;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jmax ((juce::int64) 0, newPosition);
    return true;
}

//==============================================================================
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::unique_ptr<RegularFileInputStream> openRegularFile (const juce::File& file, RegularFileStatus* status,
                                                         int* errorNumber)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
    {
        report (status, errorNumber, RegularFileStatus::missing, ENOENT);
        return nullptr;
    }

    // Not even opened when the path already shows something else: opening a device can act on
    // its own (a tape rewinds, a serial line hangs up). The descriptor is checked again below.
    if (struct stat before {}; ::stat (path.toRawUTF8(), &before) == 0 && ! S_ISREG (before.st_mode))
    {
        report (status, errorNumber, RegularFileStatus::notRegularFile, 0);
        return nullptr;
    }

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever.
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
    {
        const auto error = errno;
        report (status, errorNumber, error == ENOENT || error == ENOTDIR ? RegularFileStatus::missing
                                                                         : RegularFileStatus::unreadable,
                error);
        return nullptr;
    }

    struct stat info {};

    if (::fstat (fd, &info) != 0)
    {
        const auto error = errno;
        ::close (fd);
        report (status, errorNumber, RegularFileStatus::unreadable, error);
        return nullptr;
    }

    if (! S_ISREG (info.st_mode))
    {
        ::close (fd);
        report (status, errorNumber, RegularFileStatus::notRegularFile, 0);
        return nullptr;
    }

    // A regular file: blocking reads are the ordinary kind again.
    if (const auto flags = ::fcntl (fd, F_GETFL); flags >= 0)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    report (status, errorNumber, RegularFileStatus::ok, 0);
    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (fd, (juce::int64) info.st_size));
}

RegularFileStatus readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data, int* errorNumber)
{
    data.reset();
    auto status = RegularFileStatus::ok;
    auto stream = openRegularFile (file, &status, errorNumber);

    if (stream == nullptr)
        return status;

    // One byte past the limit tells a file that is too large from one that just fits; the size
    // the file reports only sets the first allocation.
    const auto limit = maxBytes + 1;
    size_t used = 0;
    data.setSize ((size_t) juce::jlimit ((juce::int64) 1, (juce::int64) std::min (limit, (size_t) 1 << 20),
                                         stream->sizeWhenOpened() + 1));

    while (used < limit)
    {
        if (used == data.getSize())
            data.setSize (std::min (limit, used * 2));

        const auto wanted = (int) std::min ((size_t) std::numeric_limits<int>::max(), data.getSize() - used);
        const auto got = stream->read (static_cast<char*> (data.getData()) + used, wanted);

        if (got <= 0)
            break;

        used += (size_t) got;
    }

    if (stream->hadError())
    {
        data.reset();

        if (errorNumber != nullptr)
            *errorNumber = EIO;

        return RegularFileStatus::unreadable;
    }

    if (used > maxBytes)
    {
        data.reset();
        return RegularFileStatus::tooLarge;
    }

    data.setSize (used);
    return RegularFileStatus::ok;
}
