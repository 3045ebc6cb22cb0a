#include "platform/Terminal.h"

#include "platform/windows/WideText.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace
{
// A console, not a file or pipe; _isatty alone also says yes for NUL and other devices.
bool isConsole (DWORD which)
{
    DWORD mode = 0;
    return ::GetConsoleMode (::GetStdHandle (which), &mode) != 0;
}
} // namespace

bool standardOutputIsTerminal()
{
    return isConsole (STD_OUTPUT_HANDLE);
}

bool standardErrorIsTerminal()
{
    return isConsole (STD_ERROR_HANDLE);
}

std::string printedOnStandardErrorBy (const std::function<void()>& call)
{
    // A temporary file rather than a pipe: it never fills up, so the call never blocks.
    wchar_t folder[MAX_PATH + 1] {}, name[MAX_PATH + 1] {};

    if (::GetTempPathW (MAX_PATH, folder) == 0 || ::GetTempFileNameW (folder, L"duv", 0, name) == 0)
    {
        call();
        return {};
    }

    const auto caught = ::CreateFileW (name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const auto fd = caught != INVALID_HANDLE_VALUE ? ::_open_osfhandle ((intptr_t) caught, _O_BINARY) : -1;

    if (fd < 0)
    {
        if (caught != INVALID_HANDLE_VALUE)
            ::CloseHandle (caught);

        call();
        return {};
    }

    std::fflush (stderr);
    const int kept = ::_dup (2);
    ::_dup2 (fd, 2);
    call();
    std::fflush (stderr);
    ::_dup2 (kept, 2);
    ::_close (kept);

    std::string printed;
    char chunk[512];
    ::_lseek (fd, 0, SEEK_SET);

    for (int got; (got = ::_read (fd, chunk, sizeof (chunk))) > 0 && printed.size() < 4096;)
        printed.append (chunk, (size_t) got);

    ::_close (fd); // and the file goes with its handle
    return printed;
}
