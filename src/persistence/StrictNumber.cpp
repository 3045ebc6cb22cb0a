#include "persistence/StrictNumber.h"

#include <cmath>
#include <string_view>

namespace
{
constexpr size_t maxIntegerDigits = 9; // 999999999 and its negative fit any int

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isLetter (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/** The text's bytes when it is short enough to be one of ours; empty otherwise. Every character
    the forms allow is ASCII, so counting bytes is counting characters. */
std::string_view boundedText (const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();

    if (size == 0 || size > (size_t) maxNumberTextLength)
        return {};

    return { text.toRawUTF8(), size };
}

/** Moves `i` past a run of digits and returns how many there were. */
size_t skipDigits (std::string_view text, size_t& i) noexcept
{
    const auto start = i;

    while (i < text.size() && isDigit (text[i]))
        ++i;

    return i - start;
}

bool isSignAt (std::string_view text, size_t i) noexcept
{
    return i < text.size() && (text[i] == '+' || text[i] == '-');
}

bool isStrictNumberText (const juce::String& text)
{
    const auto s = boundedText (text);
    size_t i = 0;

    if (isSignAt (s, i))
        ++i;

    if (skipDigits (s, i) == 0)
        return false;

    if (i < s.size() && s[i] == '.')
    {
        ++i;

        if (skipDigits (s, i) == 0)
            return false;
    }

    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;

        if (isSignAt (s, i))
            ++i;

        // JUCE sums the exponent's digits into an int without a check.
        const auto exponentDigits = skipDigits (s, i);

        if (exponentDigits == 0 || exponentDigits > 3)
            return false;
    }

    return i == s.size();
}
} // namespace

std::optional<double> readStrictNumber (const juce::String& text)
{
    if (! isStrictNumberText (text))
        return {};

    const auto value = text.getDoubleValue();

    if (! std::isfinite (value))
        return {};

    return value;
}

std::optional<int> readStrictInteger (const juce::String& text)
{
    const auto s = boundedText (text);
    size_t i = 0;

    if (isSignAt (s, i))
        ++i;

    const auto digits = skipDigits (s, i);

    if (digits == 0 || digits > maxIntegerDigits || i != s.size())
        return {};

    return text.getIntValue();
}

std::optional<bool> readStrictFlag (const juce::String& text)
{
    const auto s = boundedText (text);
    bool isWord = ! s.empty();

    for (const auto c : s)
        isWord = isWord && isLetter (c);

    if (! isWord && ! isStrictNumberText (text))
        return {};

    // The framework's own rule, which takes "true" and "yes" as well as 1.
    const auto first = s.front();
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}
