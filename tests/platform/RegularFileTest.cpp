/*
 * Checks that reading by path yields content only from regular files and only up to a byte limit,
 * whatever the path leads to. make() puts one kind of thing at a path, and the table test sends it
 * through readRegularFile(), parseOutsideXml() and openRegularFile(), whose answers have to agree.
 * The other tests pin down the exact limit, the stream's seeking and, on Linux, that a FIFO is
 * turned away without being opened.
 */
#include "persistence/OutsideXml.h"
#include "platform/RegularFile.h"

#include "support/KickFixtures.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#if DUVO_LINUX_ONLY_TESTS
 #include <fcntl.h>
 #include <sys/inotify.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// A failing case is traced by number, counted from 0 in this order: 3 is fifo, 7 is hugeSparse.
enum class Kind
{
    regular,
    missing,
    folder,
    fifo,
    linkToFifo,
    zeroDevice,
    linkToRandomDevice,
    hugeSparse
};

// Returns the path to read, which is thing.xml in the given folder except for zeroDevice, where it
// is a device the system already provides.
juce::File make (const KickFixtures::TemporaryFolder& folder, Kind kind)
{
    const auto path = folder.file ("thing.xml");

    switch (kind)
    {
        // Well-formed XML, because this is the one kind that parseOutsideXml() is expected to
        // accept.
        case Kind::regular: path.replaceWithText ("<DUVO_UI uiScale=\"0.75\"/>"); break;
        case Kind::missing: break;
        case Kind::folder: path.createDirectory(); break;
#if DUVO_LINUX_ONLY_TESTS
        case Kind::fifo: ::mkfifo (path.getFullPathName().toRawUTF8(), 0600); break;
        case Kind::linkToFifo:
        {
            // The FIFO gets a name of its own and thing.xml becomes the link, so a reader has to
            // judge what the link leads to.
            const auto fifo = folder.file ("pipe").getFullPathName().toStdString();
            ::mkfifo (fifo.c_str(), 0600);
            ::symlink (fifo.c_str(), path.getFullPathName().toRawUTF8());
            break;
        }
        case Kind::zeroDevice: return juce::File ("/dev/zero");
        case Kind::linkToRandomDevice: ::symlink ("/dev/urandom", path.getFullPathName().toRawUTF8()); break;
        case Kind::hugeSparse:
            // Sparse: 8 GiB that take no disk, reported truthfully by stat.
            path.create();
            // truncate() does not create a file, hence create() before it. The cast comes before
            // the shift because 8 << 30 is 8589934592, more than a 32-bit int holds.
            if (::truncate (path.getFullPathName().toRawUTF8(), (off_t) 8 << 30) != 0)
                ADD_FAILURE() << "could not make a sparse file";
            break;
#else
        case Kind::zeroDevice: return folder.file ("NUL"); // in any folder, the device that reads as empty
        case Kind::fifo:
        case Kind::linkToFifo:
        case Kind::linkToRandomDevice:
        case Kind::hugeSparse: ADD_FAILURE() << "not made on this system"; break;
#endif
    }

    return path;
}
} // namespace

// Every case returns at once: a FIFO with no writer must not block, a device must not be read
// until memory runs out, and a huge file is refused at the limit.
TEST (RegularFile, ReadsOnlyRegularFilesAndNeverPastTheLimit)
{
    const struct
    {
        Kind kind;
        RegularFileStatus status;
        bool parses;
    } cases[] = {
        { Kind::regular, RegularFileStatus::ok, true },
        { Kind::missing, RegularFileStatus::missing, false },
        { Kind::folder, RegularFileStatus::notRegularFile, false },
        { Kind::zeroDevice, RegularFileStatus::notRegularFile, false },
#if DUVO_LINUX_ONLY_TESTS
        { Kind::fifo, RegularFileStatus::notRegularFile, false },
        { Kind::linkToFifo, RegularFileStatus::notRegularFile, false },
        { Kind::linkToRandomDevice, RegularFileStatus::notRegularFile, false },
        { Kind::hugeSparse, RegularFileStatus::tooLarge, false },
#endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind);
        // A new folder for each case, since they share the name thing.xml.
        KickFixtures::TemporaryFolder folder;
        const auto file = make (folder, c.kind);

        juce::MemoryBlock data;
        EXPECT_EQ (readRegularFile (file, maxXmlBytes, data), c.status);
        // Content comes with ok alone. After a refusal the block is empty, so a caller cannot take
        // part of a file for the whole.
        EXPECT_EQ (data.getSize() > 0, c.status == RegularFileStatus::ok);
        EXPECT_EQ (parseOutsideXml (file) != nullptr, c.parses);
        // Opening does not apply the limit: the 8 GiB file gives a stream, although reading it
        // whole is refused as too large.
        EXPECT_EQ (openRegularFile (file) != nullptr, c.status == RegularFileStatus::ok || c.status == RegularFileStatus::tooLarge);
    }
}

TEST (RegularFile, LimitCountsBytesReadAndAFileThatFitsIsWhole)
{
    KickFixtures::TemporaryFolder folder;
    const auto file = folder.file ("exact.bin");
    juce::MemoryBlock bytes (1000);
    // Keeps the low byte of i * 7: byte 37 is 259 - 256 = 3. As 7 is odd, 256 bytes in a row all
    // differ, so a lost or shifted piece shows.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    juce::MemoryBlock data;
    // The limit is inclusive: 1000 bytes pass at 1000 and are refused at 999.
    EXPECT_EQ (readRegularFile (file, 1000, data), RegularFileStatus::ok);
    EXPECT_EQ (data, bytes);
    EXPECT_EQ (readRegularFile (file, 999, data), RegularFileStatus::tooLarge);
    // The block still held the 1000 bytes of the first read, so the refusal has to empty it.
    EXPECT_EQ (data.getSize(), 0u);
    EXPECT_EQ (readRegularFile (folder.file ("empty"), 10, data), RegularFileStatus::missing);
    folder.file ("empty").create();
    // An empty file is ok with 0 bytes, the same size a missing one leaves. Callers must go by the
    // status, not by the size.
    EXPECT_EQ (readRegularFile (folder.file ("empty"), 10, data), RegularFileStatus::ok);
    EXPECT_EQ (data.getSize(), 0u);
}

TEST (RegularFile, StreamSeeksAndReadsLikeAFileStream)
{
    KickFixtures::TemporaryFolder folder;
    const auto file = folder.file ("text.txt");
    file.replaceWithText ("0123456789");

    auto stream = openRegularFile (file);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 10);
    char buffer[4] {};
    EXPECT_EQ (stream->read (buffer, 4), 4);
    EXPECT_EQ (juce::String (buffer, 4), "0123");
    EXPECT_TRUE (stream->setPosition (8));
    // Two of the ten bytes are left after position 8, so a request for 4 gives 2 and is no error.
    EXPECT_EQ (stream->read (buffer, 4), 2);
    EXPECT_EQ (juce::String (buffer, 2), "89");
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_EQ (describeRegularFileStatus (RegularFileStatus::notRegularFile), "not a regular file");
}

#if DUVO_LINUX_ONLY_TESTS
// A path that already shows something else is not even opened: opening a device can act on its
// own (a tape rewinds, a serial line hangs up). inotify sees every open of the watched node.
TEST (RegularFile, WhatIsNotARegularFileIsNotEvenOpened)
{
    KickFixtures::TemporaryFolder folder;
    const auto fifo = folder.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // IN_NONBLOCK lets the read in opens() return at once when no event is waiting, which is the
    // result hoped for at the end.
    const auto watcher = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watcher, 0);
    ASSERT_GE (::inotify_add_watch (watcher, fifo.getFullPathName().toRawUTF8(), IN_OPEN), 0);

    // Takes the waiting events out of the queue, so the next call counts from zero. A watch on a
    // single node reports no names, so each event has the bare size of the struct and the division
    // gives their number. With nothing waiting, read() returns -1 and the count is 0.
    const auto opens = [watcher] {
        alignas (inotify_event) char events[4096];
        const auto got = ::read (watcher, events, sizeof (events));
        return got > 0 ? (int) (got / (ssize_t) sizeof (inotify_event)) : 0;
    };

    // The watch works: an open of the FIFO is seen.
    const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK is what lets a FIFO without a writer open for reading; a plain open would wait
    // here.
    ASSERT_GE (fd, 0);
    ::close (fd);
    EXPECT_EQ (opens(), 1);

    // Starts as ok, so the value checked below must have been set by the call.
    auto status = RegularFileStatus::ok;
    EXPECT_EQ (openRegularFile (fifo, &status), nullptr);
    EXPECT_EQ (status, RegularFileStatus::notRegularFile);
    EXPECT_FALSE (isRegularFile (fifo));
    juce::MemoryBlock data;
    EXPECT_EQ (readRegularFile (fifo, 100, data), RegularFileStatus::notRegularFile);
    // Three calls have judged the FIFO since the last count, and none of them opened it.
    EXPECT_EQ (opens(), 0);

    ::close (watcher);
}
#endif
