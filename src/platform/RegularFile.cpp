/*
 * Reads an opened file by offset and loads whole files under a byte limit. readRegularFile opens
 * the stream, reads until the end, an error or the limit, and only then decides the status. The
 * stream keeps its own position, and its failed flag is what separates an I/O error from a normal
 * end.
 */
#include "platform/RegularFile.h"

#include "platform/FileErrors.h"

#include <cerrno>
#include <limits>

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
RegularFileInputStream::RegularFileInputStream (std::intptr_t openedFile, juce::int64 sizeWhenOpened)
    : file (openedFile), size (sizeWhenOpened)
{
}

int RegularFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    // An error is lasting: later reads give 0 even after setPosition.
    if (maxBytesToRead <= 0 || failed)
        return 0;

    auto* dest = static_cast<char*> (destBuffer);
    int total = 0;

    // One readAt may return less than asked, so only 0 or an error ends the loop early. Bytes read
    // before an error are still counted and returned.
    while (total < maxBytesToRead)
    {
        const auto got = readAt (dest + total, maxBytesToRead - total, position);

        if (got < 0)
        {
            failed = true;
            break;
        }

        if (got == 0)
            break;

        total += got;
        position += got;
    }

    return total;
}

juce::int64 RegularFileInputStream::getTotalLength()
{
    return size;
}

bool RegularFileInputStream::isExhausted()
{
    // Compares with the size at opening, while read goes on to the file's actual end.
    return position >= size;
}

juce::int64 RegularFileInputStream::getPosition()
{
    return position;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    // A negative position becomes 0; one past the end is accepted.
    position = juce::jmax ((juce::int64) 0, newPosition);
    return true;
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
    // The extra byte lets the end show without growing the block: a 10-byte file gets 11, and the
    // read for the last one returns 0. At least 1 byte is needed, since doubling 0 would never
    // grow.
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

    // Comes before the size check because a short read may be an error, and partial data must not
    // pass as a whole file.
    if (stream->hadError())
    {
        data.reset();

        if (errorNumber != nullptr)
            *errorNumber = EIO;

        return RegularFileStatus::unreadable;
    }

    // With a maxBytes of 100, reading stops at 101 bytes at most, and that 101st byte means too
    // large.
    if (used > maxBytes)
    {
        data.reset();
        return RegularFileStatus::tooLarge;
    }

    // Cuts off the unused part of the block, so its size is the number of bytes read.
    data.setSize (used);
    return RegularFileStatus::ok;
}
