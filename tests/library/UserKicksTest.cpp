/*
 * Checks how kick files are copied into the user's own folder, moved from there to the trash, and
 * given readable names when their bytes are not valid UTF-8. The fixture supplies a temporary
 * folder and writes small WAV and text files into it on demand. Several tests are tables run in
 * order against one user folder, so a case may rely on what earlier cases left and reordering them
 * changes the expected results. Missing permissions, full disks and read-only disks are set up for
 * a worker program, which runs as another user or inside a private mount namespace and whose
 * printed answer is compared. Those tests also look at what is left on disk, since a failed
 * operation must leave the kick in place and no stray files behind.
 */
#include "plugin/DuvoAudioProcessor.h"
#include "platform/FileNames.h"
#include "library/KickLibrary.h"
#include "platform/Trash.h"
#include "library/UserKicks.h"

#include "support/CliRunner.h"
#include "support/KickFixtures.h"
#include "library/OtherUser.h"
#include "support/StrictUtf8Cases.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#if DUVO_LINUX_ONLY_TESTS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <cstdio>

namespace
{
// Gives a test its own temporary folder, with paths for a user folder and a drag-out folder inside
// it. Neither path is created here, so a test that needs the user folder beforehand, as the raw
// name tests do, makes it itself.
struct UserKicksTest : ::testing::Test
{
    // Has to stay the first member: the initialisers of the two paths below read it, and members
    // are initialised in the order they are declared.
    KickFixtures::TemporaryFolder temp;
    juce::File userFolder = temp.folder.getChildFile ("home/User Kicks");
    juce::File dragOut = temp.folder.getChildFile ("Drag Exports");

    // Writes a 55 Hz sine as a real, readable WAV. The length matters where names clash, because a
    // different number of samples gives a file of another size; 0 samples gives a header with no
    // audio. A failed write is recorded without stopping the test, so the path comes back either
    // way.
    juce::File kick (const juce::String& relativePath, int numSamples = 2000)
    {
        const auto file = temp.file (relativePath);
        EXPECT_TRUE (KickFixtures::writeWav (file, KickFixtures::sine (1, numSamples, 44100.0, 55.0), 44100.0));
        return file;
    }

    // Writes a plain text file whatever the extension, so "fake.wav" passes a test of the name and
    // can only be refused by reading its contents. It also serves as a plain file standing where a
    // folder is wanted.
    juce::File text (const juce::String& relativePath, const juce::String& contents = "not audio")
    {
        const auto file = temp.file (relativePath);
        EXPECT_TRUE (file.replaceWithText (contents));
        return file;
    }

    // Keeps the order of the files, so a comparison with the result checks the order as well as
    // the names. Callers that do not care about order sort both sides first.
    juce::StringArray namesIn (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileName());
        return names;
    }
};
} // namespace

TEST_F (UserKicksTest, CopiesOnlyNewAudioFilesInInputOrder)
{
    // The inputs are functions, not lists, so that a case's files are written only when its turn
    // comes. The second case passes the path of the file the first one wrote, and the third needs
    // "kick.WAV" already in the user folder: its own has 3000 samples against 2000, so it is
    // another kick and becomes "kick2.WAV".
    struct Case
    {
        const char* what;
        std::function<juce::Array<juce::File>()> inputs;
        juce::StringArray expectedCopies;
    };

    // Each case runs against the folder as the cases before it left it.
    const Case cases[] = {
        { "upper-case extension accepted, name kept",
          [&] { return juce::Array<juce::File> { kick ("in/kick.WAV") }; },
          { "kick.WAV" } },
        { "the same file again is already there",
          [&] { return juce::Array<juce::File> { temp.folder.getChildFile ("in/kick.WAV") }; },
          {} },
        { "same name, another size gets a number",
          [&] { return juce::Array<juce::File> { kick ("other/kick.WAV", 3000) }; },
          { "kick2.WAV" } },
        { "three kicks and a text file",
          [&] { return juce::Array<juce::File> { kick ("b/A.wav"), text ("b/notes.txt"), kick ("b/B.wav"), kick ("b/C.wav") }; },
          { "A.wav", "B.wav", "C.wav" } },
        { "a .wav that is not audio",
          [&] { return juce::Array<juce::File> { text ("c/fake.wav") }; },
          {} },
        { "folders, missing files and empty paths",
          [&] { return juce::Array<juce::File> { temp.file ("d/sub.wav").getParentDirectory(), temp.folder.getChildFile ("gone.wav"), juce::File() }; },
          {} },
        { "a drag-out export dropped back",
          [&] { return juce::Array<juce::File> { kick ("Drag Exports/KICK (DUVO).wav") }; },
          {} },
        { "an empty WAV (header only)",
          [&] { return juce::Array<juce::File> { kick ("e/empty.wav", 0) }; },
          {} },
    };

    for (const auto& c : cases)
    {
        const auto copied = copyKicksToUserFolder (c.inputs(), userFolder, dragOut);
        EXPECT_EQ (namesIn (copied), c.expectedCopies) << c.what;

        // The names alone would also match if the sources were returned; this makes sure the
        // returned paths are the copies.
        for (const auto& f : copied)
            EXPECT_TRUE (f.isAChildOf (userFolder) && f.existsAsFile()) << c.what;
    }

    // Sources stay where they were.
    EXPECT_TRUE (temp.folder.getChildFile ("in/kick.WAV").existsAsFile());
    // Looks at one source from a single-file case and one from a mixed case, as a move instead of
    // a copy would pass the checks above.
    EXPECT_TRUE (temp.folder.getChildFile ("b/A.wav").existsAsFile());
}

// A plain file stands where the parent folder would have to be, so creating "User Kicks" below it
// fails even for root, which a folder without write permission would not guarantee.
TEST_F (UserKicksTest, NothingCopiedWhenTheFolderCannotBeMade)
{
    const auto blocker = text ("blocked");
    EXPECT_TRUE (copyKicksToUserFolder ({ kick ("x/k.wav") }, blocker.getChildFile ("User Kicks"), dragOut).isEmpty());
}

// The extension is looked for in the file name, not in the whole path: in "/a/b.wav/kick" the last
// dot belongs to a folder, so the kick has no extension. In "kick.wav.txt" only ".txt" counts.
// Case is ignored.
TEST_F (UserKicksTest, ExtensionTestUsesTheFileNamesLastDot)
{
    EXPECT_TRUE (hasKickExtension ("/a/b/Kick.FLAC"));
    EXPECT_TRUE (hasKickExtension ("/a/b/k.aiff"));
    EXPECT_FALSE (hasKickExtension ("/a/b.wav/kick"));
    EXPECT_FALSE (hasKickExtension ("/a/b/kick.wav.txt"));
    EXPECT_FALSE (hasKickExtension ("/a/b/kick"));
}

namespace
{
// Checks the header line, then splits each line at its first "=", so a value may itself contain
// that sign. If the file is missing there are no lines, and lines[0] is an empty string that fails
// the header check without a crash.
[[maybe_unused]] juce::StringPairArray readTrashInfo (const juce::File& info)
{
    juce::StringPairArray values;
    juce::StringArray lines;
    lines.addLines (info.loadFileAsString());
    EXPECT_EQ (lines[0], "[Trash Info]");

    for (const auto& line : lines)
        if (line.contains ("="))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    return values;
}
} // namespace

#if DUVO_LINUX_ONLY_TESTS
TEST_F (UserKicksTest, TrashKeepsWhatADesktopNeedsToRestore)
{
    // Starting without these folders makes the first move create the whole chain, which is also
    // what lets the mode check further down say something about folders made by the code and not
    // by the test.
    const auto trash = temp.folder.getChildFile ("data/Trash"); // neither it nor files/ nor info/ exist
    const auto first = kick ("home/User Kicks/My Kick #1.wav");
    const auto before = juce::Time::getCurrentTime();

    ASSERT_TRUE (trash::moveToTrash (first, trash).moved);
    EXPECT_FALSE (first.exists());

    const auto trashed = trash.getChildFile ("files/My Kick #1.wav");
    EXPECT_TRUE (trashed.existsAsFile());

    struct stat st
    {};
    ASSERT_EQ (::stat (trash.getChildFile ("files").getFullPathName().toRawUTF8(), &st), 0);
    // Only the owner may enter the folder, so other users of the machine cannot read what was
    // thrown away. The mask drops the file type bits that st_mode carries besides the permissions.
    EXPECT_EQ (st.st_mode & 0777, 0700u);

    const auto info = readTrashInfo (trash.getChildFile ("info/My Kick #1.wav.trashinfo"));
    // The record holds the original absolute path with reserved characters escaped. Only the space
    // and "#" are replaced here, so the temporary folder's own path must not contain other
    // characters that need escaping.
    EXPECT_EQ (info["Path"], first.getFullPathName().replace (" ", "%20").replace ("#", "%23"));

    // Local time, seconds resolution, as the trash format writes it.
    const auto date = info["DeletionDate"];
    // Four digits of year, five two-digit fields and five separators make 4 + 10 + 5 = 19
    // characters. It is an assertion because the fixed positions cut out below mean nothing in a
    // string of another length.
    ASSERT_EQ (date.length(), 19) << date;
    // juce::Time counts months from 0, hence the - 1, and the final true reads the fields as local
    // time. Without either, the difference below would be about a month or the size of the time
    // zone offset.
    const juce::Time parsed (date.substring (0, 4).getIntValue(), date.substring (5, 7).getIntValue() - 1,
                             date.substring (8, 10).getIntValue(), date.substring (11, 13).getIntValue(),
                             date.substring (14, 16).getIntValue(), date.substring (17, 19).getIntValue(), 0, true);
    // The stamp drops fractions of a second, so it can lie slightly before the time taken at the
    // start; the absolute difference allows for that and for a slow machine.
    EXPECT_LE (std::abs ((parsed - before).inSeconds()), 5.0);

    // A second kick of the same name gets a free name, and both stay restorable.
    const auto second = kick ("home/User Kicks/My Kick #1.wav", 3000);
    // The first kick has left the user folder, so a new one can take the very same path. In the
    // trash the name is taken, and the number goes before the extension: "My Kick #1.2.wav".
    ASSERT_TRUE (trash::moveToTrash (second, trash).moved);
    EXPECT_TRUE (trash.getChildFile ("files/My Kick #1.2.wav").existsAsFile());
    // The record is named after the numbered file in the trash, but its path is the original one
    // without a number. That pairing is what lets a desktop put either kick back under its real
    // name.
    EXPECT_EQ (readTrashInfo (trash.getChildFile ("info/My Kick #1.2.wav.trashinfo"))["Path"],
               info["Path"]);
    EXPECT_EQ (trash.getChildFile ("files/My Kick #1.wav").getSize(), trashed.getSize());
}
#endif

#if DUVO_LINUX_ONLY_TESTS
// Checks the refusals that are decided before anything is moved, each with its own reason, as the
// caller can pass that reason on to the user.
TEST_F (UserKicksTest, TrashRefusesWhatItCannotTake)
{
    const auto trash = temp.folder.getChildFile ("Trash");
    EXPECT_EQ (trash::moveToTrash (temp.folder.getChildFile ("missing.wav"), trash).reason, "no such file or directory");
    EXPECT_EQ (trash::moveToTrash (temp.file ("dir/x").getParentDirectory(), trash).reason, "not a regular file");

    // A file where the trash or one of its folders should be leaves the kick alone.
    const auto file = kick ("keep.wav");

    for (const auto* blocked : { "plain-file", "with-files/files", "with-info/info" })
    {
        const auto blocker = text (blocked);
        // Works out which folder is the trash in each case. "plain-file" is itself the trash; for
        // "with-files/files" the trash is "with-files", a real folder in which the plain file
        // takes the place of its files folder. The info case works the same way.
        const auto trashFolder = juce::String (blocked).contains ("/") ? blocker.getParentDirectory() : blocker;
        const auto result = trash::moveToTrash (file, trashFolder);
        EXPECT_FALSE (result.moved) << blocked;
        EXPECT_EQ (result.reason, "the trash is not a folder") << blocked;
        EXPECT_TRUE (file.existsAsFile()) << blocked;
    }

    // A disk's own trash made by someone else is not used: they could read what we remove.
    if (::geteuid() == 0)
    {
        // Runs for root only, since handing a folder to another user takes that privilege. The
        // name ends in 0 because that is root's user id, so the name is right and only the owner
        // is wrong.
        const auto top = temp.folder.getChildFile ("disk");
        const auto theirs = top.getChildFile (".Trash-0");
        ASSERT_TRUE (theirs.createDirectory());
        ASSERT_EQ (::chown (theirs.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        // The third argument names the top of the disk, which marks this as a disk's own trash and
        // not the home trash used in the calls above.
        const auto result = trash::moveToTrash (file, theirs, top);
        EXPECT_FALSE (result.moved);
        EXPECT_EQ (result.reason, "the trash belongs to someone else");
        EXPECT_TRUE (file.existsAsFile());
    }
}
#endif

#if DUVO_LINUX_ONLY_TESTS
// Escaping works on UTF-8 bytes, not characters: "é" is the two bytes C3 A9 and becomes "%C3%A9",
// and a literal "%" becomes "%25" so that it cannot be taken for an escape. Slashes, letters,
// digits and "-", "_", ".", "~" stay as they are.
TEST_F (UserKicksTest, PathsAreEscapedByteWise)
{
    EXPECT_EQ (trash::escapedPath ("/a b/Kick_1-x.~wav"), "/a%20b/Kick_1-x.~wav");
    EXPECT_EQ (trash::escapedPath (juce::String (juce::CharPointer_UTF8 ("/k\xc3\xa9%.wav"))), "/k%C3%A9%25.wav");
}
#endif

// A file outside the user folder must survive even though it exists and could be moved, because
// factory kicks are not the user's to remove. A path inside the folder that names no file is
// refused too.
TEST_F (UserKicksTest, RemovalOnlyTouchesFilesInsideTheUserFolder)
{
    const auto outside = kick ("elsewhere/factory.wav");
    EXPECT_FALSE (removeUserKickFile (outside, userFolder).moved);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_FALSE (removeUserKickFile (userFolder.getChildFile ("missing.wav"), userFolder).moved);
}

#if DUVO_LINUX_ONLY_TESTS
// Folders the remover may not write to, as a real unprivileged process sees them.
TEST_F (UserKicksTest, ATrashWithoutWritePermissionKeepsTheKick)
{
    ASSERT_EQ (::chmod (temp.folder.getFullPathName().toRawUTF8(), 0755), 0);

    struct Case
    {
        const char* what;
        // Receives the path of a trash that does not exist yet, and builds it with exactly one
        // obstacle in it.
        std::function<void (const juce::File& trash)> prepare;
    };

    const Case cases[] = {
        { "the trash folder is not writable",
          [] (const juce::File& trash) { trash.createDirectory(); ::chmod (trash.getFullPathName().toRawUTF8(), 0555); } },
        { "its info folder is not writable",
          [] (const juce::File& trash) {
              trash.getChildFile ("files").createDirectory();
              trash.getChildFile ("info").createDirectory();
              // The trash and its files folder go to the other user, while info stays with the
              // user running the test and has no write bits. That leaves writing the record as the
              // only step that can fail.
              otheruser::giveToUser (trash);
              otheruser::giveToUser (trash.getChildFile ("files"));
              ::chmod (trash.getChildFile ("info").getFullPathName().toRawUTF8(), 0555);
          } },
        // The record is written, then the move fails: the record goes again.
        { "its files folder is not writable",
          [] (const juce::File& trash) {
              trash.getChildFile ("files").createDirectory();
              trash.getChildFile ("info").createDirectory();
              // The reverse of the case above: info belongs to the other user, so the record can
              // be written, and the failure comes only when the kick is to enter the files folder.
              otheruser::giveToUser (trash);
              otheruser::giveToUser (trash.getChildFile ("info"));
              ::chmod (trash.getChildFile ("files").getFullPathName().toRawUTF8(), 0555);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const KickFixtures::TemporaryFolder home;
        ASSERT_EQ (::chmod (home.folder.getFullPathName().toRawUTF8(), 0755), 0);
        const auto folder = home.folder.getChildFile ("User Kicks");
        const auto file = home.file ("User Kicks/Kick.wav");
        ASSERT_TRUE (KickFixtures::writeWav (file, KickFixtures::sine (1, 2000, 44100.0, 55.0), 44100.0));
        // The worker owns both the kick and its folder, so it would be allowed to take the kick
        // away. Otherwise the refusal could come from the source side and the trash would not be
        // tested at all.
        otheruser::giveToUser (folder);
        otheruser::giveToUser (file);

        // The home trash is the folder "Trash" inside XDG_DATA_HOME. Only the parent is made here,
        // leaving the trash itself to the case, and the parent is what the worker gets in its
        // environment.
        const auto trash = home.folder.getChildFile ("data/Trash");
        trash.getParentDirectory().createDirectory();
        c.prepare (trash);

        // The move happens in a child process because permission bits do not hold root back, and
        // the tests themselves may run as root. The worker takes the kick and then the user folder
        // it must lie in.
        const auto run = cli::runProgram (otheruser::asUser ({ "env", "XDG_DATA_HOME=" + trash.getParentDirectory().getFullPathName(),
                                                               DUVO_TRASH_WORKER, file.getFullPathName(), folder.getFullPathName() }));
        EXPECT_EQ (run.output.trim(), "kept permission denied");
        EXPECT_TRUE (file.existsAsFile());
        // Searches the trash recursively for files only. The folders a case prepared may stay, but
        // a record without its kick would show up in a desktop's trash as something that cannot be
        // restored.
        EXPECT_EQ (trash.findChildFiles (juce::File::findFiles, true).size(), 0);
    }
}
#endif

#if DUVO_LINUX_ONLY_TESTS
// Full disks and the trashes of other disks: small file systems of their own, in a private mount
// namespace.
TEST_F (UserKicksTest, FullDisksKeepTheKickOrUseTheKicksOwnFileSystem)
{
    // Tries the namespace with a command that does nothing, so a system that forbids it skips the
    // test and does not fail in each case.
    if (cli::runProgram ({ "unshare", "-rm", "true" }).exitCode != 0)
        GTEST_SKIP() << "this system allows no private mount namespace (unshare -rm), so no small file system can be made";

    // Must be larger than the 4096 bytes the last case frees on the other disk, yet small beside a
    // 256 KiB disk. At two bytes a sample, 4000 samples take 8000 bytes, so the record fits there
    // and the kick does not.
    const auto source = kick ("source/Kick.wav", 4000);

    struct Case
    {
        const char* what;
        // Besides preparing the disks, these lines must set T, which becomes the worker's
        // XDG_DATA_HOME. With T=$B, for example, the home trash is $B/Trash, on another file
        // system than the kick.
        const char* setUp;    // shell lines run after both disks are mounted, with the kick in $A
        const char* expected; // the worker's answer
        // Shows leaves only, in byte order: an entry is left out when the next one starts with it
        // and a slash. So "Trash" and "Trash/files" vanish once "Trash/files/Kick.wav" follows,
        // while an empty folder is printed. A disk with nothing on it leaves just "B:".
        const char* listing;  // what is left on both disks
    };

    // $A holds the user's kicks, $B another disk; "fill" fills a disk to the brim.
    const Case cases[] = {
        { "the trash on the same full disk", "fill $A; T=$A/data",
          "kept disk full", "A: User Kicks/Kick.wav data/Trash/files data/Trash/info fill | B:" },
        { "the home trash on another full disk: the kick's own disk takes it", "fill $B; T=$B",
          "moved $A/.Trash-0", "A: .Trash-0/files/Kick.wav .Trash-0/info/Kick.wav.trashinfo User Kicks | B: fill" },
        { "another full disk, and the kick's own disk has no usable trash", "echo no > $A/.Trash-0; fill $B; T=$B",
          "kept disk full", "A: .Trash-0 User Kicks/Kick.wav | B: Trash/files Trash/info fill" },
        { "another disk with room, and the kick's own disk has no usable trash", "echo no > $A/.Trash-0; T=$B",
          "moved $B/Trash", "A: .Trash-0 User Kicks | B: Trash/files/Kick.wav Trash/info/Kick.wav.trashinfo" },
        { "the kick's own disk has a link of that name", "mkdir -m 777 $A/open; ln -s open $A/.Trash-0; T=$B",
          "moved $B/Trash", "A: .Trash-0 User Kicks open | B: Trash/files/Kick.wav Trash/info/Kick.wav.trashinfo" },
        { "the kick's own disk has a shared .Trash with the sticky bit", "mkdir -m 1777 $A/.Trash; T=$B",
          "moved $A/.Trash/0", "A: .Trash/0/files/Kick.wav .Trash/0/info/Kick.wav.trashinfo User Kicks | B:" },
        { "the kick's own disk has a shared .Trash without the sticky bit", "mkdir -m 777 $A/.Trash; T=$B",
          "moved $A/.Trash-0", "A: .Trash .Trash-0/files/Kick.wav .Trash-0/info/Kick.wav.trashinfo User Kicks | B:" },
        // Room on the other disk for the record, not for the kick: the copy fails after the
        // record is written, and the record goes again.
        { "another disk with room for the record only", "echo no > $A/.Trash-0; fill $B; truncate -s -4096 $B/fill; T=$B",
          "kept disk full", "A: .Trash-0 User Kicks/Kick.wav | B: Trash/files Trash/info fill" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // New mount points for each case, so neither a file nor a mount carries over from the one
        // before.
        const KickFixtures::TemporaryFolder mounts;
        const auto a = mounts.folder.getChildFile ("A"), b = mounts.folder.getChildFile ("B");
        ASSERT_TRUE (a.createDirectory() && b.createDirectory());

        // Prints the worker's answer, then the files left on both disks (leaves only), then the
        // records of the kick's own trash.
        const auto script = juce::String (R"sh(A="$1"; B="$2"
mount -t tmpfs -o size=256k tmpfs "$A" && mount -t tmpfs -o size=256k tmpfs "$B" || exit 99
fill() { head -c 1M /dev/zero > "$1/fill" 2>/dev/null; }
mkdir "$A/User Kicks" && cp "$3" "$A/User Kicks/Kick.wav" || exit 98
)sh") + c.setUp + R"sh(
XDG_DATA_HOME="$T" "$4" "$A/User Kicks/Kick.wav" "$A/User Kicks"
leaves() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | awk '{ if (p != "" && index($0, p "/") != 1) printf " %s", p; p = $0 } END { if (p != "") printf " %s", p }'); }
printf 'A:%s | B:%s\n' "$(leaves "$A")" "$(leaves "$B")"
cat "$A"/.Trash-0/info/*.trashinfo "$A"/.Trash/0/info/*.trashinfo 2>/dev/null
)sh";

        // The second "sh" fills $0, so the two mount points, the source kick and the worker arrive
        // as $1 to $4, and paths need no quoting inside the script. unshare -r maps the caller to
        // root, which allows mounting and is why the expected names contain user id 0. The mounts
        // disappear with the namespace, so nothing has to be unmounted.
        const auto run = cli::runProgram ({ "unshare", "-rm", "sh", "-c", script, "sh", a.getFullPathName(), b.getFullPathName(),
                                            source.getFullPathName(), DUVO_TRASH_WORKER },
                                          juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

        // 99 is the script's own code for a failed mount, which says nothing about the trash.
        // Other failures, such as 98 for a kick that could not be copied in, are not skipped and
        // show up as wrong lines below.
        if (run.exitCode == 99)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << run.output;

        juce::StringArray lines;
        lines.addLines (run.output);
        // The table is written with $A and $B because the mount points differ from run to run; the
        // worker prints real paths, so the names are filled in before comparing.
        EXPECT_EQ (lines[0], juce::String (c.expected).replace ("$A", a.getFullPathName()).replace ("$B", b.getFullPathName())) << run.output;
        EXPECT_EQ (lines[1], c.listing) << run.output;

        // The kick's own trash records the path from the top of its disk.
        if (juce::String (c.expected).contains ("$A/.Trash"))
        {
            // The records are printed after the two compared lines, so the whole output is
            // searched. A path from the top of the disk stays right when the disk is mounted
            // somewhere else.
            EXPECT_TRUE (run.output.contains ("Path=User%20Kicks/Kick.wav")) << run.output;
        }
    }
}
#endif

TEST_F (UserKicksTest, SaysWhyFilesWereSkipped)
{
    struct Case
    {
        const char* what;
        std::function<juce::Array<juce::File>()> inputs;
        // Counts dropped things that are not files and so never reach the copying function. They
        // join the skipped count in the message: one kick and two such items give "1 kick added, 2
        // files skipped".
        int otherItems;
        const char* message;
    };

    // Each case runs against the folder as the cases before it left it.
    const Case cases[] = {
        { "one kick", [&] { return juce::Array<juce::File> { kick ("in/k.wav") }; }, 0, "1 kick added" },
        { "two kicks and a text file", [&] { return juce::Array<juce::File> { kick ("in/a.wav"), text ("in/notes.txt"), kick ("in/b.wav") }; },
          0, "2 kicks added, 1 file skipped" },
        { "one kick, two other things", [&] { return juce::Array<juce::File> { kick ("in/c.wav") }; }, 2, "1 kick added, 2 files skipped" },
        { "a text file", [&] { return juce::Array<juce::File> { text ("t/notes.txt") }; }, 0, "Nothing added: not an audio file" },
        { "a folder and a .wav that is not audio", [&] { return juce::Array<juce::File> { temp.file ("f/x").getParentDirectory(), text ("f/fake.wav") }; },
          0, "Nothing added: not audio files" },
        { "dropped text that names no file", [] { return juce::Array<juce::File>(); }, 1, "Nothing added: not an audio file" },
        { "a missing file", [&] { return juce::Array<juce::File> { temp.folder.getChildFile ("gone.wav"), juce::File() }; }, 0, "Nothing added: file not found" },
        { "the same kick again", [&] { return juce::Array<juce::File> { temp.folder.getChildFile ("in/k.wav") }; }, 0, "Nothing added: already in your kicks" },
        { "a drag-out dropped back", [&] { return juce::Array<juce::File> { kick ("Drag Exports/K (DUVO).wav") }; }, 0, "Nothing added: DUVO's own drag-out" },
        { "several reasons", [&] { return juce::Array<juce::File> { temp.folder.getChildFile ("in/k.wav"), text ("m/n.txt") }; }, 0, "Nothing added: 2 files skipped" },
        { "nothing at all", [] { return juce::Array<juce::File>(); }, 0, "Nothing added" },
    };

    // When nothing was added, the message names the reason if the skipped items share one, and
    // falls back to a count if they do not. A missing file and an empty path both read "file not
    // found", whereas a kick already there together with a text file gives "2 files skipped".
    for (const auto& c : cases)
        EXPECT_EQ (kickAddMessage (addKicksToUserFolder (c.inputs(), userFolder, dragOut), c.otherItems), c.message) << c.what;

    // A user folder that cannot be made says why.
    const auto blocker = text ("blocked");
#if DUVO_LINUX_ONLY_TESTS
    // The link itself exists but its target does not, so the path can neither be used as a folder
    // nor created as one. The message names the link, since "not a folder" would not tell the user
    // what to repair.
    const auto danglingLink = temp.folder.getChildFile ("dangling/User Kicks");
    danglingLink.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink ("/nonexistent/User Kicks", danglingLink.getFullPathName().toRawUTF8()), 0);
#endif
    const std::pair<juce::File, const char*> unusable[] = {
        { blocker.getChildFile ("User Kicks"), "Nothing added: could not copy (not a folder)" },
        { text ("User Kicks as a file"), "Nothing added: could not copy (not a folder)" },
#if DUVO_LINUX_ONLY_TESTS
        { danglingLink, "Nothing added: could not copy (User Kicks is a link to a missing folder)" },
#endif
    };

    // The kick is good and new in each round, so the folder is the only thing that can stop the
    // copy.
    for (const auto& [folder, message] : unusable)
        EXPECT_EQ (kickAddMessage (addKicksToUserFolder ({ kick ("x/k.wav") }, folder, dragOut)), message);
}

#if DUVO_LINUX_ONLY_TESTS
TEST_F (UserKicksTest, ACopyThatFailsSaysWhyAndLeavesNothing)
{
    if (cli::runProgram ({ "unshare", "-rm", "true" }).exitCode != 0)
        GTEST_SKIP() << "this system allows no private mount namespace (unshare -rm), so no small file system can be made";

    const auto source = kick ("source/Kick.wav", 20000);
    // Each pair holds a shell line that spoils the disk after the user folder was made, then the
    // message and the names that may remain. "fill" is the test's own filler file.
    const std::pair<const char*, const char*> cases[] = {
        { "mount -o remount,ro \"$A\"", "Nothing added: could not copy (read-only disk) | User Kicks" },
        { "head -c 1M /dev/zero > \"$A/fill\" 2>/dev/null", "Nothing added: could not copy (disk full) | User Kicks fill" },
    };

    for (const auto& [setUp, expected] : cases)
    {
        SCOPED_TRACE (setUp);
        const KickFixtures::TemporaryFolder mount;
        // Prints what the window would say, then every name left on the disk, hidden ones too.
        const auto script = juce::String (R"sh(A="$1"
mount -t tmpfs -o size=256k tmpfs "$A" || exit 99
mkdir "$A/User Kicks" || exit 98
)sh") + setUp + R"sh(
message="$("$3" --add "$2" "$A/User Kicks")"
printf '%s |%s\n' "$message" "$(cd "$A" && find . -mindepth 1 | sed 's|^\./.*/||; s|^\./||' | LC_ALL=C sort | sed 's/^/ /' | tr -d '\n')"
)sh";

        // Here $1 is the mount point, $2 the source and $3 the worker, which with --add copies the
        // kick and prints the message the user would see.
        const auto run = cli::runProgram ({ "unshare", "-rm", "sh", "-c", script, "sh", mount.folder.getFullPathName(),
                                            source.getFullPathName(), DUVO_TRASH_WORKER },
                                          juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

        if (run.exitCode == 99)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << run.output;

        // The listing cuts paths down to their last name and includes hidden ones, so a
        // half-written or temporary file in the user folder would appear after "User Kicks" and
        // break the match.
        EXPECT_EQ (run.output.trim(), juce::String (expected));
    }
}
#endif

TEST_F (UserKicksTest, KicksWithNamesUpToTheLongestTheDiskTakesAreAdded)
{
    // 255 bytes is the longest file name common Linux file systems accept. At that length nothing
    // can be appended, not even for a temporary name during the copy, and the shorter lengths
    // leave room for only a few extra bytes.
    for (const int bytes : { 242, 250, 255 })
    {
        const auto name = KickFixtures::fileNameOfBytes (bytes);
        const auto source = kick ("long" + juce::String (bytes) + "/" + name);
        const auto report = addKicksToUserFolder ({ source }, userFolder, dragOut);
        EXPECT_EQ (kickAddMessage (report), juce::String ("1 kick added")) << bytes << " bytes: " << report.whyNotCopied;
        EXPECT_EQ (namesIn (report.added), juce::StringArray { name });
        EXPECT_EQ (report.added[0].getSize(), source.getSize());
        // Empties the user folder so the next length starts from nothing, including the step that
        // creates the folder.
        userFolder.deleteRecursively();
    }
}

#if DUVO_LINUX_ONLY_TESTS
TEST_F (UserKicksTest, SpecialFilesAndKicksTooLongAreNotAdded)
{
    const auto fifo = temp.file ("in/pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = temp.file ("in/zero.wav");
    ASSERT_EQ (::symlink ("/dev/zero", device.getFullPathName().toRawUTF8()), 0);
    const auto huge = temp.file ("in/huge.wav");
    // 44 header bytes plus two bytes for each of 44100 * 61 samples make 5,380,244 bytes, or 61
    // seconds: just over the limit of a minute, so the length alone is the reason to refuse it.
    ASSERT_TRUE (KickFixtures::writeHugeWav (huge, KickFixtures::sine (1, 4410, 44100.0, 55.0), 44100, 44 + 2 * 44100 * 61));

    // The good kick comes last on purpose. It can only arrive if the call got past the pipe, the
    // endless device and the long file without waiting on them or giving up.
    const auto copied = copyKicksToUserFolder ({ fifo, device, huge, kick ("in/good.wav") }, userFolder, dragOut);
    EXPECT_EQ (namesIn (copied), juce::StringArray { "good.wav" });
    EXPECT_EQ (namesIn (userFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*")),
               juce::StringArray { "good.wav" }); // no temporary file left either
    EXPECT_EQ (copied[0].getSize(), temp.folder.getChildFile ("in/good.wav").getSize());
}
#endif

#if DUVO_LINUX_ONLY_TESTS
TEST_F (UserKicksTest, AKickWhoseNameIsNotUtf8GetsAReadableNameAndWorksLikeAnyOther)
{
    ASSERT_TRUE (userFolder.createDirectory());
    // Kept as a std::string because the names below are not valid UTF-8 and must reach the disk
    // byte for byte; they are placed with std::rename and do not pass through juce::String.
    const auto folder = userFolder.getFullPathName().toStdString() + "/";

    // Latin-1, a byte that is never UTF-8, an overlong form that reads as a hidden NUL, and a
    // readable name already taken by another kick.
    const std::string rawNames[] = { "Kick \xe9.wav", "\xff\xfe"
                                                      "Bass.WAV",
                                     "Over \xe0\x80\x80.wav", "Kick \xc3\xa9\xe9.wav" };
    const auto taken = kick (juce::String::fromUTF8 ("taken/Kick \xc3\xa9.wav")); // "Kick é.wav", valid UTF-8
    ASSERT_EQ (std::rename (taken.getFullPathName().toRawUTF8(), (folder + "Kick \xc3\xa9.wav").c_str()), 0);

    for (const auto& raw : rawNames)
    {
        // Written anew in each round, since the rename takes the file away. The kick is made under
        // a plain name first and gets its raw name afterwards.
        const auto source = kick ("raw/source.wav");
        ASSERT_EQ (std::rename (source.getFullPathName().toRawUTF8(), (folder + raw).c_str()), 0);
    }

    const auto notAKick = folder + "notes \xe9.txt";
    ASSERT_TRUE (juce::File (userFolder.getChildFile ("n.txt")).replaceWithText ("x"));
    ASSERT_EQ (std::rename (userFolder.getChildFile ("n.txt").getFullPathName().toRawUTF8(), notAKick.c_str()), 0);

    // Before: only the UTF-8 name is listed, and nothing reads past a name.
    EXPECT_EQ (namesIn (scanKickFolder (userFolder)), juce::StringArray { juce::String::fromUTF8 ("Kick \xc3\xa9.wav") });

    // Four raw names are renamed. The kick whose name is already valid does not count, and neither
    // does the text file, although its name has an odd byte too.
    EXPECT_EQ (giveUserKicksReadableNames (userFolder), 4);

    // Valid sequences stay and any other byte becomes the character with that number: E9 turns
    // into "é", so "Kick \xe9.wav" would be "Kick é.wav", which is taken, and gets a 2. In the
    // name with C3 A9 E9 the first two bytes are already "é" and the third becomes another. The
    // literals are split before "2" and "Bass" because a hex escape would swallow those characters
    // as further digits.
    juce::StringArray expected { juce::String::fromUTF8 ("\xc3\xbf\xc3\xbe"
                                                         "Bass.WAV"),
                                 juce::String::fromUTF8 ("Kick \xc3\xa9.wav"),
                                 juce::String::fromUTF8 ("Kick \xc3\xa9"
                                                         "2.wav"),
                                 juce::String::fromUTF8 ("Kick \xc3\xa9\xc3\xa9.wav"),
                                 juce::String::fromUTF8 ("Over \xc3\xa0\xc2\x80\xc2\x80.wav") };
    auto listed = namesIn (scanKickFolder (userFolder));
    listed.sort (false);
    expected.sort (false);
    EXPECT_EQ (listed, expected);

    struct stat info
    {};
    EXPECT_EQ (::stat (notAKick.c_str(), &info), 0); // not a kick: left as it was

    // Played and removed like any kick.
    DuvoAudioProcessor processor;
    const auto renamed = userFolder.getChildFile (juce::String::fromUTF8 ("Kick \xc3\xa9"
                                                                          "2.wav"));
    EXPECT_TRUE (processor.session().loadSample (renamed));
    EXPECT_TRUE (removeUserKickFile (renamed, userFolder).moved);
    EXPECT_FALSE (renamed.exists());
    // A second run finds nothing to do, so the renaming can be repeated without names changing
    // again or gaining numbers.
    EXPECT_EQ (giveUserKicksReadableNames (userFolder), 0);
}
#endif

TEST (FileNames, StrictUtf8AndReadableForms)
{
    struct Case
    {
        const char* raw;
        bool strict;
        const char* readableUtf8;
    };
    // The refused rows look decodable but are not allowed: C0 AF works out to 2F, a slash in two
    // bytes; ED A0 80 to the surrogate D800; F4 90 80 80 to 110000, one past the last code point.
    // The lone E9 announces two more bytes that are not there, so a check must stop at the end of
    // the string.
    const Case cases[] = {
        { "Kick.wav", true, "Kick.wav" },
        { "Kick \xc3\xa9.wav", true, "Kick \xc3\xa9.wav" },                // é
        { "\xf0\x9f\xa5\x81.wav", true, "\xf0\x9f\xa5\x81.wav" },          // a drum, four bytes
        { "Kick \xe9.wav", false, "Kick \xc3\xa9.wav" },                   // Latin-1 é
        { "\xe9", false, "\xc3\xa9" },                                     // a lead byte at the very end
        { "\xc0\xaf", false, "\xc3\x80\xc2\xaf" },                         // overlong '/'
        { "\xed\xa0\x80", false, "\xc3\xad\xc2\xa0\xc2\x80" },             // a surrogate
        { "\xf4\x90\x80\x80", false, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80" }, // above U+10FFFF
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isStrictUtf8 (c.raw), c.strict) << c.raw;
        EXPECT_EQ (readableFileName (c.raw), juce::String::fromUTF8 (c.readableUtf8)) << c.raw;
    }

    // Overlong forms, surrogates and cut sequences are odd bytes like any other.
    for (const auto& c : utf8cases::cases())
        EXPECT_EQ (readableFileName (c.bytes), utf8cases::readable (c)) << c.what;
}

#if DUVO_LINUX_ONLY_TESTS
// Every name of the table as a kick in the user folder: the scan lists the strict ones as they
// are and never holds another in a juce::File; the others are renamed to their readable forms.
TEST_F (UserKicksTest, TheScanListsOnlyStrictNamesAndTheRestAreRenamedReadably)
{
    ASSERT_TRUE (userFolder.createDirectory());
    const auto folder = userFolder.getFullPathName().toStdString() + "/";
    juce::StringArray strictNames, allReadable;
    // Counts the names that are not strict UTF-8, which is the number of renames expected later.
    int others = 0;

    for (size_t i = 0; i < utf8cases::cases().size(); ++i)
    {
        const auto& c = utf8cases::cases()[i];

        if (c.bytes.find ('/') != std::string::npos)
            continue; // a path, not a name

        // The prefix is plain ASCII, so it does not change whether a name is strict. Without it,
        // two entries could share a readable form, the second would be given a number, and the
        // expected list would no longer match.
        const auto prefix = std::to_string (i) + " "; // no two readable forms alike
        const auto source = kick ("raw/source.wav");
        ASSERT_EQ (std::rename (source.getFullPathName().toRawUTF8(), (folder + prefix + c.bytes + ".wav").c_str()), 0) << c.what;

        if (c.strict)
            strictNames.add (juce::String (prefix) + utf8cases::readable (c) + ".wav");
        else
            ++others;

        // Strict names belong here as well, because their readable form is the name itself and the
        // renaming has to leave them alone.
        allReadable.add (juce::String (prefix) + utf8cases::readable (c) + ".wav");
    }

    // Sorts by the same case-sensitive rule as the two expected lists, so the comparisons depend
    // on which names are listed and not on the order of the scan.
    const auto sortedNames = [this] (const juce::File& f) {
        auto names = namesIn (scanKickFolder (f));
        names.sort (false);
        return names;
    };

    strictNames.sort (false);
    allReadable.sort (false);
    EXPECT_EQ (sortedNames (userFolder), strictNames);
    EXPECT_EQ (giveUserKicksReadableNames (userFolder), others);
    EXPECT_EQ (sortedNames (userFolder), allReadable);
}
#endif
