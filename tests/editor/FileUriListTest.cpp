/*
 * Checks the conversion between file paths and the file-URI text passed in a drag and drop.
 * Outgoing paths go through fileUriForPath or fileUriList; incoming text goes through
 * filesFromDroppedText, which sorts lines into local paths and a count of lines it could not use.
 * The tests are table-driven and share no state, and each table row carries a label that is
 * printed when its check fails.
 */
#include "editor/FileUriList.h"

#include "support/StrictUtf8Cases.h"

#include <gtest/gtest.h>

TEST (FileUriList, EncodesEveryByteOutsideTheUnreservedSetAndTheSlash)
{
    struct Case
    {
        const char* what;
        juce::String path;
        const char* uri;
    };

    // The literal in the UTF-8 row is split after \xa4 because a hex escape takes every hex digit
    // that follows, so the c of "ck" would be swallowed.
    const Case cases[] = {
        { "plain", "/tmp/kick.wav", "file:///tmp/kick.wav" },
        { "unreserved stay", "/a-b/c_d/e~f.9.wav", "file:///a-b/c_d/e~f.9.wav" },
        { "space and brackets", "/tmp/DUVO Drag/909 (DUVO).wav", "file:///tmp/DUVO%20Drag/909%20%28DUVO%29.wav" },
        { "percent and hash", "/k/100% KICK #2 (DUVO).wav", "file:///k/100%25%20KICK%20%232%20%28DUVO%29.wav" },
        { "the rest of ASCII", "/!$&'*+,;=:@?[]\"<>\\^`{|}",
          "file:///%21%24%26%27%2A%2B%2C%3B%3D%3A%40%3F%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D" },
        { "a control character", "/a\tb", "file:///a%09b" },
        { "UTF-8, upper-case hex", juce::String::fromUTF8 ("/K\xc3\xa4"
                                                           "ck \xe2\x82\xac.wav"),
          "file:///K%C3%A4ck%20%E2%82%AC.wav" },
        { "four-byte UTF-8", juce::String::fromUTF8 ("/\xf0\x9f\xa5\x81.wav"), "file:///%F0%9F%A5%81.wav" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (fileUriForPath (c.path), juce::String (c.uri)) << c.what;

        // What goes out comes back as the same path.
        const auto back = filesFromDroppedText (fileUriForPath (c.path));
        // The escaping has to cover # and %: a bare # in "/k/100% KICK #2 (DUVO).wav" would be
        // read back as the start of a fragment and cut the name short.
        EXPECT_EQ (back.paths, juce::StringArray (c.path)) << c.what;
        EXPECT_EQ (back.otherLines, 0) << c.what;
    }
}

TEST (FileUriList, EveryLineEndsWithCarriageReturnAndLineFeed)
{
    EXPECT_EQ (fileUriList ({ "/a b.wav" }), "file:///a%20b.wav\r\n");
    // CR LF terminates each line rather than separating them, so two paths give two pairs and an
    // empty list gives no text at all.
    EXPECT_EQ (fileUriList ({ "/a.wav", "/b.wav" }), "file:///a.wav\r\nfile:///b.wav\r\n");
    EXPECT_EQ (fileUriList ({}), "");
}

TEST (FileUriList, DroppedTextNamesLocalFilesOnly)
{
    struct Case
    {
        const char* what;
        juce::String text;
        juce::StringArray paths;
        // Lines that yield no path; blank lines and # comments are skipped without being counted.
        int otherLines;
    };

    const Case cases[] = {
        { "uri-list with CR LF, comment and blank line", "# from a file manager\r\nfile:///a/K%20one.wav\r\n\r\nfile:///b.wav\r\n", { "/a/K one.wav", "/b.wav" }, 0 },
        { "localhost and the short form", "file://localhost/x/y.wav\nfile:/z.wav\nFILE:///up.wav", { "/x/y.wav", "/z.wav", "/up.wav" }, 0 },
        { "plain paths, as some programs give them", "/home/me/100% Kick #2.wav\n  /tmp/k.wav  ", { "/home/me/100% Kick #2.wav", "/tmp/k.wav" }, 0 },
        { "a fragment is not part of the path", "file:///k/a.wav#frag", { "/k/a.wav" }, 0 },
        { "another host, another scheme, words", "file://server/share/k.wav\nhttps://example.com/k.wav\nhello there", {}, 3 },
        { "broken escapes, NUL, not UTF-8", "file:///a%2\nfile:///a%zz.wav\nfile:///a%00b.wav\nfile:///a%FF.wav\nfile://", {}, 5 },
        { "relative", "k.wav\nfile:k.wav", {}, 2 },
        { "nothing", "", {}, 0 },
    };

    for (const auto& c : cases)
    {
        const auto result = filesFromDroppedText (c.text);
        EXPECT_EQ (result.paths, c.paths) << c.what;
        EXPECT_EQ (result.otherLines, c.otherLines) << c.what;
    }
}

// A dropped name whose bytes are not strict UTF-8 names no file we could hold.
TEST (FileUriList, DroppedNamesMustBeStrictUtf8)
{
    for (const auto& c : utf8cases::cases())
    {
        juce::String escaped;

        // The cast to uint8 stops a signed char from 0x80 up from sign-extending to eight hex
        // digits; the padding keeps bytes below 0x10 at two.
        for (const auto byte : c.bytes)
            escaped << "%" << juce::String::toHexString ((int) (juce::uint8) byte).paddedLeft ('0', 2);

        const auto result = filesFromDroppedText ("file:///kicks/" + escaped);
        EXPECT_EQ (result.paths, c.strict ? juce::StringArray { "/kicks/" + utf8cases::readable (c) } : juce::StringArray()) << c.what;
        EXPECT_EQ (result.otherLines, c.strict ? 0 : 1) << c.what;
    }
}
