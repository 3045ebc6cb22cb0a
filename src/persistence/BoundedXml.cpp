#include "persistence/BoundedXml.h"

#include "persistence/RegularFile.h"

#include <algorithm>
#include <string_view>

bool isWellFormedUtf8 (std::string_view text)
{
    // C0 and C1 only start overlong forms (one of them a hidden zero), F5 and above nothing.
    for (const auto c : text)
        if (const auto byte = (juce::uint8) c; byte == 0xc0 || byte == 0xc1 || byte >= 0xf5)
            return false;

    return juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size());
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
            // An opening tag: to its '>', past quoted attribute values.
            char quote = 0;
            char previous = 0;
            size_t j = i + 1;

            for (; j < text.size(); ++j)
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
                    break;
                }

                previous = c;
            }

            if (j >= text.size())
                return tooDeep;

            if (previous != '/')
                deepest = std::max (deepest, ++depth);

            if (deepest > limit)
                return tooDeep;

            i = j + 1;
        }
    }

    return deepest;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseBoundedXml (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > maxXmlBytes)
        return {};

    const std::string_view text (utf8, (size_t) (std::find (utf8, utf8 + numBytes, '\0') - utf8));

    if (! isWellFormedUtf8 (text) || ! hasNoInstructionAfterTheStart (text)
        || elementDepth (text, maxXmlDepth) > maxXmlDepth)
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
