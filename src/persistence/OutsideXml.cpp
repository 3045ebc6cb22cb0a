#include "persistence/OutsideXml.h"

#include "platform/RegularFile.h"
#include "platform/StrictUtf8.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
/** True when every "&" in `text` starts a reference that XML allows, read whole: one of the five
    named ones, or "&#" and 1 to 12 decimal digits, or "&#x" and 1 to 8 hexadecimal digits, then
    ";", for a character other than U+0000, a surrogate or one above U+10FFFF. Control characters
    stay allowed: the framework writes them as references (a kick's file name may hold one). The
    digit limits are those of the framework's reader, which a settings file still meets. Checked
    everywhere, comments included, which costs our own documents nothing. */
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
        const size_t maxDigits = hex ? 8 : 12; // fits 64 bits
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

/** True when the first element below the document has nothing before it but white space,
    comments, a document type without an internal subset, and an instruction (the declaration)
    as the very first node. What follows the root is never read, as the framework's parser never
    read it. `text` is what `doc` was read from. */
bool rootComesFirst (const pugi::xml_document& doc, std::string_view text)
{
    for (auto node = doc.first_child(); node; node = node.next_sibling())
    {
        switch (node.type())
        {
            case pugi::node_element: return true;
            case pugi::node_comment: break;
            case pugi::node_declaration:
            case pugi::node_pi:
                if (node != doc.first_child())
                    return false;
                break;
            case pugi::node_doctype:
                if (std::strchr (node.value(), '[') != nullptr)
                    return false;
                break;
            case pugi::node_pcdata:
            {
                // White space as written: "&#13;" reads as a line end, but the framework's
                // parser finds no root after it.
                const auto start = node.offset_debug();

                if (start < 0 || (size_t) start > text.size())
                    return false;

                const auto written = text.substr ((size_t) start, text.find ('<', (size_t) start) - (size_t) start);

                if (written.find_first_not_of (" \t\r\n") != std::string_view::npos)
                    return false;
                break;
            }
            case pugi::node_null:
            case pugi::node_document:
            case pugi::node_cdata:
            default: return false;
        }
    }

    return false;
}

/** True when the framework's parser reads `element`'s names as pugixml did: each is made of
    ASCII letters, digits and "_-:." alone (the parser's name characters beyond ASCII depend on
    the C library's locale), and no attribute is named twice (the parser keeps both and its
    readers take the first, where a juce::XmlElement built here holds the last). */
bool juceReadsTheNames (const pugi::xml_node element)
{
    const auto isName = [] (std::string_view name) {
        return ! name.empty() && std::all_of (name.begin(), name.end(), [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != 0 && std::strchr ("_-:.", c) != nullptr); });
    };

    if (! isName (element.name()))
        return false;

    std::unordered_set<std::string_view> names;

    for (const auto attribute : element.attributes())
        if (! isName (attribute.name()) || ! names.insert (attribute.name()).second)
            return false;

    return true;
}

/** True when `element` holds no more than `maxXmlAttributes` attributes: a juce::XmlElement
    looks through those it has for each one it is given. */
bool hasFewAttributes (const pugi::xml_node element)
{
    int count = 0;

    for (auto attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
        if (++count > maxXmlAttributes)
            return false;

    return true;
}

/** False when an element lies deeper than `maxXmlDepth`, holds too many attributes, or an
    instruction lies inside the root. With `forJuce`, also false where the framework's parser
    reads a name otherwise. Walks the tree without recursion, however deep pugixml let it grow. */
bool isBoundedWithoutInstructions (const pugi::xml_node root, bool forJuce)
{
    if (! hasFewAttributes (root) || (forJuce && ! juceReadsTheNames (root)))
        return false;

    int depth = 1;

    for (auto node = root.first_child(); node && node != root;)
    {
        if (node.type() == pugi::node_pi || node.type() == pugi::node_declaration)
            return false;

        if (node.type() == pugi::node_element)
        {
            if (depth + 1 > maxXmlDepth || ! hasFewAttributes (node) || (forJuce && ! juceReadsTheNames (node)))
                return false;

            if (node.first_child())
            {
                ++depth;
                node = node.first_child();
                continue;
            }
        }

        while (node != root && ! node.next_sibling())
        {
            node = node.parent();
            --depth;
        }

        if (node != root)
            node = node.next_sibling();
    }

    return true;
}

/** How pugixml reads outside XML. The framework's parser keeps an attribute's white space and
    line ends as written: no normalisation. As a fragment, text before the root shows as a node
    of its own, so it can be refused; text of white space is kept, to be measured as the
    framework measures it. */
constexpr auto parseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_pi | pugi::parse_comments
                              | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_fragment
                              | pugi::parse_ws_pcdata;

/** Reads `text` into `doc` and applies every rule of parseOutsideXml (and, with `forJuce`,
    those of isSafeForJuceXmlParser). The number of bytes that hold the root, or 0 when a rule
    refuses the text. */
size_t loadChecked (std::string_view text, pugi::xml_document& doc, bool forJuce)
{
    // The framework's reader takes a zero byte for the end of the text, wherever it is, and
    // pugixml a zero byte inside a value for the end of the value.
    if (text.size() > maxXmlBytes || text.find ('\0') != std::string_view::npos || ! isStrictUtf8 (text)
        || ! hasOnlySoundReferences (text))
        return 0;

    // pugixml skips a byte-order mark; the framework's parser, given text, reads one as
    // something other than markup and finds no root (its file reader skips one mark only).
    if (forJuce && text.substr (0, 3) == "\xef\xbb\xbf")
        return 0;

    auto result = doc.load_buffer (text.data(), text.size(), parseOptions, pugi::encoding_utf8);

    // A text that goes wrong only after its root has ended (a stray end tag, say) holds that
    // root whole: the text before the markup where pugixml stopped then reads without a fault.
    auto length = text.size();

    if (const auto stop = text.rfind ('<', (size_t) std::max (result.offset, ptrdiff_t (0)));
        result.status != pugi::status_ok && stop != std::string_view::npos && stop > 0)
    {
        length = stop;
        result = doc.load_buffer (text.data(), length, parseOptions, pugi::encoding_utf8);
    }

    const bool taken = result.status == pugi::status_ok && rootComesFirst (doc, { text.data(), length })
                       && isBoundedWithoutInstructions (doc.document_element(), forJuce);
    return taken ? length : 0;
}

juce::String stringOf (const char* utf8)
{
    return juce::String::fromUTF8 (utf8, (int) std::strlen (utf8));
}

void copyAttributes (const pugi::xml_node from, juce::XmlElement& to)
{
    for (const auto attribute : from.attributes())
        to.setAttribute (stringOf (attribute.name()), stringOf (attribute.value()));
}

/** The element tree under `root` as juce::XmlElements, built without recursion. `text` is the
    same document read with pugixml's line-end conversion, as the framework's parser reads text
    (a line end in text becomes "\n", in an attribute or CDATA it stays as written). Children
    are put in front, last first: appending walks the whole list each time. */
std::unique_ptr<juce::XmlElement> toJuceXml (const pugi::xml_node root, const pugi::xml_node textRoot)
{
    auto result = std::make_unique<juce::XmlElement> (stringOf (root.name()));
    copyAttributes (root, *result);

    struct Pending
    {
        pugi::xml_node node, textNode;
        juce::XmlElement* element;
    };

    std::vector<Pending> pending { { root, textRoot, result.get() } };

    // Text as the framework's parser makes it: one element of the text on either side of a
    // comment, dropped when it is all white space by its measure (a vertical tab is white space
    // to it). The pieces come last first.
    std::vector<const char*> pieces;
    const auto addText = [&pieces] (juce::XmlElement& element) {
        juce::String text;

        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
            text << stringOf (*piece);

        if (text.containsNonWhitespaceChars())
            element.prependChildElement (juce::XmlElement::createTextElement (text));

        pieces.clear();
    };

    while (! pending.empty())
    {
        const auto [node, textNode, element] = pending.back();
        pending.pop_back();

        for (auto child = node.last_child(), textChild = textNode.last_child(); child;
             child = child.previous_sibling(), textChild = textChild.previous_sibling())
        {
            if (child.type() == pugi::node_pcdata)
            {
                pieces.push_back (textChild.value());
                continue;
            }

            if (child.type() == pugi::node_comment)
                continue;

            addText (*element);

            if (child.type() == pugi::node_cdata)
            {
                element->prependChildElement (juce::XmlElement::createTextElement (stringOf (child.value())));
            }
            else if (child.type() == pugi::node_element)
            {
                auto* added = new juce::XmlElement (stringOf (child.name()));
                element->prependChildElement (added);
                copyAttributes (child, *added);
                pending.push_back ({ child, textChild, added });
            }
        }

        addText (*element);
    }

    return result;
}

/** Where the tag opened by the '<' at `lessThan` ends: the position of its '>', past quoted
    attribute values; npos when the text ends first. */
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
} // namespace

bool isSafeForJuceXmlParser (std::string_view text)
{
    pugi::xml_document doc;
    return loadChecked (text, doc, true) > 0;
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return {};

    pugi::xml_document doc, text;
    const auto length = loadChecked ({ utf8, numBytes }, doc, false);

    if (length == 0 || text.load_buffer (utf8, length, parseOptions | pugi::parse_eol, pugi::encoding_utf8).status != pugi::status_ok)
        return {};

    return toJuceXml (doc.document_element(), text.document_element());
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (const juce::File& file)
{
    juce::MemoryBlock data;

    // Only a regular file, read up to the limit: a FIFO or a device behind the name must
    // neither block nor fill memory.
    if (readRegularFile (file, maxXmlBytes, data) != RegularFileStatus::ok)
        return {};

    std::string_view text (static_cast<const char*> (data.getData()), data.getSize());

    if (text.substr (0, 3) == "\xef\xbb\xbf") // a byte-order mark, as some editors write
        text.remove_prefix (3);

    return parseOutsideXml (text.data(), text.size());
}

std::string_view rootStartTag (std::string_view text)
{
    pugi::xml_document doc;
    doc.load_buffer (text.data(), text.size(), pugi::parse_minimal, pugi::encoding_utf8);

    // The offset pugixml gives is that of the root's name, in the text as it was given.
    const auto root = doc.document_element();
    const auto nameAt = root ? root.offset_debug() : -1;

    if (nameAt < 1 || (size_t) nameAt > text.size() || text[(size_t) nameAt - 1] != '<')
        return {};

    const auto lessThan = (size_t) nameAt - 1;
    const auto end = findTagEnd (text, lessThan);
    return end == std::string_view::npos ? std::string_view() : text.substr (lessThan, end + 1 - lessThan);
}
