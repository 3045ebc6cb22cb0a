/*
 * Fills a temporary file, then gives it a final name. Both replaceTarget and createAs call
 * finishWriting before giveName, and set named only once the rename worked. A failed step is
 * recorded through fail and passed on as false.
 */
#include "platform/AtomicFile.h"

#include <cerrno>

/** ".duvo-" and six letters or digits: 12 bytes, whatever the final name. */
std::string AtomicFileWriter::temporaryName (juce::Random& random)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".duvo-";

    // sizeof counts the closing zero byte too, so the index runs from 0 to 61 and never picks it.
    for (int i = 0; i < 6; ++i)
        name += letters[random.nextInt ((int) sizeof (letters) - 1)];

    return name;
}

bool AtomicFileWriter::fail (int error)
{
    // The first error stays, and 0 becomes EIO because a failure of 0 means success.
    if (failure == 0)
        failure = error != 0 ? error : EIO;

    return false;
}

bool AtomicFileWriter::writeFrom (juce::InputStream& source, juce::int64 numBytes)
{
    juce::HeapBlock<char> buffer (65536);

    while (numBytes > 0)
    {
        // The minimum is taken in 64 bits before narrowing: 100000 bytes go as 65536, then 34464.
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

bool AtomicFileWriter::replaceTarget()
{
    if (! finishWriting (true))
        return false;

    if (const auto error = giveName (target, true); error != 0)
        return fail (error);

    named = true;
    return true;
}

bool AtomicFileWriter::createAs (const juce::File& file)
{
    // Without this reset, fail would keep EEXIST and hide whatever stops the new try.
    if (failure == EEXIST && flushed)
        failure = 0; // the last name was taken: this is another try

    if (! finishWriting (false))
        return false;

    if (const auto error = giveName (file, false); error != 0)
        return fail (error);

    named = true;
    return true;
}

int replaceFileWhole (const juce::File& target, const void* data, size_t numBytes)
{
    AtomicFileWriter writer (target);

    if (writer.write (data, numBytes) && writer.replaceTarget())
        return 0;

    return writer.error();
}
