#include "platform/FileSystem.h"

#include "platform/FileNames.h"
#include "platform/SystemSteps.h"
#include "platform/windows/WideText.h"

#include <cerrno>
#include <windows.h>

namespace
{
/** A handle for looking at what a path leads to (links followed), folders included; it asks for
    no access, so files other programs hold open can be looked at too. */
HANDLE openForLooking (const std::wstring& path)
{
    return ::CreateFileW (path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

/** 100-nanosecond ticks since 1601, as nanoseconds. */
juce::int64 nanoseconds (juce::int64 ticks)
{
    return ticks * 100;
}

juce::int64 ticksOf (const FILETIME& time)
{
    return (juce::int64) (((juce::uint64) time.dwHighDateTime << 32) | time.dwLowDateTime);
}
} // namespace

FileKind fileKind (const std::string& rawPath, bool followLinks)
{
    const auto path = wideFromUtf8 (rawPath);

    if (path.empty())
        return FileKind::missing;

    const auto attributes = ::GetFileAttributesW (path.c_str());

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::missing;

    if (! followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FileKind::link;

    const auto handle = openForLooking (path);

    if (handle == INVALID_HANDLE_VALUE)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::missing;

    auto kind = FileKind::other; // a pipe, console or device
    BY_HANDLE_FILE_INFORMATION info {};

    if (::GetFileType (handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle (handle, &info))
        kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::regular;

    ::CloseHandle (handle);
    return kind;
}

FileIdentity fileIdentity (const juce::File& file)
{
    FileIdentity identity;
    const auto handle = openForLooking (widePath (file));

    if (handle == INVALID_HANDLE_VALUE)
    {
        identity.error = lastErrorAsErrno();
        return identity;
    }

    // The volume's serial number and the file's index tell files apart as st_dev and st_ino do;
    // the C runtime's stat gives 0 for the index of every file.
    BY_HANDLE_FILE_INFORMATION info {};
    FILE_BASIC_INFO times {};

    if (! ::GetFileInformationByHandle (handle, &info)
        || ! ::GetFileInformationByHandleEx (handle, FileBasicInfo, &times, sizeof (times)))
    {
        identity.error = lastErrorAsErrno();
        ::CloseHandle (handle);
        return identity;
    }

    ::CloseHandle (handle);
    identity.device = (juce::int64) info.dwVolumeSerialNumber;
    identity.inode = (juce::int64) (((juce::uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow);
    identity.size = (juce::int64) (((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow);
    identity.modifiedNs = nanoseconds (ticksOf (info.ftLastWriteTime));
    identity.changedNs = nanoseconds ((juce::int64) times.ChangeTime.QuadPart);
    return identity;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    const auto first = fileIdentity (a), second = fileIdentity (b);
    return first.error == 0 && second.error == 0 && first.device == second.device && first.inode == second.inode;
}

// Names on Windows are always UTF-16 text, handed over here as UTF-8.
bool isSameFile (const std::string& rawA, const std::string& rawB)
{
    return isSameFile (juce::File (juce::String::fromUTF8 (rawA.c_str())), juce::File (juce::String::fromUTF8 (rawB.c_str())));
}

int linkFile (const juce::File& existing, const juce::File& newName)
{
    return ::CreateHardLinkW (widePath (newName).c_str(), widePath (existing).c_str(), nullptr) ? 0 : lastErrorAsErrno();
}

int renameFile (const juce::File& from, const juce::File& to)
{
    // MoveFileExW without REPLACE_EXISTING (and so the C runtime's rename) leaves a taken name alone.
    return ::MoveFileExW (widePath (from).c_str(), widePath (to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : lastErrorAsErrno();
}

int renameWithoutReplacing (const std::string& rawFrom, const juce::File& to)
{
    return ::MoveFileExW (wideFromUtf8 (rawFrom).c_str(), widePath (to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : lastErrorAsErrno();
}

std::string resolvedPath (const juce::File& file)
{
    const auto handle = openForLooking (widePath (file));

    if (handle == INVALID_HANDLE_VALUE)
        return {};

    std::wstring path (MAX_PATH, L'\0');
    auto length = ::GetFinalPathNameByHandleW (handle, path.data(), (DWORD) path.size(), FILE_NAME_NORMALIZED);

    if (length >= path.size())
    {
        path.resize (length + 1);
        length = ::GetFinalPathNameByHandleW (handle, path.data(), (DWORD) path.size(), FILE_NAME_NORMALIZED);
    }

    ::CloseHandle (handle);

    if (length == 0 || length >= path.size())
        return {};

    path.resize (length);

    // "\\?\C:\..." for a drive, "\\?\UNC\server\..." for a share: back to the usual spellings.
    if (path.rfind (L"\\\\?\\UNC\\", 0) == 0)
        path = L"\\\\" + path.substr (8);
    else if (path.rfind (L"\\\\?\\", 0) == 0)
        path = path.substr (4);

    return utf8FromWide (path.data(), (int) path.size());
}

int writeAccessError (const juce::File& file)
{
    const auto path = widePath (file);
    const auto attributes = ::GetFileAttributesW (path.c_str());

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastErrorAsErrno();

    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return EACCES;

    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return 0;

    // The file's access list may still refuse: opening it for writing (which changes nothing) asks.
    const auto handle = ::CreateFileW (path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return lastErrorAsErrno();

    ::CloseHandle (handle);
    return 0;
}

std::string workingFolderPath()
{
    const auto length = ::GetCurrentDirectoryW (0, nullptr);

    if (length == 0)
        return {};

    std::wstring path (length, L'\0');
    const auto written = ::GetCurrentDirectoryW (length, path.data());
    return written == 0 || written >= length ? std::string() : utf8FromWide (path.data(), (int) written);
}

int makeOneFolder (const juce::File& folder)
{
    return ::CreateDirectoryW (widePath (folder).c_str(), nullptr) ? 0 : lastErrorAsErrno();
}

std::vector<std::string> rawChildNames (const juce::File& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry {};
    const auto search = ::FindFirstFileW ((widePath (folder) + L"\\*").c_str(), &entry);

    if (search == INVALID_HANDLE_VALUE)
        return names;

    do
    {
        // Windows holds names as UTF-16, so every name comes up as UTF-8 text.
        if (const std::wstring_view name (entry.cFileName); name != L"." && name != L"..")
            names.push_back (utf8FromWide (entry.cFileName));
    } while (::FindNextFileW (search, &entry));

    ::FindClose (search);
    return names;
}
