/*
 * Checks how favourite ids move between a list in memory and an XML file that several instances
 * share. Loads and toggles take an inter-process lock, and a change starts from what the file
 * holds at that moment, after which the caller's list is brought in line with it. The tests
 * compare the list, the stored ids and the returned message for sound, damaged, unwritable and
 * locked files. storedIds and rootName parse the file without the favourites reader, and separate
 * processes play the stuck, concurrent and foreign instances.
 */
#include "support/CliRunner.h"
#include "plugin/DuvoAudioProcessor.h"
#include "library/Favourites.h"
#include "support/FavouritesLockHolder.h"
#include "support/Files.h"
#include "support/KickFixtures.h"
#include "LinuxOnly.h"
#include "library/OtherUser.h"
#include "support/StrictUtf8Cases.h"
#include "plugin/DuvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#if DUVO_LINUX_ONLY_TESTS
 #include <csignal>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using testfiles::bytesOf;

namespace
{
// The ids of the "Favorite" children exactly as stored, duplicates and all.
juce::StringArray storedIds (const juce::File& file)
{
    // Each child counts whatever its tag, and one without an id adds an empty string. A file that
    // can't be parsed gives an empty list, the same as one with no entries.
    juce::StringArray ids;

    if (const auto root = juce::parseXML (file))
        for (const auto* child : root->getChildIterator())
            ids.add (child->getStringAttribute ("id"));

    return ids;
}

#if DUVO_LINUX_ONLY_TESTS
/** While it lives, a write that would make a file larger than `bytes` fails (EFBIG), even for
    root, and reading is unaffected. */
struct FileSizeLimit
{
    // Lowers just the soft limit, since a process without privileges could not raise a lowered
    // hard limit again. The limit holds for the whole process, so keep the object's scope as short
    // as the writes it is meant for.
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN); // the write then fails instead of killing us
        auto limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    // The limit goes back before the handler; the other way round, a write in between could still
    // raise SIGXFSZ with its default action, which ends the process.
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};
#endif

juce::String rootName (const juce::File& file)
{
    const auto root = juce::parseXML (file);
    return root != nullptr ? root->getTagName() : juce::String();
}
} // namespace

// The path is spelled out here so that moving the file, which would leave the users' stored
// favourites behind, can't pass unnoticed.
TEST (Favourites, LivesInTheUsersApplicationData)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Quillfen/DUVO/favorites.xml");
    EXPECT_EQ (favouritesFile(), expected);
}

TEST (Favourites, ReadsIdsOnceEachInFileOrder)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file
        juce::StringArray expected;
    };

    // Ids B, A, B, B read as B, A: the first place counts. The root's name is ignored and the tag
    // matches in either case, while ids that differ in case stay two entries. An entry whose start
    // tag is whole counts even when the rest of the file is missing.
    const Case cases[] = {
        { "no file", nullptr, {} },
        { "duplicates", R"(<DUVO_FAVORITES><Favorite id="B.wav"/><Favorite id="A.wav"/><Favorite id="B.wav"/><Favorite id="B.wav"/></DUVO_FAVORITES>)", { "B.wav", "A.wav" } },
        { "missing and empty ids", R"(<DUVO_FAVORITES><Favorite/><Favorite id=""/><Favorite id="A.wav"/></DUVO_FAVORITES>)", { "A.wav" } },
        { "another root, other children, tag case", R"(<SOMETHING><Other id="X.wav"/><favorite id="a.wav"/><Favorite id="A.wav"/></SOMETHING>)", { "a.wav", "A.wav" } },
        { "cut short after a whole start tag", R"(<DUVO_FAVORITES><Favorite id="A.wav">)", { "A.wav" } },
        { "empty file", "", {} },
    };

    const KickFixtures::TemporaryFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file (juce::String (c.name) + ".xml");

        if (c.content != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.content));
        }

        // Starts with an entry that is in none of the files, so a load that added to the list or
        // left it alone would show.
        juce::StringArray list { "stale.wav" };
        loadFavourites (list, file);
        EXPECT_EQ (list, c.expected);
    }

    juce::StringArray list { "stale.wav" };
    loadFavourites (list, temp.folder); // a folder reads as no favourites
    EXPECT_TRUE (list.isEmpty());

    // Damaged files that would send the parser into a stack overflow or an endless loop read
    // as no favourites.
    const juce::String damaged[] = {
        "<DUVO_FAVORITES>" + juce::String::repeatedString ("<a>", 200000),
        "<DUVO_FAVORITES>" + juce::String::repeatedString ("<a><!--</-->", 100000), // comments hiding the depth
        "<DUVO_FAVORITES><?x?>text</DUVO_FAVORITES>",
    };

    // The first text opens 200000 elements and closes none. The second hides a "</" in a comment
    // after each start tag, so counting end tags without skipping comments would take the depth
    // for zero. The third puts a processing instruction straight before text.
    for (const auto& text : damaged)
    {
        const auto file = temp.file ("damaged.xml");
        ASSERT_TRUE (file.replaceWithText (text));
        list = { "stale.wav" };
        loadFavourites (list, file);
        EXPECT_TRUE (list.isEmpty()) << text.substring (0, 40);
    }

    // A long but sound list reads whole.
    juce::StringArray many;
    // At about 34 bytes an entry this comes to some 170 kB, a long list that is still below the
    // size limit which the 40000 entries further down exceed.
    for (int i = 0; i < 5000; ++i)
        many.add ("Kick " + juce::String (i) + ".wav");

    const auto large = temp.file ("large.xml");
    writeFavouritesFile (many, large);
    loadFavourites (list, large);
    EXPECT_EQ (list, many);
}

TEST (Favourites, ToggleCreatesTheFileThenRemovesTheIdAgain)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("Quillfen/DUVO/favorites.xml"); // folders don't exist yet
    juce::StringArray list;

    EXPECT_TRUE (toggleFavouriteId (list, "Kick 01.wav", file).isFavourite);
    EXPECT_EQ (list, juce::StringArray { "Kick 01.wav" });
    EXPECT_EQ (rootName (file), "DUVO_FAVORITES");
    EXPECT_EQ (storedIds (file), juce::StringArray { "Kick 01.wav" });
    EXPECT_TRUE (file.loadFileAsString().startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)"));

    // Removing the last id keeps the file, with an empty root element in it.
    EXPECT_FALSE (toggleFavouriteId (list, "Kick 01.wav", file).isFavourite);
    EXPECT_TRUE (list.isEmpty());
    EXPECT_EQ (rootName (file), "DUVO_FAVORITES");
    EXPECT_TRUE (storedIds (file).isEmpty());

    EXPECT_FALSE (toggleFavouriteId (list, "", file).ok); // no kick, nothing stored
    EXPECT_TRUE (storedIds (file).isEmpty());
}

TEST (Favourites, WritesTheFrameworksDefaultTextByteForByte)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("favorites.xml");

    // An empty list, a plain id, and ids that need care in XML: markup characters, a Latin letter
    // and a character beyond 16 bits, a tab and line breaks, other punctuation, and a long name.
    const juce::StringArray lists[] = {
        {},
        { "Kick 01.wav" },
        { "B & C <\"x\">.wav", "Kick" + juce::String::charToString (0xe9) + juce::String::charToString (0x1f600) + ".wav",
          "tab\tnew\nreturn\r.wav", "'all' the \\ rest: .,;-()_+=?!$#@[]/|*%~{}.wav",
          juce::String::repeatedString ("A very long kick name ", 5) + ".wav" },
    };

    for (const auto& ids : lists)
    {
        juce::XmlElement root ("DUVO_FAVORITES");

        for (const auto& id : ids)
            root.createNewChildElement ("Favorite")->setAttribute ("id", id);

        // JUCE's own writer gives the reference text, so a difference in indentation, line ends or
        // escaping fails the comparison. Reading back afterwards shows that the escapes also undo
        // to the same ids.
        juce::MemoryOutputStream expected;
        root.writeTo (expected);

        ASSERT_TRUE (writeFavouritesFile (ids, file).ok);
        EXPECT_EQ (bytesOf (file), expected.getMemoryBlock()) << expected.toString();
        EXPECT_EQ (readFavouritesFile (file).ids, ids);
        EXPECT_TRUE (readFavouritesFile (file).whole);
    }
}

TEST (Favourites, ToggleRemovesEveryCopyAndMatchesLetterCaseExactly)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("favorites.xml");
    ASSERT_TRUE (file.replaceWithText (R"(<DUVO_FAVORITES><Favorite id="A.wav"/><Favorite id="B.wav"/><Favorite id="A.wav"/><Favorite id="A.wav"/></DUVO_FAVORITES>)"));
    juce::StringArray list;

    // a.wav is not A.wav, so it is added at the end; the three copies of A.wav come out as one in
    // the list.
    EXPECT_TRUE (toggleFavouriteId (list, "a.wav", file).isFavourite);
    EXPECT_EQ (list, (juce::StringArray { "A.wav", "B.wav", "a.wav" }));

    // All copies have to go from the file: were one left, the next read would light the star
    // again.
    EXPECT_FALSE (toggleFavouriteId (list, "A.wav", file).isFavourite);
    EXPECT_EQ (list, (juce::StringArray { "B.wav", "a.wav" }));
    EXPECT_EQ (storedIds (file), list);
}

TEST (Favourites, ToggleKeepsChangesMadeByAnotherInstance)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("favorites.xml");
    juce::StringArray instanceA, instanceB;
    loadFavourites (instanceA, file);
    loadFavourites (instanceB, file);

    EXPECT_TRUE (toggleFavouriteId (instanceA, "Kick A.wav", file).isFavourite);
    // instanceB loaded an empty list before Kick A was stored. Its toggle has to start from the
    // file, for writing its own list plus Kick B would drop Kick A.
    EXPECT_TRUE (toggleFavouriteId (instanceB, "Kick B.wav", file).isFavourite);

    const juce::StringArray both { "Kick A.wav", "Kick B.wav" };
    EXPECT_EQ (instanceB, both);
    EXPECT_EQ (storedIds (file), both);
}

// A star's click asks for the state the star did not show; another instance may have made it so
// already since this one last read the file.
TEST (Favourites, SettingAStarEndsAsAskedWhateverAnotherInstanceDidSince)
{
    struct Case
    {
        const char* what;
        juce::StringArray inFile, shown; // what the file holds; this instance's older copy
        bool favourite;                  // what the click asks for
        juce::StringArray after;         // the file and the list afterwards
        bool written;
    };

    // The second and fourth cases are where a toggle would go wrong: with A.wav already added by
    // another instance, a toggle would take it out again. There the file is left alone, but the
    // list still catches up, from empty to A.wav and from A.wav, B.wav to B.wav.
    const Case cases[] = {
        { "adding", { "B.wav" }, { "B.wav" }, true, { "B.wav", "A.wav" }, true },
        { "adding what another instance added", { "A.wav" }, {}, true, { "A.wav" }, false },
        { "removing every copy", { "A.wav", "B.wav", "A.wav" }, { "A.wav", "B.wav" }, false, { "B.wav" }, true },
        { "removing what another instance removed", { "B.wav" }, { "A.wav", "B.wav" }, false, { "B.wav" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const KickFixtures::TemporaryFolder temp;
        const auto file = temp.file ("favorites.xml");
        ASSERT_TRUE (writeFavouritesFile (c.inFile, file).ok);
        const auto before = FavouritesFileStamp::of (file);

        auto list = c.shown;
        const auto result = setFavouriteId (list, "A.wav", c.favourite, file);
        EXPECT_TRUE (result.ok);
        EXPECT_EQ (result.isFavourite, c.favourite);
        EXPECT_EQ (result.message, "");
        EXPECT_EQ (list, c.after);
        EXPECT_EQ (storedIds (file), c.after);
        EXPECT_EQ (FavouritesFileStamp::of (file) != before, c.written); // as it was: not even rewritten
    }

    // Failures are those of a toggle: nothing changes and the star shows what the file holds.
    const KickFixtures::TemporaryFolder temp;
    // A path below a plain file can't be created, whoever runs the test, so the save is sure to
    // fail.
    const auto blocker = temp.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    juce::StringArray list;
    const auto failed = setFavouriteId (list, "A.wav", true, blocker.getChildFile ("favorites.xml"));
    EXPECT_FALSE (failed.ok);
    EXPECT_FALSE (failed.isFavourite);
    EXPECT_EQ (failed.message, "Could not save favourites: not a folder; the star was not changed");
    EXPECT_FALSE (setFavouriteId (list, "", true, temp.file ("favorites.xml")).ok);
    EXPECT_FALSE (temp.file ("favorites.xml").exists());
}

TEST (Favourites, FollowingTheFileRereadsItOnlyOnceItChanged)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("favorites.xml");
    // seen starts without a file behind it and followFavouritesFile updates it as it reads, so the
    // same list and stamp have to be passed each time.
    juce::StringArray list { "stale.wav" }, other;
    FavouritesFileStamp seen;

    // The first look reads whatever is there, even nothing.
    EXPECT_TRUE (followFavouritesFile (list, seen, file));
    EXPECT_TRUE (list.isEmpty());

    // Changes the stamp must notice: another instance's write (a new file in its place), the file
    // rewritten in place at the same size, and the file gone.
    const auto rewriteInPlace = [&file] (const char* from, const char* to) {
        // FileOutputStream opens an existing file at its end, so setPosition (0) is needed to
        // write over the old text. It does not cut the file, which is why from and to must be
        // equally long, as A.wav and C.wav are.
        auto text = file.loadFileAsString().replace (from, to).toStdString();
        juce::FileOutputStream out (file);
        return out.openedOk() && out.setPosition (0) && out.write (text.data(), text.size());
    };

    ASSERT_TRUE (toggleFavouriteId (other, "A.wav", file).ok);
    EXPECT_TRUE (followFavouritesFile (list, seen, file));
    EXPECT_EQ (list, juce::StringArray { "A.wav" });

    ASSERT_TRUE (rewriteInPlace ("A.wav", "C.wav"));
    EXPECT_TRUE (followFavouritesFile (list, seen, file));
    EXPECT_EQ (list, juce::StringArray { "C.wav" });

    // Unchanged, it is not read at all: a list changed here stays as it is.
    list = { "mine.wav" };
    EXPECT_FALSE (followFavouritesFile (list, seen, file));
    EXPECT_EQ (list, juce::StringArray { "mine.wav" });

    ASSERT_TRUE (file.deleteFile());
    EXPECT_TRUE (followFavouritesFile (list, seen, file));
    EXPECT_TRUE (list.isEmpty());

    // While another process holds the favourites the look waits for nobody and reads nothing;
    // the next one after the hold reads the change.
    ASSERT_TRUE (toggleFavouriteId (other, "B.wav", file).ok);
    {
        const FavouritesLockHolder stuck (file);
        ASSERT_TRUE (stuck.held);
        // The refused look must leave the stamp as it was. Had it taken the new one, the look
        // after the hold would see no change and B.wav would stay missing.
        EXPECT_FALSE (followFavouritesFile (list, seen, file));
        EXPECT_TRUE (list.isEmpty());
    }
    // Waits for the lock, and lets it go at the end of the statement because the lock is a
    // temporary; kept in a variable it would still be held during the next look.
    ASSERT_EQ (FavouritesLock (file).getState(), FavouritesLock::State::held); // the killed holder has let go
    EXPECT_TRUE (followFavouritesFile (list, seen, file));
    EXPECT_EQ (list, juce::StringArray { "B.wav" });
}

namespace
{
// Takes raw bytes because a juce::String can't carry zero bytes or invalid UTF-8 to the file
// unchanged.
bool writeBytes (const juce::File& file, const std::string& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

/** The document as it would be stored, in UTF-16 with or without a byte-order mark. */
std::string utf16 (const juce::String& text, bool bigEndian, bool withMark)
{
    std::string out;
    // Adds one 16-bit unit as two bytes in the chosen order. The mark 0xfeff thus comes out as ff
    // fe in little-endian and fe ff in big-endian.
    const auto unit = [&out, bigEndian] (juce::uint16 u) {
        const auto hi = (char) (u >> 8), lo = (char) (u & 0xff);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };

    if (withMark)
        unit (0xfeff);

    for (auto c : text)
    {
        // Characters beyond 16 bits become a surrogate pair. For 0x1f600 the remainder is 0xf600:
        // its upper bits 0x3d give 0xd83d and its lower ten bits 0x200 give 0xde00.
        if (c >= 0x10000)
        {
            unit ((juce::uint16) (0xd800 + ((c - 0x10000) >> 10)));
            unit ((juce::uint16) (0xdc00 + ((c - 0x10000) & 0x3ff)));
        }
        else
        {
            unit ((juce::uint16) c);
        }
    }

    return out;
}

const juce::String latinE = juce::String::charToString ((juce::juce_wchar) 0xe9);

} // namespace

TEST (Favourites, ReadsWhatCanBeReadOfADamagedFile)
{
    const KickFixtures::TemporaryFolder temp;
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<DUVO_FAVORITES>\r\n";
    const std::string sound = head + "  <Favorite id=\"A.wav\"/>\r\n  <Favorite id=\"B &amp; C.wav\"/>\r\n</DUVO_FAVORITES>\r\n";
    const auto soundText = juce::String (sound);

    struct Case
    {
        const char* what;
        std::string bytes;
        juce::StringArray expected;
        const char* problem; // empty: read whole
    };

    // Reading gives back each entry that is complete, even from a file it reports as damaged. A
    // cut entry is dropped, while a lone e9 byte or the bytes c0 bc, which a lax decoder would
    // turn into "<", are kept as Latin-1 characters. A reference to character 0 stays as written.
    // UTF-16 yields all its ids and still counts as damaged, since the stored form is UTF-8. The
    // references case is sound: decimal 128512 is 0x1f600.
    const Case cases[] = {
        { "sound", sound, { "A.wav", "B & C.wav" }, "" },
        { "a Latin-1 byte in an id", head + "  <Favorite id=\"Kick\xe9.wav\"/>\r\n  <Favorite id=\"B.wav\"/>\r\n</DUVO_FAVORITES>\r\n", { "Kick" + latinE + ".wav", "B.wav" }, "was damaged" },
        { "cut inside the third entry", head + "  <Favorite id=\"A.wav\"/>\r\n  <Favorite id=\"B.wav\"/>\r\n  <Favorite id=\"C.w", { "A.wav", "B.wav" }, "was damaged" },
        { "cut inside a tag name", head + "  <Favorite id=\"A.wav\"/>\r\n  <Favo", { "A.wav" }, "was damaged" },
        { "zero bytes between entries", head + "  <Favorite id=\"A.wav\"/>" + std::string (3, '\0') + "\r\n  <Favorite id=\"B.wav\"/>\r\n</DUVO_FAVORITES>\r\n", { "A.wav", "B.wav" }, "was damaged" },
        { "UTF-16, little-endian with a mark", utf16 (soundText, false, true), { "A.wav", "B & C.wav" }, "was damaged" },
        { "UTF-16, big-endian without a mark", utf16 (soundText, true, false), { "A.wav", "B & C.wav" }, "was damaged" },
        { "a character reference naming no character", head + "  <Favorite id=\"a&#0;b.wav\"/>\r\n  <Favorite id=\"B.wav\"/>\r\n</DUVO_FAVORITES>", { "a&#0;b.wav", "B.wav" }, "was damaged" },
        { "an overlong sequence hiding a \"<\"", head + "  <Favorite id=\"A\xc0\xbc.wav\"/>\r\n</DUVO_FAVORITES>", { "A" + juce::String::charToString (0xc0) + juce::String::charToString (0xbc) + ".wav" }, "was damaged" },
        { "references the framework writes", head + "  <Favorite id=\"Kick&#233;&#128512;&#1;.wav\"/>\r\n</DUVO_FAVORITES>", { "Kick" + latinE + juce::String::charToString (0x1f600) + juce::String::charToString (1) + ".wav" }, "" },
        { "a second root", sound + "<DUVO_FAVORITES/>", { "A.wav", "B & C.wav" }, "was damaged" },
        { "a \"<\" inside a value", head + "  <Favorite id=\"A<B.wav\"/>\r\n</DUVO_FAVORITES>", { "A<B.wav" }, "was damaged" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.file ("favorites.xml");
        ASSERT_TRUE (writeBytes (file, c.bytes));

        const auto read = readFavouritesFile (file);
        EXPECT_EQ (read.ids, c.expected);
        EXPECT_EQ (read.whole, juce::String (c.problem).isEmpty());
        EXPECT_EQ (read.problem, c.problem);
    }

    // Over the size limit: the entries that lie inside it, in order.
    juce::StringArray many;
    // Entries take about 35 bytes, so 40000 make about 1.4 MB. The first 25000 take about 0.86 MB,
    // which is why more than that must be read from the first megabyte.
    for (int i = 0; i < 40000; ++i)
        many.add ("Kick " + juce::String (i) + ".wav");

    const auto large = temp.file ("large.xml");
    ASSERT_TRUE (writeFavouritesFile (many, large).ok);
    ASSERT_GT (large.getSize(), (juce::int64) maxFavouritesFileBytes);

    const auto read = readFavouritesFile (large);
    EXPECT_FALSE (read.whole);
    EXPECT_EQ (read.problem, "was too large");
    EXPECT_GT (read.ids.size(), 25000);
    EXPECT_LT (read.ids.size(), many.size());
    // Cuts the expectation to the number read, so the comparison shows an unbroken run from the
    // start without fixing the exact count.
    many.removeRange (read.ids.size(), many.size());
    EXPECT_EQ (read.ids, many);

    // A folder in the file's place is not read, and is kept like any other damaged file.
    const auto folder = temp.file ("folder.xml");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (readFavouritesFile (folder).whole);
    EXPECT_EQ (readFavouritesFile (folder).problem, "was not a regular file");
}

// An id that is not strict UTF-8 (an overlong form included) is read with its odd bytes as
// Latin-1, and the file counts as damaged, so it is kept before it is written over.
TEST (Favourites, ReadsOddBytesInAnIdAsLatin1)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<DUVO_FAVORITES>\r\n";

    // The bytes go straight to parseFavourites without a file. B.wav follows the odd id to show
    // that the damage does not swallow the next entry.
    for (const auto& c : utf8cases::cases())
    {
        const auto bytes = head + "  <Favorite id=\"" + c.bytes + "\"/>\r\n  <Favorite id=\"B.wav\"/>\r\n</DUVO_FAVORITES>\r\n";
        const auto read = parseFavourites (bytes.data(), bytes.size());
        EXPECT_EQ (read.ids, juce::StringArray (utf8cases::readable (c), "B.wav")) << c.what;
        EXPECT_EQ (read.whole, c.strict) << c.what;
    }
}

TEST (Favourites, ADamagedFileIsKeptBesideItBeforeItIsWrittenOver)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<DUVO_FAVORITES>\r\n";

    struct Case
    {
        const char* what;
        std::string bytes;
        juce::StringArray kept; // what the rewritten file keeps of it
    };

    // kept lists what can be read of each text. The last has no entries to save, yet its bytes
    // still have to end up in the backup.
    const Case cases[] = {
        { "a Latin-1 byte", head + "  <Favorite id=\"Kick\xe9.wav\"/>\r\n  <Favorite id=\"B.wav\"/>\r\n</DUVO_FAVORITES>\r\n", { "Kick" + latinE + ".wav", "B.wav" } },
        { "cut short", head + "  <Favorite id=\"A.wav\"/>\r\n  <Favorite id=\"B.wav\"/>\r\n  <Favo", { "A.wav", "B.wav" } },
        { "a zero byte", head + "  <Favorite id=\"A.wav\"/>" + std::string (1, '\0') + "</DUVO_FAVORITES>", { "A.wav" } },
        { "UTF-16", utf16 (juce::String (head + "  <Favorite id=\"A.wav\"/>\r\n</DUVO_FAVORITES>\r\n"), false, true), { "A.wav" } },
        { "not XML at all", "favourites: A.wav, B.wav", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const KickFixtures::TemporaryFolder temp;
        const auto file = temp.file ("favorites.xml");
        ASSERT_TRUE (writeBytes (file, c.bytes));

        juce::StringArray list;
        const auto first = toggleFavouriteId (list, "New.wav", file);
        EXPECT_TRUE (first.ok);
        EXPECT_TRUE (first.isFavourite);
        EXPECT_EQ (first.message, "The favourites file was damaged; the original is kept as favorites.xml.bak");

        const auto backup = temp.folder.getChildFile ("favorites.xml.bak");
        EXPECT_EQ (bytesOf (backup), juce::MemoryBlock (c.bytes.data(), c.bytes.size()));

        auto expected = c.kept;
        expected.add ("New.wav");
        EXPECT_EQ (list, expected);
        EXPECT_EQ (storedIds (file), expected);
        EXPECT_TRUE (readFavouritesFile (file).whole);

        // Told once: the rewritten file is sound, so the next toggle keeps nothing more.
        const auto second = toggleFavouriteId (list, "New.wav", file);
        EXPECT_TRUE (second.ok);
        EXPECT_EQ (second.message, "");
        // The two children are the file and its first backup, so neither the lock nor a working
        // copy is left in the folder.
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

        // Damaged again while a backup exists: the older backup stays, the new one takes a date.
        ASSERT_TRUE (writeBytes (file, c.bytes));
        const auto third = toggleFavouriteId (list, "Other.wav", file);
        EXPECT_TRUE (third.ok);
        EXPECT_TRUE (third.message.startsWith ("The favourites file was damaged; the original is kept as favorites.xml.20"))
            << third.message;
        EXPECT_TRUE (third.message.endsWith (".bak"));
        EXPECT_EQ (bytesOf (backup), juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
        // The message ends in the backup's file name, which has no spaces, so the text after the
        // last space finds it.
        const auto dated = temp.folder.getChildFile (third.message.fromLastOccurrenceOf (" ", false, false));
        EXPECT_EQ (bytesOf (dated), juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
    }

    // Too large: kept whole, the first megabyte's entries carry on.
    const KickFixtures::TemporaryFolder temp;
    juce::StringArray many;
    for (int i = 0; i < 40000; ++i)
        many.add ("Kick " + juce::String (i) + ".wav");

    const auto file = temp.file ("favorites.xml");
    ASSERT_TRUE (writeFavouritesFile (many, file).ok);
    const auto original = bytesOf (file);

    juce::StringArray list;
    // list is empty, but the file holds Kick 0, so the toggle removes it and Kick 1 moves to the
    // front. Just the entries inside the limit are written back; the rest live on in the backup.
    const auto toggled = toggleFavouriteId (list, "Kick 0.wav", file);
    EXPECT_TRUE (toggled.ok);
    EXPECT_FALSE (toggled.isFavourite);
    EXPECT_EQ (toggled.message, "The favourites file was too large; the original is kept as favorites.xml.bak");
    EXPECT_EQ (bytesOf (temp.folder.getChildFile ("favorites.xml.bak")), original);
    EXPECT_GT (list.size(), 25000);
    EXPECT_EQ (list[0], "Kick 1.wav");
}

#if DUVO_LINUX_ONLY_TESTS
TEST (Favourites, AFailedWriteLeavesTheFileAndTheStarAsTheyWere)
{
    const KickFixtures::TemporaryFolder temp;
    const juce::String oldContent = R"(<DUVO_FAVORITES><Favorite id="Kick A.wav"/></DUVO_FAVORITES>)";

    const auto file = temp.file ("favorites.xml");
    ASSERT_TRUE (file.replaceWithText (oldContent));

    {
        // No room for the new text, even for root.
        const FileSizeLimit tooSmall (16);

        // The XML declaration alone is longer than 16 bytes, so no list would fit. The failed call
        // still brings the list in line with the file, replacing the stale entry.
        juce::StringArray list { "stale.wav" };
        auto result = toggleFavouriteId (list, "Kick B.wav", file);
        EXPECT_FALSE (result.ok);
        EXPECT_FALSE (result.isFavourite);
        EXPECT_EQ (result.message, "Could not save favourites: file too large; the star was not changed");
        EXPECT_EQ (list, juce::StringArray { "Kick A.wav" }); // what the file holds
        EXPECT_EQ (file.loadFileAsString(), oldContent);
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no leftovers

        // Un-starring fails the same way: the star stays lit.
        result = toggleFavouriteId (list, "Kick A.wav", file);
        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.isFavourite);
    }

    // A name as long as the disk allows saves like any other.
    juce::StringArray list;
    // 251 letters and ".xml" make 255 bytes, the usual limit for a name. A working file named by
    // adding something to this name would not fit, so saving must not need one.
    const auto longName = temp.file (juce::String::repeatedString ("f", 251) + ".xml");
    EXPECT_TRUE (toggleFavouriteId (list, "Kick B.wav", longName).ok);
    EXPECT_EQ (storedIds (longName), juce::StringArray { "Kick B.wav" });

    // A folder that cannot be created: one of its parents is a file.
    const auto blocker = temp.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    const auto unreachable = blocker.getChildFile ("DUVO/favorites.xml");

    juce::StringArray other;
    const auto result = toggleFavouriteId (other, "Kick C.wav", unreachable);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, "Could not save favourites: not a folder; the star was not changed");
    EXPECT_TRUE (other.isEmpty());
    EXPECT_FALSE (unreachable.exists());
}
#endif

#if DUVO_LINUX_ONLY_TESTS
TEST (Favourites, PermissionsAreRespectedAndNothingIsLost)
{
    const KickFixtures::TemporaryFolder temp;
    ASSERT_EQ (::chmod (temp.folder.getFullPathName().toRawUTF8(), 0755), 0);
    const juce::String content = R"(<DUVO_FAVORITES><Favorite id="Kick A.wav"/></DUVO_FAVORITES>)";

    const auto toggleAsUser = [] (const juce::File& file, const juce::String& id) {
        // Root passes over permission checks, so the toggle runs in a process of another user. The
        // worker prints its result as one line, which trim frees from the line end.
        return cli::runProgram (otheruser::asUser ({ DUVO_FAVOURITES_WORKER, "toggle", file.getFullPathName(), id })).output.trim();
    };

    // A read-only folder: the write fails, the file and the star stay.
    const auto readOnly = temp.file ("read-only/favorites.xml");
    ASSERT_TRUE (readOnly.replaceWithText (content));
    otheruser::giveTreeToUser (readOnly.getParentDirectory());
    // Mode 0555 allows reading and entering, but no new, renamed or deleted files in the folder.
    // The file itself can still be read, so the answers below reflect what it holds: Kick B
    // unmarked, Kick A marked.
    ASSERT_EQ (::chmod (readOnly.getParentDirectory().getFullPathName().toRawUTF8(), 0555), 0);

    EXPECT_EQ (toggleAsUser (readOnly, "Kick B.wav"),
               "ok=0 favourite=0 message=Could not save favourites: permission denied; the star was not changed");
    EXPECT_EQ (toggleAsUser (readOnly, "Kick A.wav"),
               "ok=0 favourite=1 message=Could not save favourites: permission denied; the star was not changed");
    EXPECT_EQ (readOnly.loadFileAsString(), content);

    // A file its user cannot read: kept aside under its own name, never written over.
    const auto unreadable = temp.file ("unreadable/favorites.xml");
    ASSERT_TRUE (unreadable.replaceWithText (content));
    otheruser::giveTreeToUser (unreadable.getParentDirectory());
    // Mode 0 shuts out the owner too. Renaming needs rights in the folder and not on the file, so
    // it can still be set aside with its contents unread; the new file then starts from an empty
    // list.
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);

    EXPECT_EQ (toggleAsUser (unreadable, "Kick B.wav"),
               "ok=1 favourite=1 message=The favourites file could not be read (permission denied); the original is kept as favorites.xml.bak");
    EXPECT_EQ (unreadable.getSiblingFile ("favorites.xml.bak").loadFileAsString(), content);
    EXPECT_EQ (storedIds (unreadable), juce::StringArray { "Kick B.wav" });
}
#endif

TEST (Favourites, ALockHeldByAStuckProcessIsWaitedForOnlySoLong)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("favorites.xml");
    juce::StringArray list;
    ASSERT_TRUE (toggleFavouriteId (list, "Kick A.wav", file).ok);

    {
        const FavouritesLockHolder stuck (file);
        ASSERT_TRUE (stuck.held);

        // Each operation gives up after the wait, changes nothing and says why.
        juce::StringArray loaded { "stale.wav" };
        // The list stays stale here, unlike after a failed write: without the lock the file is not
        // read, so there is nothing to bring the list up to.
        const auto load = loadFavourites (loaded, file);
        EXPECT_FALSE (load.ok);
        EXPECT_EQ (load.message, "Favourites busy in another DUVO; they could not be read");
        EXPECT_EQ (loaded, juce::StringArray { "stale.wav" });

        const auto toggle = toggleFavouriteId (list, "Kick B.wav", file);
        EXPECT_FALSE (toggle.ok);
        EXPECT_FALSE (toggle.isFavourite);
        EXPECT_EQ (toggle.message, "Favourites busy in another DUVO; the star was not changed");
        EXPECT_EQ (list, juce::StringArray { "Kick A.wav" });
        EXPECT_EQ (storedIds (file), juce::StringArray { "Kick A.wav" });
    }

    // Released (the holder is gone): everything works again.
    EXPECT_TRUE (toggleFavouriteId (list, "Kick B.wav", file).ok);
    EXPECT_EQ (storedIds (file), (juce::StringArray { "Kick A.wav", "Kick B.wav" }));
}

TEST (Favourites, AnInstanceStartsWhileTheLockIsStuck)
{
    // The processor reads the favourites as it is made; a stuck holder must not keep it waiting.
    const auto file = favouritesFile();
    juce::StringArray list;
    // One id is stored first, because an empty list below shows a skipped read just when there was
    // something to read.
    ASSERT_TRUE (toggleFavouriteId (list, "Kick A.wav", file).ok);

    const FavouritesLockHolder stuck (file);
    ASSERT_TRUE (stuck.held);

    DuvoAudioProcessor processor;
    EXPECT_TRUE (processor.session().favourites().isEmpty()); // skipped, not waited for
    EXPECT_EQ (processor.session().favouritesNotice(), "Favourites busy in another DUVO; they could not be read");
    file.deleteFile();
}

#if DUVO_LINUX_ONLY_TESTS
TEST (Favourites, AnotherUsersLockIsNotOurs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";

    const KickFixtures::TemporaryFolder temp;
    ASSERT_EQ (::chmod (temp.folder.getFullPathName().toRawUTF8(), 0755), 0);
    const auto theirs = temp.file ("theirs/favorites.xml");
    otheruser::giveTreeToUser (theirs.getParentDirectory());

    const FavouritesLockHolder stuck (theirs, otheruser::asUser ({}));
    ASSERT_TRUE (stuck.held);

    const auto ours = temp.file ("ours/favorites.xml");
    juce::StringArray list;
    // A lock shared between users would make this call give up as busy, though the two files are
    // different.
    const auto result = toggleFavouriteId (list, "Kick A.wav", ours);
    EXPECT_TRUE (result.ok) << result.message;
    EXPECT_EQ (storedIds (ours), juce::StringArray { "Kick A.wav" });
}
#endif

// Several real processes toggle their own ids against one file at the same time; the
// inter-process lock must keep every change.
TEST (Favourites, ConcurrentProcessesLoseNothing)
{
    constexpr int numWorkers = 4;
    constexpr int idsPerWorker = 10;
    constexpr int rounds = 5; // even ids are toggled 5 times (end marked), odd ids 4 times (end unmarked)

    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("favorites.xml");
    juce::StringArray list;
    ASSERT_TRUE (toggleFavouriteId (list, "Shared.wav", file).isFavourite);

    std::vector<std::unique_ptr<juce::ChildProcess>> workers;

    // All are started before the first is waited for, so that their toggles can overlap. Flags of
    // 0 capture no output, which leaves no pipe for a worker to fill and stall on.
    for (int w = 0; w < numWorkers; ++w)
    {
        workers.push_back (std::make_unique<juce::ChildProcess>());
        const juce::StringArray command { DUVO_FAVOURITES_WORKER, file.getFullPathName(), "w" + juce::String (w),
                                          juce::String (idsPerWorker), juce::String (rounds) };
        ASSERT_TRUE (workers.back()->start (command, 0)) << command.joinIntoString (" ");
    }

    for (auto& worker : workers)
    {
        // The wait ends after two minutes, so a lock that is not released fails the test instead
        // of hanging it.
        ASSERT_TRUE (worker->waitForProcessToFinish (120000));
        EXPECT_EQ (worker->getExitCode(), 0u) << "a worker saw a toggle give the wrong answer";
    }

    juce::StringArray expected { "Shared.wav" };

    // Each worker leaves ids 0, 2, 4, 6 and 8, so 4 times 5 and Shared.wav make 21 entries.
    for (int w = 0; w < numWorkers; ++w)
        for (int i = 0; i < idsPerWorker; i += 2)
            expected.add ("w" + juce::String (w) + " Kick " + juce::String (i) + ".wav");

    auto stored = storedIds (file);
    EXPECT_EQ (stored.size(), expected.size()) << stored.joinIntoString (", ");
    // The workers take turns in no fixed order, so both lists are sorted. Sorting keeps
    // duplicates, so an id stored twice would still fail the comparison.
    stored.sort (false);
    expected.sort (false);
    EXPECT_EQ (stored, expected);
}
