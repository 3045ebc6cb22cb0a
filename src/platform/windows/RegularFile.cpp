#include "platform/RegularFile.h"

#include "platform/SystemSteps.h"
#include "platform/windows/WideText.h"

#include <cerrno>
#include <windows.h>

namespace
{
HANDLE handleOf (std::intptr_t file)
{
    return reinterpret_cast<HANDLE> (file);
}
} // namespace

RegularFileInputStream::~RegularFileInputStream()
{
    ::CloseHandle (handleOf (file));
}

int RegularFileInputStream::readAt (char* dest, int bytes, juce::int64 offset)
{
    // Positional, as pread is: the offset goes with the read.
    OVERLAPPED at {};
    at.Offset = (DWORD) ((juce::uint64) offset & 0xffffffffu);
    at.OffsetHigh = (DWORD) ((juce::uint64) offset >> 32);
    DWORD got = 0;

    if (::ReadFile (handleOf (file), dest, (DWORD) bytes, &got, &at))
        return (int) got;

    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

//==============================================================================
bool isRegularFile (const juce::File& file)
{
    const auto path = widePath (file);

    if (path.empty())
        return false;

    const auto attributes = ::GetFileAttributesW (path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::unique_ptr<RegularFileInputStream> openRegularFile (const juce::File& file, RegularFileStatus* status,
                                                         int* errorNumber)
{
    const auto path = widePath (file);

    if (path.empty())
    {
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::missing, ENOENT);
        return nullptr;
    }

    // A folder is not opened at all; anything else is checked again on the handle below.
    if (const auto attributes = ::GetFileAttributesW (path.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::notRegularFile, 0);
        return nullptr;
    }

    // Shared every way, so a kick another program has open (or is replacing) still reads. Always
    // binary: the C runtime's text mode would turn CR LF into LF and stop at a 0x1A byte.
    const auto handle = ::CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        const auto error = lastErrorAsErrno();
        reportRegularFileStatus (status, errorNumber,
                                 error == ENOENT || error == ENOTDIR ? RegularFileStatus::missing : RegularFileStatus::unreadable,
                                 error);
        return nullptr;
    }

    // A pipe, a console or a device such as NUL is not a disk file, whatever its name says.
    BY_HANDLE_FILE_INFORMATION info {};

    if (::GetFileType (handle) != FILE_TYPE_DISK)
    {
        ::CloseHandle (handle);
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::notRegularFile, 0);
        return nullptr;
    }

    if (! ::GetFileInformationByHandle (handle, &info))
    {
        const auto error = lastErrorAsErrno();
        ::CloseHandle (handle);
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::unreadable, error);
        return nullptr;
    }

    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        ::CloseHandle (handle);
        reportRegularFileStatus (status, errorNumber, RegularFileStatus::notRegularFile, 0);
        return nullptr;
    }

    const auto size = (juce::int64) (((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow);
    reportRegularFileStatus (status, errorNumber, RegularFileStatus::ok, 0);
    return std::unique_ptr<RegularFileInputStream> (
        new RegularFileInputStream (reinterpret_cast<std::intptr_t> (handle), size));
}

// Windows hands every name over as UTF-16, which the command line and listings give us as UTF-8.
std::unique_ptr<RegularFileInputStream> openRegularFileAtRawPath (const std::string& rawPath, RegularFileStatus* status,
                                                                  int* errorNumber)
{
    // Windows itself reads ".." in a path as text, as juce::File does; a relative path is
    // taken from the working folder.
    const auto path = juce::String::fromUTF8 (rawPath.c_str());
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return openRegularFile (file, status, errorNumber);
}
