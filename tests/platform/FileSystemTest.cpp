#include "platform/FileErrors.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Terminal.h"

#include "support/KickFixtures.h"
#include "LinuxOnly.h"
#if ! DUVO_LINUX_ONLY_TESTS
 #include "platform/windows/WideText.h"
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#if DUVO_LINUX_ONLY_TESTS
 #include <sched.h>
#else
 #include <windows.h>
#endif

TEST (PlatformFiles, TellsWhatEachKindOfPathLeadsTo)
{
    KickFixtures::TemporaryFolder folder;
    const auto file = folder.file ("kick.wav");
    ASSERT_TRUE (file.replaceWithText ("RIFF"));
#if DUVO_LINUX_ONLY_TESTS
    const auto fifo = folder.file ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto linkToFile = folder.file ("link");
    const auto dangling = folder.file ("dangling");
    ASSERT_TRUE (file.createSymbolicLink (linkToFile, true));
    ASSERT_TRUE (folder.file ("gone").createSymbolicLink (dangling, true));
#endif

    const struct
    {
        juce::File path;
        FileKind followed, notFollowed;
    } cases[] = {
        { file, FileKind::regular, FileKind::regular },
        { folder.folder, FileKind::folder, FileKind::folder },
#if DUVO_LINUX_ONLY_TESTS
        { fifo, FileKind::other, FileKind::other },
        { linkToFile, FileKind::regular, FileKind::link },
        { dangling, FileKind::missing, FileKind::link },
#else
        { folder.file ("NUL"), FileKind::other, FileKind::other }, // in any folder, the device
#endif
        { folder.file ("nothing"), FileKind::missing, FileKind::missing },
    };

    for (const auto& c : cases)
    {
        const auto name = c.path.getFileName();
        EXPECT_EQ (fileKind (c.path, true), c.followed) << name;
        EXPECT_EQ (fileKind (c.path, false), c.notFollowed) << name;
        EXPECT_EQ (existsAtAll (c.path), c.notFollowed != FileKind::missing) << name;
    }
}

TEST (PlatformFiles, RenamesWithoutReplacingOnlyToAFreeName)
{
    KickFixtures::TemporaryFolder folder;
    const auto taken = folder.file ("Kick.wav");
    ASSERT_TRUE (taken.replaceWithText ("the user's kick"));

#if DUVO_LINUX_ONLY_TESTS
    // A name that is not UTF-8 (a juce::File cannot hold it), given as its raw bytes.
    const auto rawSource = folder.folder.getFullPathName().toStdString() + "/Kick \xe9.wav";
    if (auto* f = std::fopen (rawSource.c_str(), "w"))
    {
        std::fputs ("another kick", f);
        std::fclose (f);
    }
#else
    // Windows' names are UTF-16, so a raw name is always UTF-8; one outside the ANSI code page.
    const auto rawSource = folder.folder.getFullPathName().toStdString() + "\\Kick \xe5\x8c\x97.wav";
    ASSERT_TRUE (juce::File (juce::String::fromUTF8 (rawSource.c_str())).replaceWithText ("another kick"));
#endif
    ASSERT_EQ (fileKind (rawSource, false), FileKind::regular);

    EXPECT_EQ (renameWithoutReplacing (rawSource, taken), EEXIST);
    EXPECT_EQ (taken.loadFileAsString(), "the user's kick");
    EXPECT_EQ (fileKind (rawSource, false), FileKind::regular);

    const auto free = folder.file ("Kick 2.wav");
    EXPECT_EQ (renameWithoutReplacing (rawSource, free), 0);
    EXPECT_EQ (free.loadFileAsString(), "another kick");
    EXPECT_EQ (fileKind (rawSource, false), FileKind::missing);
}

TEST (PlatformFiles, LinksASecondNameOnlyWhereNoneIsTaken)
{
    KickFixtures::TemporaryFolder folder;
    const auto favourites = folder.file ("favorites.xml");
    const auto backup = folder.file ("favorites.xml.bak");
    ASSERT_TRUE (favourites.replaceWithText ("new"));
    ASSERT_TRUE (backup.replaceWithText ("an older backup"));

    EXPECT_EQ (linkFile (favourites, backup), EEXIST); // the caller then tries the next name
    EXPECT_EQ (backup.loadFileAsString(), "an older backup");
    EXPECT_FALSE (isSameFile (favourites, backup));

    const auto next = folder.file ("favorites.xml.2.bak");
    EXPECT_EQ (linkFile (favourites, next), 0);
    EXPECT_TRUE (isSameFile (favourites, next));
    EXPECT_EQ (favourites.loadFileAsString(), "new"); // still in place until a new file replaces it
}

TEST (PlatformFiles, AFilesIdentityChangesWithItsPermissions)
{
    KickFixtures::TemporaryFolder folder;
    const auto file = folder.file ("favorites.xml");
    ASSERT_TRUE (file.replaceWithText ("<FAVORITES/>"));

    const auto missing = fileIdentity (folder.file ("nothing"));
    EXPECT_EQ (missing.error, ENOENT);

    const auto before = fileIdentity (file);
    ASSERT_EQ (before.error, 0);
    EXPECT_EQ (before.size, 12);
    EXPECT_NE (before.inode, fileIdentity (folder.folder).inode);

    // Past the file system's clock tick, so a change can show in the times at all.
    juce::Thread::sleep (20);
    ASSERT_TRUE (file.setReadOnly (true));
    const auto after = fileIdentity (file);

    EXPECT_EQ (after.inode, before.inode);
    EXPECT_EQ (after.modifiedNs, before.modifiedNs);
    EXPECT_GT (after.changedNs, before.changedNs);
}

TEST (PlatformProcess, CountsOnlyTheCoresTheProcessMayRunOn)
{
#if ! DUVO_LINUX_ONLY_TESTS
    DWORD_PTR allowed = 0, system = 0;
    ASSERT_TRUE (::GetProcessAffinityMask (::GetCurrentProcess(), &allowed, &system));
    const auto first = allowed & (~allowed + 1); // the lowest core allowed
    ASSERT_TRUE (::SetProcessAffinityMask (::GetCurrentProcess(), first));
    const auto cores = allowedCores();
    ::SetProcessAffinityMask (::GetCurrentProcess(), allowed);
    EXPECT_EQ (cores, 1);
#else
    cpu_set_t before;
    ASSERT_EQ (::sched_getaffinity (0, sizeof (before), &before), 0);
    EXPECT_EQ (allowedCores(), CPU_COUNT (&before));

    // As `taskset -c N` does: one core of those allowed.
    size_t first = 0;
    while (! CPU_ISSET (first, &before))
        ++first;

    cpu_set_t one;
    CPU_ZERO (&one);
    CPU_SET (first, &one);
    ASSERT_EQ (::sched_setaffinity (0, sizeof (one), &one), 0);
    const auto cores = allowedCores();
    ::sched_setaffinity (0, sizeof (before), &before);

    EXPECT_EQ (cores, 1);
#endif
}

TEST (PlatformTerminal, CatchesStandardErrorOnlyWhileTheCallRunsAndNeverBlocks)
{
    struct stat before
    {
    }, after {};
    ASSERT_EQ (::fstat (STDERR_FILENO, &before), 0);

    const auto printed = printedOnStandardErrorBy ([] {
        std::fputs ("Xlib: connection refused\n", stderr); // buffered by stdio: flushed before it goes back
    });
    EXPECT_EQ (printed, "Xlib: connection refused\n");

    // Far more than a pipe holds: the rest is lost, the call is not stalled.
    const auto flood = printedOnStandardErrorBy ([] {
        const std::string line (1000, 'x');
        for (int i = 0; i < 1000; ++i)
            [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line.data(), line.size());
    });
    EXPECT_GE (flood.size(), (size_t) 4096);
    EXPECT_LT (flood.size(), (size_t) 1000 * 1000);

    ASSERT_EQ (::fstat (STDERR_FILENO, &after), 0);
    EXPECT_EQ (after.st_dev, before.st_dev);
    EXPECT_EQ (after.st_ino, before.st_ino);
}

#if ! DUVO_LINUX_ONLY_TESTS
// Windows' codes reach the user as the same words as Linux's. A full disk is never taken for a
// name in use, which the loops that pick a free temporary name would try again and again.
TEST (PlatformFiles, WindowsErrorsReadAsTheWordsLinuxGives)
{
    const struct
    {
        unsigned long code;
        const char* words;
    } cases[] = {
        { ERROR_DISK_FULL, "disk full" },
        { ERROR_HANDLE_DISK_FULL, "disk full" },
        { ERROR_ACCESS_DENIED, "permission denied" },
        { ERROR_SHARING_VIOLATION, "permission denied" },
        { ERROR_WRITE_PROTECT, "read-only disk" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeFileError (errnoFromWindowsError (c.code)), juce::String (c.words)) << c.code;

    EXPECT_EQ (errnoFromWindowsError (ERROR_FILE_EXISTS), EEXIST);
    EXPECT_EQ (errnoFromWindowsError (ERROR_ALREADY_EXISTS), EEXIST);
}
#endif
