#include "persistence/BoundedXml.h"

#include "platform/RegularFile.h"
#include "platform/StrictUtf8.h"

#include <algorithm>
#include <string_view>

size_t findTagEnd (std::string_view text, size_t lessThan)
{
    char quote = 0;

    for (auto j = lessThan + 1; j < text.size(); ++j)
    {
        const auto c = text[j];

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            return j;
        }
    }

    return std::string_view::npos;
}

std::string_view rootStartTag (std::string_view text)
{
    constexpr auto npos = std::string_view::npos;
    size_t i = 0;

    for (bool atStart = true;; atStart = false)
    {
        i = text.find_first_not_of (" \t\r\n", i);

        if (i == npos)
            return {};

        const auto rest = text.substr (i);
        const auto skipPast = [&text, &i] (std::string_view end, size_t from) {
            const auto found = text.find (end, from);
            i = found == npos ? npos : found + end.size();
        };

        if (atStart && rest.substr (0, 2) == "<?")
            skipPast ("?>", i + 2);
        else if (rest.substr (0, 4) == "<!--")
            skipPast ("-->", i + 4);
        else
            break;

        if (i == npos)
            return {};
    }

    if (text[i] != '<' || text.substr (i, 2) == "<!" || text.substr (i, 2) == "<?")
        return {};

    const auto end = findTagEnd (text, i);
    return end == npos ? std::string_view() : text.substr (i, end + 1 - i);
}

namespace
{
bool hasNoInstructionAfterTheStart (std::string_view text)
{
    auto rest = text.substr (std::min (text.find_first_not_of (" \t\r\n"), text.size()));

    if (rest.substr (0, 2) == "<?")
    {
        const auto end = rest.find ("?>");

        if (end == std::string_view::npos)
            return false;

        rest.remove_prefix (end + 2);
    }

    return rest.find ("<?") == std::string_view::npos;
}
/** True when every "&" in `text` starts a reference that XML allows and JUCE's reader takes
    whole: one of the five named ones, or "&#" and 1 to 12 decimal digits, or "&#x" and 1 to 8
    hexadecimal digits, then ";", for a character other than U+0000, a surrogate or one above
    U+10FFFF. JUCE's reader stops the text at a reference to U+0000 (and walks on past its end
    when nothing follows "&#x0"), skips a character after a reference it cannot read, and
    encodes surrogates and code points above U+10FFFF into text that is not UTF-8. Control
    characters stay allowed: JUCE itself writes them as references (a kick's file name may hold
    one), and reads them back safely. Checked everywhere, comments included, which costs our
    own documents nothing. */
bool hasOnlySoundReferences (std::string_view text)
{
    static constexpr std::string_view named[] = { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" };

    for (auto i = text.find ('&'); i != std::string_view::npos; i = text.find ('&', i))
    {
        const auto rest = text.substr (i);
        const auto* name = std::find_if (std::begin (named), std::end (named),
                                         [rest] (std::string_view n) { return rest.substr (0, n.size()) == n; });

        if (name != std::end (named))
        {
            i += name->size();
            continue;
        }

        if (rest.substr (0, 2) != "&#")
            return false;

        const bool hex = rest.substr (2, 1) == "x";
        const size_t firstDigit = hex ? 3 : 2;
        const size_t maxDigits = hex ? 8 : 12; // as many as JUCE's reader takes; fits 64 bits
        juce::uint64 code = 0;
        auto k = firstDigit;

        for (; k < rest.size() && k - firstDigit < maxDigits; ++k)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) rest[k]);

            if (digit < 0 || (! hex && digit > 9))
                break;

            code = code * (hex ? 16u : 10u) + (juce::uint64) digit;
        }

        if (k == firstDigit || k >= rest.size() || rest[k] != ';')
            return false;

        if (code == 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return false;

        i += k + 1;
    }

    return true;
}

/** The deepest element nesting in `text`, or a value above `limit` as soon as it is exceeded or
    the text ends inside markup. Counts as the parser reads: "<!--", "<![CDATA[", "<?" and
    other "<!" constructs open no element, "</" closes one, "/>" ends an element at once. */
int elementDepth (std::string_view text, int limit)
{
    const auto tooDeep = limit + 1;
    int depth = 0;
    int deepest = 0;
    size_t i = 0;

    const auto skipPast = [&text, &i] (std::string_view end) {
        const auto found = text.find (end, i);
        if (found == std::string_view::npos)
            return false;
        i = found + end.size();
        return true;
    };

    while ((i = text.find ('<', i)) != std::string_view::npos)
    {
        const auto rest = text.substr (i);

        if (rest.substr (0, 4) == "<!--")
        {
            i += 4;
            if (! skipPast ("-->"))
                return tooDeep;
        }
        else if (rest.substr (0, 9) == "<![CDATA[")
        {
            i += 9;
            if (! skipPast ("]]>"))
                return tooDeep;
        }
        else if (rest.substr (0, 2) == "<?")
        {
            i += 2;
            if (! skipPast ("?>"))
                return tooDeep;
        }
        else if (rest.substr (0, 2) == "<!")
        {
            // A document type declaration; an internal subset ("[...]") is not something we write.
            const auto end = rest.find ('>');
            if (end == std::string_view::npos || rest.substr (0, end).find ('[') != std::string_view::npos)
                return tooDeep;
            i += end + 1;
        }
        else if (rest.substr (0, 2) == "</")
        {
            --depth;
            i += 2;
            if (! skipPast (">"))
                return tooDeep;
        }
        else
        {
            const auto j = findTagEnd (text, i);

            if (j == std::string_view::npos)
                return tooDeep;

            if (text[j - 1] != '/') // "/>" ends the element at once
                deepest = std::max (deepest, ++depth);

            if (deepest > limit)
                return tooDeep;

            i = j + 1;
        }
    }

    return deepest;
}
} // namespace

bool isSafeForJuceXmlParser (std::string_view text)
{
    // JUCE's reader takes a zero byte for the end of the text, wherever it is.
    return text.size() <= maxXmlBytes && text.find ('\0') == std::string_view::npos && isStrictUtf8 (text)
           && hasNoInstructionAfterTheStart (text) && hasOnlySoundReferences (text)
           && elementDepth (text, maxXmlDepth) <= maxXmlDepth;
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > maxXmlBytes)
        return {};

    const std::string_view text (utf8, numBytes);

    if (! isSafeForJuceXmlParser (text))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file)
{
    juce::MemoryBlock data;

    // Only a regular file, read up to the limit: a FIFO or a device behind the name must
    // neither block nor fill memory.
    if (readRegularFile (file, maxXmlBytes, data) != RegularFileStatus::ok)
        return {};

    std::string_view text (static_cast<const char*> (data.getData()), data.getSize());

    if (text.substr (0, 3) == "\xef\xbb\xbf") // a byte-order mark, as some editors write
        text.remove_prefix (3);

    return parseBoundedXml (text.data(), text.size());
}
