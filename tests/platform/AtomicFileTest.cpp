/*
 * Exercises a writer that collects bytes in a hidden temporary file beside the target and then
 * publishes them, either over an existing file with replaceTarget() or under a free name with
 * createAs(). Where a test looks for leftovers, the writer lives in an inner scope, so that its
 * destructor has run before the folder is listed. Failures are compared as errno values on both
 * systems. The last test goes through replaceFileWhole() instead and compares what two different
 * readers get back.
 */
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include "support/Files.h"
#include "support/KickFixtures.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

using testfiles::namesIn;

namespace
{
// The mask 07777 drops the file type and keeps the permission, set-id and sticky bits: a plain
// file's 0100640 gives 0640. A failed stat gives -1, which no mode can equal.
[[maybe_unused]] int permissionsOf (const juce::File& file)
{
    // The word struct is needed here, because stat names a function as well.
    struct stat info
    {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}
} // namespace

TEST (AtomicFile, TheFinalNameHoldsNothingUntilTheWholeFileIsOnDisk)
{
    KickFixtures::TemporaryFolder temp;
    const auto target = temp.file ("out/Kick.wav");
    ASSERT_TRUE (target.replaceWithText ("old"));

    {
        AtomicFileWriter writer (target);
        ASSERT_EQ (writer.error(), 0);
        ASSERT_TRUE (writer.write ("new ", 4));
        ASSERT_TRUE (writer.write ("bytes", 5));

        // Meanwhile the target is untouched and the bytes sit in one short hidden file.
        EXPECT_EQ (target.loadFileAsString(), "old");
        const auto names = namesIn (target.getParentDirectory());
        ASSERT_EQ (names.size(), 2) << names.joinIntoString (" ");
        // Six characters for ".duvo-" and six more. The length does not depend on the target's
        // name, so a target that already fills the longest allowed name still gets a valid
        // temporary one.
        EXPECT_EQ (names[0].length(), 12) << names[0];
        EXPECT_TRUE (names[0].startsWith (".duvo-")) << names[0];

        // The writer outlives its own success here: its destructor still runs afterwards and must
        // leave the renamed file alone.
        ASSERT_TRUE (writer.replaceTarget());
    }

    EXPECT_EQ (target.loadFileAsString(), "new bytes");
    EXPECT_EQ (namesIn (target.getParentDirectory()), juce::StringArray { "Kick.wav" });

    // Given up before the rename: the target keeps its old bytes and nothing is left behind.
    {
        AtomicFileWriter writer (target);
        ASSERT_TRUE (writer.write ("half", 4));
    }

    EXPECT_EQ (target.loadFileAsString(), "new bytes");
    EXPECT_EQ (namesIn (target.getParentDirectory()), juce::StringArray { "Kick.wav" });
}

#if DUVO_LINUX_ONLY_TESTS // Windows has no permission bits
TEST (AtomicFile, PermissionsAreTheReplacedFilesOrTheOnesAskedFor)
{
    KickFixtures::TemporaryFolder temp;
    const auto target = temp.file ("prefs.xml");
    ASSERT_TRUE (target.replaceWithText ("old"));
    // 0640 is not what a new file gets under the common umask 022 (0644), so the check below can
    // tell a mode that was carried over from a default one.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);

    {
        AtomicFileWriter writer (target);
        ASSERT_TRUE (writer.write ("a", 1) && writer.replaceTarget());
    }
    EXPECT_EQ (permissionsOf (target), 0640);

    {
        AtomicFileWriter writer (target);
        // The file on disk has 0640 at this point, so 0604 can only come from this request, which
        // has to win over the replaced file's mode.
        writer.setPermissions (0604);
        ASSERT_TRUE (writer.write ("b", 1) && writer.replaceTarget());
    }
    EXPECT_EQ (permissionsOf (target), 0604);

    // A new file gets what any new file gets from this process.
    const auto mask = ::umask (022);
    const auto fresh = temp.file ("fresh.xml");
    {
        AtomicFileWriter writer (fresh);
        ASSERT_TRUE (writer.write ("c", 1) && writer.createAs (fresh));
    }
    ::umask (mask);
    // 0666 without the bits of mask 022 is 0644. The mask is set by hand because a process
    // inherits it, and a tighter one would give another mode.
    EXPECT_EQ (permissionsOf (fresh), 0644);
}
#endif

TEST (AtomicFile, CreateAsNeverReplacesAndLetsAnotherNameBeTried)
{
    KickFixtures::TemporaryFolder temp;
    const auto taken = temp.file ("Kick.wav");
    ASSERT_TRUE (taken.replaceWithText ("someone's kick"));
    const auto free = temp.file ("Kick2.wav");

    {
        AtomicFileWriter writer (taken);
        ASSERT_TRUE (writer.write ("mine", 4));
        // The refusal must leave the temporary file and its four bytes in place: the second
        // createAs() publishes them without another write().
        EXPECT_FALSE (writer.createAs (taken));
        EXPECT_EQ (writer.error(), EEXIST);
        EXPECT_TRUE (writer.createAs (free));
        // A success clears the EEXIST left by the attempt before it.
        EXPECT_EQ (writer.error(), 0);
    }

    EXPECT_EQ (taken.loadFileAsString(), "someone's kick");
    EXPECT_EQ (free.loadFileAsString(), "mine");
    EXPECT_EQ (namesIn (temp.folder), (juce::StringArray { "Kick.wav", "Kick2.wav" }));
}

TEST (AtomicFile, EveryNameTheDiskTakesWorksAndFailuresSayWhyAndLeaveNothing)
{
    // Windows tells fewer of these apart, and Wine reports a name too long as a missing path.
    constexpr bool linux = DUVO_LINUX_ONLY_TESTS;
    // No errno value is negative, so -1 can mark the cases where the exact error is not compared.
    constexpr int anyError = -1;

    struct Case
    {
        const char* what;
        // Also makes the obstacle a case needs, such as a folder under the target's name, so it
        // has to run before the folder is listed.
        std::function<juce::File (const juce::File& folder)> target;
        // Picks the last step: replaceTarget() when true, createAs() when false.
        bool replace;
        int error;
    };

    // 255 bytes is the longest name on common Linux file systems, so 255 and 256 stand on either
    // side of the limit.
    const Case cases[] = {
        { "a 255-byte name, replacing", [] (auto& f) { return f.getChildFile (KickFixtures::fileNameOfBytes (255)); }, true, 0 },
        { "a 255-byte name, new", [] (auto& f) { return f.getChildFile (KickFixtures::fileNameOfBytes (255)); }, false, 0 },
        { "a 256-byte name", [] (auto& f) { return f.getChildFile (KickFixtures::fileNameOfBytes (256)); }, true, linux ? ENAMETOOLONG : anyError },
        { "no such folder", [] (auto& f) { return f.getChildFile ("gone/Kick.wav"); }, true, ENOENT },
        { "a file where the folder should be",
          [] (auto& f) { f.getChildFile ("file").replaceWithText ("x"); return f.getChildFile ("file/Kick.wav"); }, true, linux ? ENOTDIR : ENOENT },
        { "a folder in the way", [] (auto& f) { f.getChildFile ("Kick.wav").createDirectory(); return f.getChildFile ("Kick.wav"); },
          true, linux ? EISDIR : EACCES },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KickFixtures::TemporaryFolder temp;
        const auto target = c.target (temp.folder);
        // Taken after the obstacle is made: a failed case must leave exactly this list, the
        // obstacle included.
        const auto before = namesIn (temp.folder);
        bool written = false;

        {
            AtomicFileWriter writer (target);
            // The result is ignored because a case may fail at any step. What counts is that the
            // error can still be read after the last one.
            writer.write ("RIFF", 4);
            written = c.replace ? writer.replaceTarget() : writer.createAs (target);
            if (c.error == anyError)
                EXPECT_NE (writer.error(), 0);
            else
                EXPECT_EQ (writer.error(), c.error) << std::strerror (writer.error());
        }

        EXPECT_EQ (written, c.error == 0);

        if (c.error == 0)
        {
            EXPECT_EQ (target.loadFileAsString(), "RIFF");
            EXPECT_EQ (namesIn (temp.folder), juce::StringArray { target.getFileName() });
        }
        else
        {
            EXPECT_EQ (namesIn (temp.folder), before);
        }
    }
}

TEST (AtomicFile, ASourceThatEndsEarlyWritesNothing)
{
    KickFixtures::TemporaryFolder temp;
    const auto target = temp.file ("Kick.wav");
    juce::MemoryInputStream source ("only ten b", 10, false);

    {
        AtomicFileWriter writer (target);
        // The source holds 10 bytes and 11 are asked for, so it runs dry one byte short.
        EXPECT_FALSE (writer.writeFrom (source, 11));
        EXPECT_EQ (writer.error(), EIO);
        // The failure sticks: ten good bytes were available, yet a writer that fell short refuses
        // to publish them.
        EXPECT_FALSE (writer.replaceTarget());
    }

    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (namesIn (temp.folder).isEmpty());

    // A new stream, since the first one has been read to its end. With the right length the same
    // text passes, so the refusal above came from the count alone.
    juce::MemoryInputStream whole ("only ten b", 10, false);
    AtomicFileWriter writer (target);
    EXPECT_TRUE (writer.writeFrom (whole, 10) && writer.replaceTarget());
    EXPECT_EQ (target.loadFileAsString(), "only ten b");
}

// Bytes go to the disk and come back as they are: no CR LF turned into LF or back, nothing cut at
// a 0x1A or a zero, as a C runtime's text mode would.
TEST (AtomicFile, EveryByteIsWrittenAndReadAsItIs)
{
    KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("every byte.bin");
    juce::MemoryBlock bytes;

    // Two rounds give 512 bytes and put the special values in the middle too: the zero at offset
    // 256 and the 0x1A at 26 and 282 have bytes after them that a cut would lose.
    for (int round = 0; round < 2; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append (&b, 1); // little-endian: the low byte
    // A CR LF pair, a lone LF, a lone CR, and 0x1A as the very last byte, where a text mode would
    // take it for the end of the file.
    bytes.append ("\r\n\n\r\x1a", 5);

    ASSERT_EQ (replaceFileWhole (file, bytes.getData(), bytes.getSize()), 0);

    juce::MemoryBlock onDisk, read;
    // Read with JUCE first: a change made in writing and undone again by readRegularFile() would
    // otherwise go unseen.
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, bytes);
    // The limit of 1 MiB is far above the 517 bytes written, so it plays no part here.
    ASSERT_EQ (readRegularFile (file, 1 << 20, read), RegularFileStatus::ok);
    EXPECT_EQ (read, bytes);
}
