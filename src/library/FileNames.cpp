/*
 * One strict decoder measures the UTF-8 sequence at an index, and both the check and the readable
 * form step through a name by the length it returns. The folder listing decodes nothing and
 * returns raw bytes.
 */
#include "library/FileNames.h"

#include <dirent.h>

namespace
{
/** The length of the strict UTF-8 sequence starting at `i`, or 0 when there is none. */
size_t sequenceLength (std::string_view text, size_t i)
{
    const auto lead = (juce::uint8) text[i];

    if (lead < 0x80)
        return 1;

    // 0xc0 and 0xc1 could only start overlong forms, and 0xf5 upwards would pass U+10FFFF, so they
    // give 0, as a stray continuation byte does.
    const size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;

    if (length == 0 || i + length > text.size())
        return 0;

    juce::uint32 codePoint = lead & (0xffu >> (length + 1));

    for (size_t k = 1; k < length; ++k)
    {
        const auto next = (juce::uint8) text[i + k];

        if ((next & 0xc0) != 0x80)
            return 0;

        codePoint = (codePoint << 6) | (next & 0x3fu);
    }

    // Indexed by length: e0 80 80 decodes to 0, below 0x800, so it is refused as overlong.
    const juce::uint32 smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    const auto surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    return codePoint >= smallest[length] && codePoint <= 0x10ffff && ! surrogate ? length : 0;
}
} // namespace

bool isStrictUtf8 (std::string_view name)
{
    for (size_t i = 0; i < name.size();)
    {
        const auto length = sequenceLength (name, i);

        // A zero byte has length 1, so it needs its own test; an empty name passes.
        if (length == 0 || name[i] == 0)
            return false;

        i += length;
    }

    return true;
}

juce::String readableFileName (std::string_view name)
{
    juce::String readable;

    for (size_t i = 0; i < name.size();)
    {
        if (const auto length = sequenceLength (name, i); length > 0 && name[i] != 0)
        {
            readable += juce::String::fromUTF8 (name.data() + i, (int) length);
            i += length;
        }
        else
        {
            readable += juce::String::charToString ((juce::juce_wchar) (juce::uint8) name[i]);
            // One byte only, so a valid sequence right after a broken one is still found.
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
        // Each name is copied before the next readdir, which may overwrite the entry.
        while (const auto* entry = ::readdir (dir))
            if (const std::string_view name (entry->d_name); name != "." && name != "..")
                names.emplace_back (name);

        ::closedir (dir);
    }

    return names;
}
