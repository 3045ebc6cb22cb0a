#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Byte strings that are or are not strict UTF-8, for the check itself and for every reader of
    outside text. None holds a zero byte, so each can also be a file name or an argument. */
namespace utf8cases
{
struct Case
{
    const char* what;
    std::string bytes;
    bool strict;
};

/** The kick path of a crafted project that made JUCE write past a string's buffer: "//" and
    forty overlong forms of U+05A7. */
inline std::string overlongKickPath()
{
    std::string path = "//k";

    for (int i = 0; i < 40; ++i)
        path += "\xe0\x96\xa7";

    return path + ".wav";
}

inline const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "the crafted project's kick path", overlongKickPath(), false },
        { "overlong '/', two bytes", "\xc0\xaf", false },
        { "overlong U+0000, two bytes", "\xc0\x80", false },
        { "overlong U+007F, two bytes", "\xc1\xbf", false },
        { "overlong U+05A7, three bytes", "\xe0\x96\xa7", false },
        { "overlong '/', three bytes", "\xe0\x80\xaf", false },
        { "overlong U+07FF, three bytes", "\xe0\x9f\xbf", false },
        { "overlong '/', four bytes", "\xf0\x80\x80\xaf", false },
        { "overlong U+FFFF, four bytes", "\xf0\x8f\xbf\xbf", false },
        { "high surrogate U+D800", "\xed\xa0\x80", false },
        { "low surrogate U+DFFF", "\xed\xbf\xbf", false },
        { "a surrogate pair encoded one half at a time", "\xed\xa0\xbd\xed\xb8\x80", false },
        { "U+110000", "\xf4\x90\x80\x80", false },
        { "lead byte F5", "\xf5\x80\x80\x80", false },
        { "a five-byte form", "\xf8\x88\x80\x80\x80", false },
        { "a six-byte form", "\xfc\x84\x80\x80\x80\x80", false },
        { "bytes FE and FF", "Kick\xfe\xff", false },
        { "a stray continuation byte", "Kick \x80.wav", false },
        { "Latin-1 e acute", "Kick \xe9.wav", false },
        { "two-byte sequence cut at the end", "Kick \xc3", false },
        { "three-byte sequence cut at the end", "Kick \xe2\x82", false },
        { "four-byte sequence cut at the end", "Kick \xf0\x9f\xa5", false },
        { "three-byte sequence cut by a letter", "\xe2\x82"
                                                 "A",
          false },

        { "ASCII", "Kick 01 (hard).wav", true },
        { "U+0080, the smallest in two bytes", "\xc2\x80", true },
        { "e acute", "Kick \xc3\xa9.wav", true },
        { "U+07FF, the largest in two bytes", "\xdf\xbf", true },
        { "U+0800, the smallest in three bytes", "\xe0\xa0\x80", true },
        { "U+05A7 as it should be", "\xd6\xa7", true },
        { "euro sign", "\xe2\x82\xac", true },
        { "U+D7FF and U+E000, beside the surrogates", "\xed\x9f\xbf\xee\x80\x80", true },
        { "U+FFFD and U+FFFF", "\xef\xbf\xbd\xef\xbf\xbf", true },
        { "U+10000, the smallest in four bytes", "\xf0\x90\x80\x80", true },
        { "a drum, four bytes", "Kick \xf0\x9f\xa5\x81.wav", true },
        { "U+10FFFF, the largest there is", "\xf4\x8f\xbf\xbf", true },
        { "Japanese", "\xe3\x82\xad\xe3\x83\x83\xe3\x82\xaf", true },
    };

    return all;
}

/** `bytes` as a reader that takes odd bytes as Latin-1 gives them back, for a case that is not
    strict UTF-8: none of those holds a strict sequence above ASCII, so every byte stands alone. */
inline juce::String asLatin1 (const std::string& bytes)
{
    juce::String text;

    for (const auto c : bytes)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) c);

    return text;
}

/** The text a reader gives back for `c`: its characters when it is strict, its bytes as Latin-1
    otherwise. */
inline juce::String readable (const Case& c)
{
    return c.strict ? juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size()) : asLatin1 (c.bytes);
}
} // namespace utf8cases
