#include "persistence/BoundedXml.h"

#include <algorithm>
#include <string_view>

namespace
{
bool isWellFormedUtf8 (std::string_view text)
{
    // C0 and C1 only start overlong forms (one of them a hidden zero), F5 and above nothing.
    for (const auto c : text)
        if (const auto byte = (juce::uint8) c; byte == 0xc0 || byte == 0xc1 || byte >= 0xf5)
            return false;

    return juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size());
}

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
} // namespace

std::unique_ptr<juce::XmlElement> parseBoundedXml (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > maxXmlBytes)
        return {};

    const std::string_view text (utf8, (size_t) (std::find (utf8, utf8 + numBytes, '\0') - utf8));

    if (! isWellFormedUtf8 (text) || ! hasNoInstructionAfterTheStart (text)
        || std::count (text.begin(), text.end(), '<') > maxXmlElements)
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxXmlBytes)
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    std::string_view text (static_cast<const char*> (data.getData()), data.getSize());

    if (text.substr (0, 3) == "\xef\xbb\xbf") // a byte-order mark, as some editors write
        text.remove_prefix (3);

    return parseBoundedXml (text.data(), text.size());
}
