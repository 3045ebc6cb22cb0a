#include "platform/AtomicFile.h"

#include "platform/windows/WideText.h"

#include <atomic>
#include <cerrno>
#include <windows.h>

namespace
{
HANDLE handleOf (std::intptr_t file)
{
    return reinterpret_cast<HANDLE> (file);
}

juce::int64 uniqueSeed()
{
    static std::atomic<juce::int64> counter { 0 };
    return juce::Time::getHighResolutionTicks() ^ ((juce::int64)::GetCurrentProcessId() << 32) ^ (counter++ * 7919);
}
} // namespace

AtomicFileWriter::AtomicFileWriter (const juce::File& targetFile) : target (targetFile)
{
    const auto folder = target.getParentDirectory().getFullPathName().toStdString() + "\\";
    juce::Random random (uniqueSeed());
    int error = 0;

    // CREATE_NEW: never an existing file planted under the name. The file takes the access the
    // folder passes on to new files, as any file the user saves there does.
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        temporaryPath = folder + temporaryName (random);
        const auto created = ::CreateFileW (wideFromUtf8 (temporaryPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);

        if (created != INVALID_HANDLE_VALUE)
        {
            handle = reinterpret_cast<std::intptr_t> (created);
            break;
        }

        if ((error = lastErrorAsErrno()) != EEXIST)
            break;
    }

    if (handle == -1)
    {
        failure = error != 0 ? error : EEXIST;
        temporaryPath.clear();
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (handle != -1)
        ::CloseHandle (handleOf (handle));

    if (! named && ! temporaryPath.empty())
        ::DeleteFileW (wideFromUtf8 (temporaryPath).c_str());
}

bool AtomicFileWriter::write (const void* data, size_t numBytes)
{
    if (failure != 0 || handle == -1)
        return fail (EBADF);

    const auto* next = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto wanted = (DWORD) juce::jmin (numBytes, (size_t) (1u << 30));
        DWORD written = 0;

        if (! ::WriteFile (handleOf (handle), next, wanted, &written, nullptr))
            return fail (lastErrorAsErrno());

        if (written == 0)
            return fail (ENOSPC);

        next += written;
        numBytes -= written;
    }

    return true;
}

bool AtomicFileWriter::finishWriting (bool)
{
    if (failure != 0)
        return false;

    if (flushed)
        return true; // by an earlier attempt at a name

    if (handle == -1)
        return fail (EBADF);

    // No permission bits to give on Windows (setPermissions changes nothing here).
    if (! ::FlushFileBuffers (handleOf (handle)))
        return fail (lastErrorAsErrno());

    const auto closed = ::CloseHandle (handleOf (handle));
    handle = -1;

    if (! closed)
        return fail (lastErrorAsErrno());

    flushed = true;
    return true;
}

int AtomicFileWriter::giveName (const juce::File& name, bool replacing)
{
    // MOVEFILE_WRITE_THROUGH returns only once the new name is on disk, as the folder's fsync does
    // on Linux; without MOVEFILE_REPLACE_EXISTING a taken name fails with EEXIST.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0);
    return ::MoveFileExW (wideFromUtf8 (temporaryPath).c_str(), widePath (name).c_str(), flags) ? 0 : lastErrorAsErrno();
}
