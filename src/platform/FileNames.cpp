#include "platform/FileNames.h"

#include <dirent.h>

juce::String readableFileName (std::string_view name)
{
    juce::String readable;

    for (size_t i = 0; i < name.size();)
    {
        if (const auto length = strictUtf8SequenceLength (name, i); length > 0 && name[i] != 0)
        {
            readable += juce::String::fromUTF8 (name.data() + i, (int) length);
            i += length;
        }
        else
        {
            readable += juce::String::charToString ((juce::juce_wchar) (juce::uint8) name[i]);
            ++i;
        }
    }

    return readable;
}

std::vector<std::string> rawChildNames (const juce::File& folder)
{
    std::vector<std::string> names;

    if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (dir))
            if (const std::string_view name (entry->d_name); name != "." && name != "..")
                names.emplace_back (name);

        ::closedir (dir);
    }

    return names;
}
