#include "platform/CommandLine.h"

#include "platform/windows/WideText.h"

#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

void useUtf8CommandLine (int& argc, char**& argv)
{
    // The narrow argv the C runtime made is in the ANSI code page, which cannot hold most names;
    // the UTF-16 command line can.
    int count = 0;
    auto* wide = ::CommandLineToArgvW (::GetCommandLineW(), &count);

    if (wide == nullptr)
        return;

    static std::vector<std::string> texts;
    static std::vector<char*> pointers;

    for (int i = 0; i < count; ++i)
        texts.push_back (utf8FromWide (wide[i]));

    ::LocalFree (wide);

    for (auto& text : texts)
        pointers.push_back (text.data());

    pointers.push_back (nullptr);
    argc = count;
    argv = pointers.data();

    // What the program prints is UTF-8 too.
    ::SetConsoleOutputCP (CP_UTF8);
}
