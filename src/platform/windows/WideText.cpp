/*
 * Turns names between UTF-8 and UTF-16, and Windows error codes into POSIX numbers. Both text
 * conversions call the system twice: first without a buffer to measure, then to fill a string of
 * that size. When measuring fails, the result is an empty string, not an error.
 */
#include "platform/windows/WideText.h"

#include <cerrno>
#include <windows.h>

std::wstring widePath (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

std::wstring wideFromUtf8 (const std::string& text)
{
    // The system call treats a length of 0 as an error, so empty text is answered before it.
    if (text.empty())
        return {};

    const auto length = ::MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), nullptr, 0);
    std::wstring wide ((size_t) juce::jmax (0, length), L'\0');

    if (length > 0)
        ::MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), wide.data(), length);

    return wide;
}

std::string utf8FromWide (const wchar_t* text, int length)
{
    if (text == nullptr || length == 0)
        return {};

    const auto bytes = ::WideCharToMultiByte (CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8 ((size_t) juce::jmax (0, bytes), '\0');

    if (bytes > 0)
        ::WideCharToMultiByte (CP_UTF8, 0, text, length, utf8.data(), bytes, nullptr, nullptr);

    // With length -1, "abc" measures 4 bytes and is cut to 3; an explicit length of 3 measures 3
    // and keeps them all.
    if (length < 0 && ! utf8.empty())
        utf8.pop_back(); // the terminating zero, counted when the length is not given

    return utf8;
}

int errnoFromWindowsError (unsigned long windowsError)
{
    switch (windowsError)
    {
        case ERROR_SUCCESS: return 0;
        // openRegularFile reports ENOENT as a missing file and EACCES as an unreadable one, so
        // moving a code between these groups changes the status it gives.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED: return ENOSYS;
        default: return EIO;
    }
}

// Call this straight after the failing call, before any CloseHandle: a later system call on the
// same thread may overwrite the code.
int lastErrorAsErrno()
{
    return errnoFromWindowsError (::GetLastError());
}
