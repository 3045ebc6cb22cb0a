#include "library/Favourites.h"

#include "library/FileErrors.h"
#include "persistence/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <unordered_set>
#include <vector>

juce::File favouritesFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillfen")
        .getChildFile ("DUVO")
        .getChildFile ("favorites.xml");
}

//==============================================================================
FavouritesLock::FavouritesLock (const juce::File& favourites, int maxWaitMs)
{
    const auto folder = favourites.getParentDirectory().getFullPathName();

    if (folder.isEmpty())
        return;

    fd = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, maxWaitMs);

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            state = State::held;
            return;
        }

        if (errno == EINTR)
            continue;

        if (errno != EWOULDBLOCK)
            break; // this file system keeps no locks: nobody else can hold one either

        if ((juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0)
        {
            state = State::busy;
            break;
        }

        juce::Thread::sleep (5);
    }

    ::close (fd);
    fd = -1;
}

FavouritesLock::~FavouritesLock()
{
    if (fd >= 0)
        ::close (fd); // closing the descriptor releases the lock
}

//==============================================================================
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

        // A well-formed multi-byte sequence (no overlong forms, no surrogates, nothing past
        // U+10FFFF); anything else is one Latin-1 character.
        size_t length = 0;
        juce::uint32 c = 0;
        juce::uint8 low = 0x80, high = 0xbf;

        if (b >= 0xc2 && b <= 0xdf) { length = 2; c = b & 0x1fu; }
        else if (b >= 0xe0 && b <= 0xef) { length = 3; c = b & 0x0fu; low = b == 0xe0 ? 0xa0 : 0x80; high = b == 0xed ? 0x9f : 0xbf; }
        else if (b >= 0xf0 && b <= 0xf4) { length = 4; c = b & 0x07u; low = b == 0xf0 ? 0x90 : 0x80; high = b == 0xf4 ? 0x8f : 0xbf; }

        bool valid = length > 0 && i + length <= n;

        for (size_t k = 1; valid && k < length; ++k)
        {
            const auto next = p[i + k];
            valid = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xbf);
            c = (c << 6) | (next & 0x3fu);
        }

        if (valid)
        {
            chars.push_back ((juce::juce_wchar) c);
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

//==============================================================================
bool existsAtAll (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

/** A free name beside `file` for keeping it: name.bak, then name.<date>.bak, then numbered. */
juce::File backupName (const juce::File& file, int attempt)
{
    const auto base = file.getFileName();

    if (attempt == 0)
        return file.getSiblingFile (base + ".bak");

    const auto date = juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S");
    return file.getSiblingFile (base + "." + date + (attempt == 1 ? juce::String() : "-" + juce::String (attempt)) + ".bak");
}

/** Keeps what is at `file` under a free backup name: a second link when the file system allows
    it (the original stays in place until the new file replaces it), else a rename. */
enum class Kept { none, linked, renamed };

Kept keepOriginal (const juce::File& file, juce::File& backup, int& error)
{
    const auto path = file.getFullPathName();

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        backup = backupName (file, attempt);
        const auto backupPath = backup.getFullPathName();

        if (::link (path.toRawUTF8(), backupPath.toRawUTF8()) == 0)
            return Kept::linked;

        if (errno == EEXIST)
            continue;

        // No second link here (a folder, a file system without links): move it aside instead,
        // never over another backup.
        if (existsAtAll (backup))
            continue;

        if (::rename (path.toRawUTF8(), backupPath.toRawUTF8()) == 0)
            return Kept::renamed;

        error = errno;
        return Kept::none;
    }

    error = EEXIST;
    return Kept::none;
}

/** The characters the framework writes into an attribute as they are; everything else becomes
    a reference. */
bool isPlainXmlChar (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c < 128 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr && c != 0);
}

/** The whole document, byte for byte as juce::XmlElement::writeTo writes it with the default
    format (declaration, CR LF, two-space indent; one short attribute never wraps), without
    building 25,000 elements first. */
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

int writeAll (int fd, const void* data, size_t size)
{
    auto* p = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::write (fd, p, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return errno;
        }

        p += written;
        size -= (size_t) written;
    }

    return 0;
}

juce::String busyMessage (bool toggling)
{
    return toggling ? "Favourites busy in another DUVO; the star was not changed"
                    : "Favourites busy in another DUVO; they were not reloaded";
}
} // namespace

//==============================================================================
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

FavouritesFileContents readFavouritesFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return {};

    auto status = RegularFileStatus::ok;
    int error = 0;
    auto stream = openRegularFile (file, &status, &error);

    if (stream == nullptr)
    {
        FavouritesFileContents contents;

        if (status == RegularFileStatus::missing && ! existsAtAll (file))
            return contents;

        contents.whole = false;
        contents.problem = status == RegularFileStatus::notRegularFile
                               ? juce::String ("was not a regular file")
                               : "could not be read (" + describeRegularFileStatus (status, error) + ")";
        return contents;
    }

    // Up to the limit, and one byte more to tell a file that is cut by it.
    juce::MemoryBlock data (maxFavouritesFileBytes + 1);
    size_t used = 0;

    while (used < data.getSize())
    {
        const auto got = stream->read (static_cast<char*> (data.getData()) + used, (int) (data.getSize() - used));

        if (got <= 0)
            break;

        used += (size_t) got;
    }

    const bool cut = used > maxFavouritesFileBytes;
    auto contents = parseFavourites (data.getData(), juce::jmin (used, maxFavouritesFileBytes), cut);

    if (stream->hadError())
    {
        contents.whole = false;
        contents.problem = "could not be read (" + describeFileError (EIO) + ")";
    }

    return contents;
}

FavouritesWriteResult writeFavouritesFile (const juce::StringArray& ids, const juce::File& file, bool keepOriginalFile)
{
    FavouritesWriteResult result;

    if (file.getFullPathName().isEmpty())
    {
        result.error = "no favourites file";
        return result;
    }

    if (const auto error = makeFolders (file.getParentDirectory()); error != 0)
    {
        result.error = describeFileError (error);
        return result;
    }

    const auto document = favouritesDocument (ids);

    // The new text goes into a file of its own first: the old one is replaced only by a whole new one.
    auto pattern = file.getSiblingFile ("." + file.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const auto fd = ::mkostemp (pattern.data(), O_CLOEXEC);

    if (fd < 0)
    {
        result.error = describeFileError (errno);
        return result;
    }

    const juce::File temporary (juce::String (juce::CharPointer_UTF8 (pattern.c_str())));
    ::fchmod (fd, 0644);
    auto error = writeAll (fd, document.getData(), document.getSize());

    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error != 0)
    {
        temporary.deleteFile();
        result.error = describeFileError (error);
        return result;
    }

    auto kept = Kept::none;

    if (keepOriginalFile && existsAtAll (file))
    {
        kept = keepOriginal (file, result.keptOriginal, error);

        if (kept == Kept::none)
        {
            temporary.deleteFile();
            result.keptOriginal = juce::File();
            result.error = "could not keep the old file (" + describeFileError (error) + ")";
            return result;
        }
    }

    if (::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        error = errno;
        temporary.deleteFile();

        // Put things back as they were.
        if (kept == Kept::linked)
            result.keptOriginal.deleteFile();
        else if (kept == Kept::renamed)
            ::rename (result.keptOriginal.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8());

        result.keptOriginal = juce::File();
        result.error = describeFileError (error);
        return result;
    }

    result.ok = true;
    return result;
}

FavouritesResult loadFavourites (juce::StringArray& list, const juce::File& file)
{
    const FavouritesLock lock (file);
    FavouritesResult result;

    if (lock.getState() == FavouritesLock::State::busy)
    {
        result.ok = false;
        result.message = busyMessage (false);
        return result;
    }

    list = readFavouritesFile (file).ids;
    return result;
}

FavouritesResult toggleFavouriteId (juce::StringArray& list, const juce::String& id, const juce::File& file)
{
    FavouritesResult result;

    // An empty id names no kick; storing it would mark "no kick" as a favourite.
    if (id.isEmpty())
    {
        result.ok = false;
        return result;
    }

    // The folder is made first: it is what the lock holds on to.
    makeFolders (file.getParentDirectory());
    const FavouritesLock lock (file);

    if (lock.getState() == FavouritesLock::State::busy)
    {
        result.ok = false;
        result.isFavourite = list.contains (id);
        result.message = busyMessage (true);
        return result;
    }

    // Re-read inside the lock: the file may hold changes made by other instances since our last look.
    const auto read = readFavouritesFile (file);
    auto current = read.ids;
    const auto isFavourite = ! current.contains (id);

    if (isFavourite)
        current.add (id);
    else
        current.removeString (id);

    const auto written = writeFavouritesFile (current, file, ! read.whole);

    if (! written.ok)
    {
        // The star shows what the file holds, which did not change.
        list = read.ids;
        result.ok = false;
        result.isFavourite = ! isFavourite;
        result.message = "Could not save favourites: " + written.error + "; the star was not changed";
        return result;
    }

    list = current;
    result.isFavourite = isFavourite;

    if (written.keptOriginal != juce::File())
        result.message = "The favourites file " + read.problem + "; the original is kept as "
                       + written.keptOriginal.getFileName();

    return result;
}
