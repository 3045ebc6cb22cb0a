/*
 * Turns local paths into the text of a file drag and reads such a text back. Outwards, fileUriList
 * joins the lines that fileUriForPath encodes. Inwards, filesFromDroppedText hands each line that
 * is not a bare path to pathOfFileUri, which strips scheme and host and leaves the escapes to
 * percentDecode. An empty path signals a refusal, and the line is then counted in otherLines.
 */
#include "editor/FileUriList.h"

#include "platform/StrictUtf8.h"

namespace
{
bool isUnreserved (juce::uint8 c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
           || c == '-' || c == '.' || c == '_' || c == '~';
}

/** The bytes of a percent-encoded path; false for a broken escape, an encoded NUL (no file
    name holds one) or bytes that are not strict UTF-8 text. */
bool percentDecode (const juce::String& encoded, juce::String& decoded)
{
    const auto* in = encoded.toRawUTF8();
    // Raw bytes are gathered first because one character may span several escapes: %C3%A9 is a
    // single é, and neither byte is valid UTF-8 alone.
    juce::MemoryBlock bytes;

    for (size_t i = 0; in[i] != 0; ++i)
    {
        if (in[i] != '%')
        {
            bytes.append (in + i, 1);
            continue;
        }

        const auto high = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) in[i + 1]);
        // A '%' at the very end makes high negative on the terminator, so the byte beyond it is
        // not read.
        const auto low = high < 0 ? -1 : juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) in[i + 2]);

        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;

        const auto byte = (char) (high * 16 + low);
        bytes.append (&byte, 1);
        i += 2;
    }

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();

    if (size == 0)
    {
        decoded.clear();
        return true;
    }

    if (! isStrictUtf8 ({ data, (size_t) size }))
        return false;

    decoded = juce::String::fromUTF8 (data, size);
    return true;
}

/** The path of a local file URI, or an empty string. */
juce::String pathOfFileUri (const juce::String& uri)
{
    if (! uri.startsWithIgnoreCase ("file:"))
        return {};

    auto rest = uri.substring (5);

    if (rest.startsWith ("//"))
    {
        // In "//localhost/p" the slash is at 11 and the host is "localhost"; in "///p" it is at 2,
        // which leaves the host empty.
        const auto slash = rest.indexOfChar (2, '/');
        const auto host = slash < 0 ? rest.substring (2) : rest.substring (2, slash);

        // Only this machine's files can be copied: no host, or "localhost".
        if (slash < 0 || ! (host.isEmpty() || host.equalsIgnoreCase ("localhost")))
            return {};

        rest = rest.substring (slash);
    }

    if (! rest.startsWith ("/"))
        return {};

    juce::String path;
    // The fragment is cut before decoding, so a '#' written as %23 stays in the file name.
    return percentDecode (rest.upToFirstOccurrenceOf ("#", false, false), path) ? path : juce::String();
}
} // namespace

juce::String fileUriForPath (const juce::String& absolutePath)
{
    juce::String uri ("file://");
    uri.preallocateBytes (absolutePath.getNumBytesAsUTF8() * 3 + 8);

    const auto* utf8 = absolutePath.toRawUTF8();
    const char hex[] = "0123456789ABCDEF";

    for (size_t i = 0; utf8[i] != 0; ++i)
    {
        // Unsigned keeps the shift below within 0 to 15; as a signed char, a byte such as 0xC3
        // would be negative and index outside the table.
        const auto c = (juce::uint8) utf8[i];

        if (isUnreserved (c) || c == '/')
            uri << (char) c;
        else
            uri << '%' << hex[c >> 4] << hex[c & 15];
    }

    return uri;
}

juce::String fileUriList (const juce::StringArray& absolutePaths)
{
    juce::String list;

    for (const auto& path : absolutePaths)
        list << fileUriForPath (path) << "\r\n";

    return list;
}

DroppedText filesFromDroppedText (const juce::String& text)
{
    DroppedText result;

    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        // A bare path is taken literally: an escape or a '#' in it is part of the name.
        const auto path = line.startsWithChar ('/') ? line : pathOfFileUri (line);

        if (path.isNotEmpty())
            result.paths.add (path);
        else
            ++result.otherLines;
    }

    return result;
}
