/*
 * Checks the favourites list against real XML files in temporary folders: reading, toggling,
 * failed writes and several processes at once. The toggle tests look at both the caller's list and
 * the ids parsed straight from the file, so a mistake in the library's reader cannot hide one in
 * its writer. They rely on a toggle starting from the ids in the file, not from the list passed
 * in, which is how separate instances keep each other's changes.
 */
#include "library/Favourites.h"
#include "library/KickFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The ids of the "Favorite" children exactly as stored, duplicates and all.
juce::StringArray storedIds (const juce::File& file)
{
    juce::StringArray ids;

    // A missing or malformed file gives an empty list, just like a root without children. Tags are
    // not checked, and a child without an id adds an empty string, so stray entries show up in
    // comparisons.
    if (const auto root = juce::parseXML (file))
        for (const auto* child : root->getChildIterator())
            ids.add (child->getStringAttribute ("id"));

    return ids;
}

// Empty when the file is missing or malformed, which tells such a file from a sound one that holds
// no favourites.
juce::String rootName (const juce::File& file)
{
    const auto root = juce::parseXML (file);
    return root != nullptr ? root->getTagName() : juce::String();
}
} // namespace

TEST (Favourites, LivesInTheUsersApplicationData)
{
    // Only the path is compared, so the result does not depend on which favourites the user has.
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

    // The first copy of an id decides its place, so B, A, B, B reads as B, A. The root's name is
    // not checked and the child's tag matches in either case, but ids differing only in case stay
    // separate.
    const Case cases[] = {
        { "no file", nullptr, {} },
        { "duplicates", R"(<DUVO_FAVORITES><Favorite id="B.wav"/><Favorite id="A.wav"/><Favorite id="B.wav"/><Favorite id="B.wav"/></DUVO_FAVORITES>)",
          { "B.wav", "A.wav" } },
        { "missing and empty ids", R"(<DUVO_FAVORITES><Favorite/><Favorite id=""/><Favorite id="A.wav"/></DUVO_FAVORITES>)", { "A.wav" } },
        { "another root, other children, tag case", R"(<SOMETHING><Other id="X.wav"/><favorite id="a.wav"/><Favorite id="A.wav"/></SOMETHING>)",
          { "a.wav", "A.wav" } },
        { "malformed", R"(<DUVO_FAVORITES><Favorite id="A.wav">)", {} },
        { "empty file", "", {} },
    };

    const KickFixtures::TemporaryFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file (juce::String (c.name) + ".xml");

        // For nullptr the file stays absent, as temp.file creates only the parent folders. The
        // empty string, in contrast, makes a file of zero bytes.
        if (c.content != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.content));
        }

        // The stale entry shows that loading replaces the list instead of adding to it, even when
        // nothing can be read.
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

    for (const auto& text : damaged)
    {
        const auto file = temp.file ("damaged.xml");
        ASSERT_TRUE (file.replaceWithText (text));
        // Filled again for each text, because the previous load left the list empty and the check
        // below would pass without any effect from this one.
        list = { "stale.wav" };
        loadFavourites (list, file);
        EXPECT_TRUE (list.isEmpty()) << text.substring (0, 40);
    }

    // A long but sound list reads whole.
    juce::StringArray many;
    // These 5000 entries are siblings, not nested, so whatever turns away the deeply nested texts
    // above must not react to size alone.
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

    // The answer is the new state of the id: true when it is now marked, false when it is not.
    EXPECT_TRUE (toggleFavouriteId (list, "Kick 01.wav", file));
    EXPECT_EQ (list, juce::StringArray { "Kick 01.wav" });
    EXPECT_EQ (rootName (file), "DUVO_FAVORITES");
    EXPECT_EQ (storedIds (file), juce::StringArray { "Kick 01.wav" });
    EXPECT_TRUE (file.loadFileAsString().startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)"));

    EXPECT_FALSE (toggleFavouriteId (list, "Kick 01.wav", file));
    EXPECT_TRUE (list.isEmpty());
    // Removing the last id leaves a file with an empty root. Checking the name matters, since
    // storedIds would also be empty for a deleted or broken file.
    EXPECT_EQ (rootName (file), "DUVO_FAVORITES");
    EXPECT_TRUE (storedIds (file).isEmpty());

    EXPECT_FALSE (toggleFavouriteId (list, "", file)); // no kick, nothing stored
    EXPECT_TRUE (storedIds (file).isEmpty());
}

TEST (Favourites, ToggleRemovesEveryCopyAndMatchesLetterCaseExactly)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("favorites.xml");
    ASSERT_TRUE (file.replaceWithText (R"(<DUVO_FAVORITES><Favorite id="A.wav"/><Favorite id="B.wav"/><Favorite id="A.wav"/><Favorite id="A.wav"/></DUVO_FAVORITES>)"));
    juce::StringArray list;

    // The list starts empty yet ends with the file's ids in front, so the toggle has read the file
    // first. "a.wav" is a new id beside "A.wav" and goes to the end.
    EXPECT_TRUE (toggleFavouriteId (list, "a.wav", file));
    EXPECT_EQ (list, (juce::StringArray { "A.wav", "B.wav", "a.wav" }));

    EXPECT_FALSE (toggleFavouriteId (list, "A.wav", file));
    EXPECT_EQ (list, (juce::StringArray { "B.wav", "a.wav" }));
    // storedIds keeps duplicates, so equality here also shows that no second copy of A.wav is left
    // in the file.
    EXPECT_EQ (storedIds (file), list);
}

TEST (Favourites, ToggleKeepsChangesMadeByAnotherInstance)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("favorites.xml");
    juce::StringArray instanceA, instanceB;
    loadFavourites (instanceA, file);
    loadFavourites (instanceB, file);

    EXPECT_TRUE (toggleFavouriteId (instanceA, "Kick A.wav", file));
    // By now instanceB's list is out of date: it was loaded before Kick A was stored. Writing it
    // back as it stands would drop Kick A.
    EXPECT_TRUE (toggleFavouriteId (instanceB, "Kick B.wav", file));

    const juce::StringArray both { "Kick A.wav", "Kick B.wav" };
    EXPECT_EQ (instanceB, both);
    EXPECT_EQ (storedIds (file), both);
}

TEST (Favourites, FailedWriteKeepsTheOldFileButTheListTakesTheNewIds)
{
    const KickFixtures::TemporaryFolder temp;

    // The temporary file is named after the target plus "_temp" and a number; with a name this
    // long it exceeds the file system's limit, so the write fails even for root.
    const auto file = temp.file (juce::String::repeatedString ("f", 245) + ".xml");
    const juce::String oldContent = R"(<DUVO_FAVORITES><Favorite id="Kick A.wav"/></DUVO_FAVORITES>)";

    {
        // Written through a plain stream because replaceWithText also goes through a temporary
        // file, which this name does not allow. The name itself has 249 characters and still fits.
        // The inner scope closes the stream before the toggle reads the file.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.writeText (oldContent, false, false, nullptr);
    }

    juce::StringArray list;
    // The answer is still true: it tells whether the id is marked in the list, not whether the
    // change reached the disk.
    EXPECT_TRUE (toggleFavouriteId (list, "Kick B.wav", file));
    EXPECT_EQ (list, (juce::StringArray { "Kick A.wav", "Kick B.wav" }));
    EXPECT_EQ (file.loadFileAsString(), oldContent);

    // A folder that cannot be created: one of its parents is a file.
    const auto blocker = temp.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    const auto unreachable = blocker.getChildFile ("DUVO/favorites.xml");

    juce::StringArray other;
    EXPECT_TRUE (toggleFavouriteId (other, "Kick C.wav", unreachable));
    EXPECT_EQ (other, juce::StringArray { "Kick C.wav" });
    EXPECT_FALSE (unreachable.exists());
}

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
    // Stored before the workers start and toggled by none of them, so it shows whether their
    // writes keep an entry they did not make.
    ASSERT_TRUE (toggleFavouriteId (list, "Shared.wav", file));

    std::vector<std::unique_ptr<juce::ChildProcess>> workers;

    for (int w = 0; w < numWorkers; ++w)
    {
        workers.push_back (std::make_unique<juce::ChildProcess>());
        const juce::StringArray command { DUVO_FAVOURITES_WORKER, file.getFullPathName(), "w" + juce::String (w),
                                          juce::String (idsPerWorker), juce::String (rounds) };
        // With flags 0 the workers' output is not captured, so no pipe has to be drained while
        // they run.
        ASSERT_TRUE (workers.back()->start (command, 0)) << command.joinIntoString (" ");
    }

    // Waiting begins only after the last worker has been started; waiting inside the loop above
    // would run them one after another and never test the lock.
    for (auto& worker : workers)
    {
        ASSERT_TRUE (worker->waitForProcessToFinish (120000));
        EXPECT_EQ (worker->getExitCode(), 0u) << "a worker saw a toggle give the wrong answer";
    }

    juce::StringArray expected { "Shared.wav" };

    // Even ids 0, 2, 4, 6 and 8 remain for each worker: 4 * 5 = 20, and 21 with the shared one.
    for (int w = 0; w < numWorkers; ++w)
        for (int i = 0; i < idsPerWorker; i += 2)
            expected.add ("w" + juce::String (w) + " Kick " + juce::String (i) + ".wav");

    auto stored = storedIds (file);
    EXPECT_EQ (stored.size(), expected.size()) << stored.joinIntoString (", ");
    // The order in the file depends on how the processes interleave, so both lists are sorted
    // before they are compared.
    stored.sort (false);
    expected.sort (false);
    EXPECT_EQ (stored, expected);
}
