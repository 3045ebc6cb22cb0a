#include "persistence/OutsideXml.h"

#include "support/KickFixtures.h"
#include "support/StrictUtf8Cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace
{
juce::String printable (const std::string& bytes)
{
    juce::String s;

    for (const auto c : bytes)
        s << (c >= 0x20 && c < 0x7f ? juce::String::charToString ((juce::juce_wchar) c)
                                    : "\\x" + juce::String::toHexString ((int) (juce::uint8) c).paddedLeft ('0', 2));

    return s;
}

/** The text both ways in: as bytes (a state's text) and as a file (ui.xml, update.xml). */
template <typename Check>
void parseBothWays (const std::string& bytes, Check&& check)
{
    check (parseOutsideXml (bytes.data(), bytes.size()), "bytes");

    KickFixtures::TemporaryFolder folder;
    const auto file = folder.file ("doc.xml");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    check (parseOutsideXml (file), "file");
}
} // namespace

// pugixml cuts a value at a reference to U+0000 and keeps an "&" it cannot read as text; JUCE's
// reader (still given the standalone's settings) stops there and can walk past the end. Only
// references read whole get through, and a zero byte anywhere refuses the text.
TEST (OutsideXml, RefusesZeroBytesAndReferencesTheParserMisreads)
{
    const std::string refused[] = {
        "<VORIT-->xx\r&#x0\0\0\0Xxxxxxxxxxx"s + "U\n", // found by the fuzzer, through ui.xml
        "<VORIT-->xx\r&#x0",                           // the same, as JUCE's parser saw it
        "<r a=\"&#x0;\"/>",
        "<r a=\"&#0;\"/>",
        "<r a=\"&#00000000000;\"/>",
        "<r>&#x0;</r>",
        "<r a=\"&#x;\"/>",
        "<r a=\"&#;\"/>",
        "<r a=\"&#xD800;\"/>", // surrogates
        "<r a=\"&#57343;\"/>",
        "<r a=\"&#x110000;\"/>", // beyond U+10FFFF
        "<r a=\"&#1114112;\"/>",
        "<r a=\"&#x0000000041;\"/>", // more digits than the parser reads
        "<r a=\"&#0000000000065;\"/>",
        "<r a=\"&#99999999999999999999999;\"/>",
        "<r a=\"&#X41;\"/>", // XML's "x" is lower case
        "<r a=\"&#6A;\"/>",
        "<r a=\"&#65\"/>", // no ";"
        "<r a=\"&#x41\"/>",
        "<r a=\"&amp\"/>",
        "<r a=\"&AMP;\"/>",
        "<r a=\"&nbsp;\"/>", // declared nowhere
        "<r a=\"a & b\"/>",
        "<r a=\"x\"/>&",
        "<r a=\"x\"/>\0"s, // even the last byte
        "<r a=\"x\0y\"/>"s,
        "\0<r a=\"x\"/>"s,
    };

    for (const auto& bytes : refused)
    {
        SCOPED_TRACE (printable (bytes));
        parseBothWays (bytes, [] (const std::unique_ptr<juce::XmlElement>& xml, const char* how) { EXPECT_TRUE (xml == nullptr) << how << " parsed as " << xml->toString().quoted(); });
    }
}

TEST (OutsideXml, ReadsEveryReferenceItTakesWhole)
{
    const struct
    {
        const char* value;
        juce::String expected;
    } cases[] = {
        { "&amp;&lt;&gt;&quot;&apos;", "&<>\"'" },
        { "&#9;&#10;&#13;", "\t\n\r" },
        { "&#1;&#x1F;", juce::String::charToString (1) + juce::String::charToString (0x1f) }, // JUCE writes these
        { "&#233;&#xE9;", juce::String::charToString (0xe9) + juce::String::charToString (0xe9) },
        { "&#xFFFD;&#65534;&#xFFFF;", juce::String::charToString (0xfffd) + juce::String::charToString (0xfffe) + juce::String::charToString (0xffff) },
        { "&#x10FFFF;&#1114111;", juce::String::charToString (0x10ffff) + juce::String::charToString (0x10ffff) },
        { "&#000000000065;&#x0000004A;", "AJ" }, // the most digits the parser reads
        { "&#xd7ff;&#xE000;", juce::String::charToString (0xd7ff) + juce::String::charToString (0xe000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        parseBothWays ("<r a=\""s + c.value + "\">[" + c.value + "]</r>",
                       [&c] (const std::unique_ptr<juce::XmlElement>& xml, const char* how) {
                           ASSERT_NE (xml, nullptr) << how;
                           EXPECT_EQ (xml->getStringAttribute ("a"), c.expected) << how;
                           EXPECT_EQ (xml->getAllSubText(), "[" + c.expected + "]") << how;
                       });
    }
}

// Whatever JUCE's writer makes of any character, in an attribute or in text, reads back.
TEST (OutsideXml, ReadsBackEveryCharacterTheFrameworkWrites)
{
    juce::String all;

    for (juce::juce_wchar c = 1; c < 0x800; ++c)
        all << juce::String::charToString (c);

    for (const juce::juce_wchar c : { 0xd7ff, 0xe000, 0xfffd, 0xfffe, 0xffff, 0x10000, 0x1f600, 0x10ffff })
        all << juce::String::charToString (c);

    juce::XmlElement root ("ROOT");
    root.setAttribute ("a", all);
    root.addTextElement (all);

    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
    {
        const auto text = root.toString (format).toStdString();
        const auto xml = parseOutsideXml (text.data(), text.size());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("a"), all);
    }
}

// JUCE's decoder walks past a cut sequence and its string copies write past their buffers on an
// overlong form: a text that is not strict UTF-8 anywhere, even in a comment, is refused whole.
TEST (OutsideXml, ReadsOnlyStrictUtf8)
{
    for (const auto& c : utf8cases::cases())
    {
        SCOPED_TRACE (c.what);

        for (const auto& bytes : { "<r a=\"" + c.bytes + "\"/>", "<r>" + c.bytes + "</r>", "<!--" + c.bytes + "--><r/>" })
        {
            parseBothWays (bytes, [&c] (const std::unique_ptr<juce::XmlElement>& xml, const char* how) {
                EXPECT_EQ (xml != nullptr, c.strict) << how;

                if (xml != nullptr && xml->hasAttribute ("a"))
                {
                    EXPECT_EQ (xml->getStringAttribute ("a"), utf8cases::readable (c)) << how;
                }
            });
        }
    }
}

// Depth counts elements inside one another, never their siblings. The root comes first, after
// nothing but comments and a leading declaration; what follows it is not read. What is taken
// reads back as written.
TEST (OutsideXml, TakesTheFirstRootNestedNoDeeperThanTheLimit)
{
    const auto repeated = [] (const std::string& s, int times) {
        std::string r;
        for (int i = 0; i < times; ++i)
            r += s;
        return r;
    };
    const auto nested = [&repeated] (int levels, const std::string& inner) { return repeated ("<e>", levels) + inner + repeated ("</e>", levels); };

    const auto attributes = [] (int count) {
        std::string r = "<r><c";
        for (int i = 0; i < count; ++i)
            r += " a" + std::to_string (i) + "=\"\"";
        return r + "/></r>";
    };

    const std::string refused;
    const struct
    {
        const char* what;
        std::string text;
        std::string root;
    } cases[] = {
        { "a thousand siblings", "<r>" + repeated ("<c a=\"1\"/>", 1000) + "</r>", "<r>" + repeated ("<c a=\"1\"/>", 1000) + "</r>" },
        { "siblings with children of their own", "<r>" + repeated ("<c><d/></c>", 500) + "</r>", "<r>" + repeated ("<c><d/></c>", 500) + "</r>" },
        { "siblings at the deepest level", nested (maxXmlDepth - 1, repeated ("<c/>", 100)), nested (maxXmlDepth - 1, repeated ("<c/>", 100)) },
        { "as deep as the limit", nested (maxXmlDepth, "text"), nested (maxXmlDepth, "text") },
        { "one level deeper", nested (maxXmlDepth, "<c/>"), refused },
        { "one level deeper, after siblings", nested (maxXmlDepth - 1, repeated ("<c/>", 40) + "<c><d/></c>"), refused },
        { "far deeper than a stack holds", nested (100000, ""), refused },
        { "as many attributes as the limit", attributes (maxXmlAttributes), attributes (maxXmlAttributes) },
        { "one attribute more", attributes (maxXmlAttributes + 1), refused },
        { "framed by a declaration and comments", "<?xml version=\"1.0\"?>\r\n<!--a--><r a=\"1\"/><!--b-->\r\n", "<r a=\"1\"/>" },
        { "a second root", "<r/><s><t/></s>", "<r/>" },
        { "a stray end tag after the root", "<r><c/></r>text</r>", "<r><c/></r>" },
        { "text before the root", "x<r/>", refused },
        { "a line end written as a reference before the root", "<?xml version=\"1.0\"?>\n&#13;<r/>", refused },
        { "a declaration after a comment", "<!--c--><?xml version=\"1.0\"?><r/>", refused },
        { "an instruction inside the root", "<r><?x?>text</r>", refused },
        { "a document type with an internal subset", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", refused },
        { "cut inside the root", "<r><c/>", refused },
        { "an end tag that does not match", "<r><c></d></r>", refused },
        { "no root", "<!--c-->", refused },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isSafeForJuceXmlParser (c.text), ! c.root.empty());
        parseBothWays (c.text, [&c] (const std::unique_ptr<juce::XmlElement>& xml, const char* how) {
            ASSERT_EQ (xml != nullptr, ! c.root.empty()) << how;

            if (xml != nullptr)
            {
                EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), juce::String (c.root)) << how;
            }
        });
    }

    // Of an attribute named twice the last counts; the framework's parser is never given one.
    const std::string twice = "<r a=\"1\" a=\"2\"/>";
    const auto xml = parseOutsideXml (twice.data(), twice.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), "2");
    EXPECT_FALSE (isSafeForJuceXmlParser (twice));
    EXPECT_FALSE (isSafeForJuceXmlParser ("<r><c b=\"1\" a=\"\" b=\"2\"/></r>"));

    // pugixml skips a byte-order mark; the framework's parser, given text, finds no root after one.
    const std::string marked = "\xef\xbb\xbf<r a=\"1\"/>";
    EXPECT_NE (parseOutsideXml (marked.data(), marked.size()), nullptr);
    EXPECT_FALSE (isSafeForJuceXmlParser (marked));
    EXPECT_EQ (juce::parseXML (juce::String::fromUTF8 (marked.data(), (int) marked.size())), nullptr);

    // Names beyond ASCII are read here; what the framework's parser makes of one depends on the
    // C library's locale.
    for (const std::string text : { "<r \xc3\xa9=\"1\"/>", "<r><\xc3\xa9/></r>" })
    {
        EXPECT_NE (parseOutsideXml (text.data(), text.size()), nullptr) << text;
        EXPECT_FALSE (isSafeForJuceXmlParser (text)) << text;
    }
}
