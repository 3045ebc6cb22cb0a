#include "library/FavouritesDocument.h"

#include "platform/StrictUtf8.h"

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

/** The file's text as characters. Bytes that are not UTF-8 become the Latin-1 character of the
    same value, zero bytes are dropped, UTF-16 (with a byte-order mark, or recognised by the zero
    byte beside the first "<") is decoded. `clean` stays true only for plain UTF-8. */
std::vector<juce::juce_wchar> decodeText (const juce::uint8* p, size_t n, bool& clean)
{
    std::vector<juce::juce_wchar> chars;
    chars.reserve (n);

    const auto isUtf16 = [p, n] (bool& bigEndian, size_t& start)
    {
        if (n < 2)
            return false;

        start = 0;

        if ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == '<' && p[1] == 0))
            bigEndian = false;
        else if ((p[0] == 0xfe && p[1] == 0xff) || (p[0] == 0 && p[1] == '<'))
            bigEndian = true;
        else
            return false;

        if (p[0] != '<' && p[1] != '<')
            start = 2;

        return true;
    };

    bool bigEndian = false;
    size_t i = 0;

    if (isUtf16 (bigEndian, i))
    {
        clean = false; // we only ever write UTF-8
        const auto unit = [p, bigEndian] (size_t at) -> juce::uint32
        { return bigEndian ? ((juce::uint32) p[at] << 8) | p[at + 1] : ((juce::uint32) p[at + 1] << 8) | p[at]; };

        for (; i + 1 < n; i += 2)
        {
            auto c = unit (i);

            if (c >= 0xd800 && c <= 0xdbff && i + 3 < n)
            {
                const auto low = unit (i + 2);

                if (low >= 0xdc00 && low <= 0xdfff)
                {
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    i += 2;
                }
            }

            if (c >= 0xd800 && c <= 0xdfff)
                c = 0xfffd; // half a pair
            else if (c == 0)
                continue;

            chars.push_back ((juce::juce_wchar) c);
        }

        return chars;
    }

    if (n >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
        i = 3;

    while (i < n)
    {
        const auto b = p[i];

        if (b < 0x80)
        {
            if (b == 0)
                clean = false;
            else
                chars.push_back ((juce::juce_wchar) b);

            ++i;
            continue;
        }

        // A strict multi-byte sequence; anything else (an overlong form included) is one
        // Latin-1 character.
        if (const auto length = strictUtf8SequenceLength ({ reinterpret_cast<const char*> (p), n }, i); length > 0)
        {
            chars.push_back (*juce::CharPointer_UTF8 (reinterpret_cast<const char*> (p + i)));
            i += length;
        }
        else
        {
            clean = false;
            chars.push_back ((juce::juce_wchar) b);
            ++i;
        }
    }

    return chars;
}

/** Reads "Favorite" children of the root without the framework's parser, which must never see
    damaged text. Keeps going past what it can mend (a bad reference, a stray character) and
    stops at what it cannot (the document ends inside markup); `sound` tells whether anything
    at all was out of order. */
class FavouritesScanner
{
public:
    explicit FavouritesScanner (const std::vector<juce::juce_wchar>& textToScan) : text (textToScan) {}

    void scan()
    {
        skipMisc();

        if (! at ("<") || at ("</"))
        {
            sound = false;
            return;
        }

        if (! element (0))
        {
            sound = false;
            return;
        }

        skipMisc();

        if (i < text.size())
            sound = false;
    }

    juce::StringArray ids;
    bool sound = true;

private:
    const std::vector<juce::juce_wchar>& text;
    size_t i = 0;
    std::unordered_set<juce::String, StringHash> seen;
    std::vector<juce::juce_wchar> id, value; // reused for every attribute

    static constexpr int maxDepth = 32;

    bool at (const char* s) const
    {
        auto k = i;

        for (; *s != 0; ++s, ++k)
            if (k >= text.size() || text[k] != (juce::juce_wchar) (unsigned char) *s)
                return false;

        return true;
    }

    /** Moves past the next `s`; false (at the end) when there is none. */
    bool skipPast (const char* s)
    {
        while (i < text.size())
        {
            if (at (s))
            {
                i += std::strlen (s);
                return true;
            }

            ++i;
        }

        return false;
    }

    static bool isSpace (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace()
    {
        while (i < text.size() && isSpace (text[i]))
            ++i;
    }

    static bool isNameChar (juce::juce_wchar c)
    {
        return c >= 0x80 || juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == ':' || c == '-' || c == '.';
    }

    /** A name's characters, as a range of the text. */
    struct Range
    {
        size_t from = 0, to = 0;
        bool isEmpty() const noexcept { return from == to; }
    };

    Range name()
    {
        const auto start = i;

        while (i < text.size() && isNameChar (text[i]))
            ++i;

        return { start, i };
    }

    bool equals (Range r, const char* ascii, bool ignoreCase) const
    {
        for (auto k = r.from; k < r.to; ++k, ++ascii)
        {
            if (*ascii == 0)
                return false;

            const auto c = text[k];
            const auto wanted = (juce::juce_wchar) (unsigned char) *ascii;

            if (c != wanted && ! (ignoreCase && c < 0x80 && juce::CharacterFunctions::toLowerCase (c) == juce::CharacterFunctions::toLowerCase (wanted)))
                return false;
        }

        return *ascii == 0;
    }

    bool equals (Range a, Range b) const
    {
        return a.to - a.from == b.to - b.from && std::equal (text.begin() + (std::ptrdiff_t) a.from, text.begin() + (std::ptrdiff_t) a.to,
                                                             text.begin() + (std::ptrdiff_t) b.from);
    }

    /** Whitespace, comments, instructions and a document type between the markup that counts. */
    void skipMisc()
    {
        for (;;)
        {
            skipSpace();

            if (at ("<?"))
            {
                if (! skipPast ("?>"))
                    sound = false;
            }
            else if (at ("<!--"))
            {
                i += 4;
                if (! skipPast ("-->"))
                    sound = false;
            }
            else if (at ("<!"))
            {
                if (! skipPast (">"))
                    sound = false;
            }
            else
            {
                return;
            }
        }
    }

    /** "&amp;" and the others, "&#233;" and "&#xE9;". A reference that names nothing, or a
        character XML cannot hold, stays as it was written and marks the text unsound. */
    void reference (std::vector<juce::juce_wchar>& out)
    {
        static const std::pair<const char*, juce::juce_wchar> named[] = {
            { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
        };

        for (const auto& [entity, c] : named)
        {
            if (i + 1 < text.size() && text[i + 1] == (juce::juce_wchar) entity[1] && at (entity))
            {
                out.push_back (c);
                i += std::strlen (entity);
                return;
            }
        }

        if (at ("&#"))
        {
            auto k = i + 2;
            const bool hex = k < text.size() && (text[k] == 'x' || text[k] == 'X');
            k += hex ? 1 : 0;
            juce::uint64 code = 0;
            const auto firstDigit = k;

            for (; k < text.size() && k - firstDigit < 8; ++k)
            {
                const auto d = juce::CharacterFunctions::getHexDigitValue (text[k]);

                if (d < 0 || (! hex && d > 9))
                    break;

                code = code * (hex ? 16u : 10u) + (juce::uint64) d;
            }

            // Whatever our writer can produce reads back; only nothing and half pairs are refused.
            const bool isChar = code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);

            if (k > firstDigit && k < text.size() && text[k] == ';' && isChar)
            {
                out.push_back ((juce::juce_wchar) code);
                i = k + 1;
                return;
            }
        }

        sound = false;
        out.push_back (text[i++]);
    }

    /** An element from its "<" to the end of its close tag. False when the text ends first, or the
        nesting goes deeper than any file of ours. */
    bool element (int depth)
    {
        if (depth > maxDepth)
            return false;

        ++i; // '<'
        const auto tag = name();

        if (tag.isEmpty())
            return false;

        bool hasId = false;
        bool selfClosing = false;
        id.clear();

        for (;;)
        {
            const auto before = i;
            skipSpace();

            if (i >= text.size())
                return false;

            if (at ("/>"))
            {
                i += 2;
                selfClosing = true;
                break;
            }

            if (text[i] == '>')
            {
                ++i;
                break;
            }

            if (i == before && ! isSpace (text[before - 1]))
                sound = false; // attributes run together

            const auto attribute = name();

            if (attribute.isEmpty())
                return false;

            skipSpace();

            if (i >= text.size() || text[i] != '=')
                return false;

            ++i;
            skipSpace();

            if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
                return false;

            const auto quote = text[i++];
            value.clear();

            while (i < text.size() && text[i] != quote)
            {
                if (text[i] == '&')
                {
                    reference (value);
                }
                else
                {
                    if (text[i] == '<')
                        sound = false;

                    value.push_back (text[i++]);
                }
            }

            if (i >= text.size())
                return false; // cut inside the value

            ++i;

            if (! hasId && equals (attribute, "id", false))
            {
                id = value;
                hasId = true;
            }
        }

        // The start tag is whole: the entry counts even when its end is cut off later.
        if (depth == 1 && ! id.empty() && equals (tag, "Favorite", true))
        {
            juce::String s (juce::CharPointer_UTF32 (id.data()), id.size());

            if (seen.insert (s).second)
                ids.add (std::move (s));
        }

        if (selfClosing)
            return true;

        for (;;)
        {
            if (i >= text.size())
                return false;

            if (at ("</"))
            {
                i += 2;
                const auto closing = name();
                skipSpace();

                if (i >= text.size() || text[i] != '>')
                    return false;

                ++i;

                if (! equals (closing, tag))
                    sound = false;

                return true;
            }

            if (at ("<!--"))
            {
                i += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (at ("<![CDATA["))
            {
                i += 9;
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (at ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (text[i] == '<')
            {
                if (! element (depth + 1))
                    return false;
            }
            else if (text[i] == '&')
            {
                value.clear();
                reference (value);
            }
            else
            {
                ++i;
            }
        }
    }
};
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
    bool clean = true;
    const auto text = decodeText (static_cast<const juce::uint8*> (data), numBytes, clean);

    FavouritesScanner scanner (text);
    scanner.scan();

    FavouritesFileContents contents;
    contents.ids = std::move (scanner.ids);
    contents.whole = clean && scanner.sound && ! cut;

    if (! contents.whole)
        contents.problem = cut ? "was too large" : "was damaged";

    return contents;
}
