#include "library/FavouritesDocument.h"

#include "platform/StrictUtf8.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hashCode64(); }
};

/** UTF-16 as we tell it: a byte-order mark, or a zero byte beside the first "<". Anything else
    is read as UTF-8. */
pugi::xml_encoding encodingOf (const juce::uint8* p, size_t n)
{
    if (n >= 2 && ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == '<' && p[1] == 0)))
        return pugi::encoding_utf16_le;

    if (n >= 2 && ((p[0] == 0xfe && p[1] == 0xff) || (p[0] == 0 && p[1] == '<')))
        return pugi::encoding_utf16_be;

    return pugi::encoding_utf8;
}

/** An attribute's text as pugixml found it, its references read: the five named ones, "&#233;"
    and "&#xE9;". A reference that names nothing, or a character XML cannot hold, stays as it was
    written, and makes `sound` false, as a "<" does; a byte that does not start a strict UTF-8
    sequence is the Latin-1 character of the same value (the caller checks the whole text). */
juce::String readValue (std::string_view raw, bool& sound)
{
    static constexpr std::pair<std::string_view, juce::juce_wchar> named[] = {
        { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
    };

    std::vector<juce::juce_wchar> chars;
    chars.reserve (raw.size());

    const auto reference = [&raw, &chars] (size_t& i) {
        const auto rest = raw.substr (i);

        for (const auto& [entity, c] : named)
        {
            if (rest.substr (0, entity.size()) == entity)
            {
                chars.push_back (c);
                i += entity.size();
                return true;
            }
        }

        if (rest.substr (0, 2) != "&#")
            return false;

        const bool hex = rest.size() > 2 && (rest[2] == 'x' || rest[2] == 'X');
        const size_t firstDigit = hex ? 3 : 2;
        juce::uint64 code = 0;
        auto k = firstDigit;

        for (; k < rest.size() && k - firstDigit < 8; ++k)
        {
            const auto d = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) rest[k]);

            if (d < 0 || (! hex && d > 9))
                break;

            code = code * (hex ? 16u : 10u) + (juce::uint64) d;
        }

        // Whatever our writer can produce reads back; only nothing and half pairs are refused.
        const bool isChar = code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);

        if (k == firstDigit || k >= rest.size() || rest[k] != ';' || ! isChar)
            return false;

        chars.push_back ((juce::juce_wchar) code);
        i += k + 1;
        return true;
    };

    for (size_t i = 0; i < raw.size();)
    {
        const auto b = (juce::uint8) raw[i];

        if (b == '&' && reference (i))
            continue;

        if (b == '&' || b == '<')
            sound = false;

        if (const auto length = b < 0x80 ? 0 : strictUtf8SequenceLength (raw, i); length > 0)
        {
            chars.push_back (*juce::CharPointer_UTF8 (raw.data() + i));
            i += length;
            continue;
        }

        chars.push_back ((juce::juce_wchar) b);
        ++i;
    }

    if (chars.empty())
        return {};

    return { juce::CharPointer_UTF32 (chars.data()), chars.size() };
}

/** True for "Favorite" in any letter case. */
bool isFavouriteTag (const char* name)
{
    static constexpr std::string_view wanted = "favorite";

    return std::strlen (name) == wanted.size()
           && std::equal (wanted.begin(), wanted.end(), name, [] (char w, char c) { return (juce::uint8) c < 0x80 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) c) == (juce::juce_wchar) w; });
}

/** The element pugixml was reading when the text ended or went wrong inside a start tag: the
    last one it made. Its tag is not whole, so it gives no entry. */
pugi::xml_node elementCutInItsStartTag (const pugi::xml_document& doc, pugi::xml_parse_status status)
{
    if (status != pugi::status_bad_start_element && status != pugi::status_bad_attribute)
        return {};

    pugi::xml_node last = doc;

    while (last.last_child())
        last = last.last_child();

    return last.type() == pugi::node_element ? last : pugi::xml_node();
}

/** The characters the framework writes into an attribute as they are; everything else becomes
    a reference. */
bool isPlainXmlChar (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 128 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr && c != 0);
}
} // namespace

// Written directly rather than through juce::XmlElement: building tens of thousands of elements
// first costs more than the write. The default format: declaration, CR LF, two-space indent; one
// short attribute never wraps.
juce::MemoryBlock favouritesDocument (const juce::StringArray& ids)
{
    juce::MemoryOutputStream out ((size_t) ids.size() * 40 + 128);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

    if (ids.isEmpty())
    {
        out << "<DUVO_FAVORITES/>\r\n";
        return out.getMemoryBlock();
    }

    out << "<DUVO_FAVORITES>\r\n";
    std::string line;

    for (const auto& id : ids)
    {
        line.assign ("  <Favorite id=\"");

        for (auto p = id.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (isPlainXmlChar (c))
                line += (char) c;
            else if (c == '&')
                line += "&amp;";
            else if (c == '"')
                line += "&quot;";
            else if (c == '>')
                line += "&gt;";
            else if (c == '<')
                line += "&lt;";
            else
                line += "&#" + std::to_string ((int) c) + ";";
        }

        line += "\"/>\r\n";
        out.write (line.data(), line.size());
    }

    out << "</DUVO_FAVORITES>\r\n";
    return out.getMemoryBlock();
}

FavouritesFileContents parseFavourites (const void* data, size_t numBytes, bool cut)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto encoding = encodingOf (bytes, numBytes);
    bool sound = encoding == pugi::encoding_utf8; // we only ever write UTF-8

    // Zero bytes in UTF-8 text are skipped: pugixml would take one for the end of the document.
    std::string text (reinterpret_cast<const char*> (bytes), numBytes);

    if (encoding == pugi::encoding_utf8)
    {
        const auto withZeros = text.size();
        text.erase (std::remove (text.begin(), text.end(), '\0'), text.end());
        sound = sound && text.size() == withZeros && isStrictUtf8 (text);
    }

    // Values as written, so that their references and odd bytes are read here; as a fragment,
    // so that a second root or text beside the root shows. pugixml keeps what it read before an
    // error, and walks even a deeply nested document without recursion.
    pugi::xml_document doc;
    const auto result = doc.load_buffer (text.data(), text.size(), pugi::parse_minimal | pugi::parse_fragment, encoding);
    const auto cutElement = elementCutInItsStartTag (doc, result.status);
    const auto root = doc.first_child();

    sound = sound && result.status == pugi::status_ok && root.type() == pugi::node_element && ! root.next_sibling();

    FavouritesFileContents contents;
    std::unordered_set<juce::String, StringHash> seen;

    if (root.type() == pugi::node_element)
    {
        for (const auto entry : root.children())
        {
            if (entry == cutElement || entry.type() != pugi::node_element || ! isFavouriteTag (entry.name()))
                continue;

            const auto id = entry.attribute ("id");

            if (! id)
                continue;

            auto s = readValue (id.value(), sound);

            if (s.isNotEmpty() && seen.insert (s).second)
                contents.ids.add (std::move (s));
        }
    }

    contents.whole = sound && ! cut;

    if (! contents.whole)
        contents.problem = cut ? "was too large" : "was damaged";

    return contents;
}
