#pragma once

#include "library/FavouritesDocument.h"
#include "platform/FavouritesLock.h"

#include <juce_core/juce_core.h>

/*  Favourite kicks, shared by every DUVO instance of the user through one small XML file.
    An id is a kick's file name with extension, compared exactly. Every read-modify-write of the
    file happens under a lock of the user's own (see FavouritesLock), so instances changing
    favourites at the same moment don't lose each other's changes. Message thread only.

    Each function takes the file to use; the default is `favouritesFile()`. Nothing throws, and
    nothing is lost without a word: a damaged file gives what can be read of it and is kept
    aside before it is ever written over; a write or a lock that fails leaves the list as it
    was, and the result carries a message for the user.
*/

/** Per-user application data, "Quillfen", "DUVO", "favorites.xml". */
juce::File favouritesFile();

/** The result of loading or toggling. */
struct FavouritesResult
{
    /** False when the file could not be read (load) or written (toggle): the list is as it was. */
    bool ok = true;

    /** After a toggle: whether the id is a favourite now (unchanged when `ok` is false). */
    bool isFavourite = false;

    /** For the status message: why nothing changed, or that a damaged file was kept aside.
        Empty when there is nothing to tell. */
    juce::String message;
};

/** Replaces `list` with the ids the file holds (as far as it can be read). When another process
    holds the favourites for longer than the wait, `list` is left as it was and `ok` is false. */
FavouritesResult loadFavourites (juce::StringArray& list, const juce::File& file = favouritesFile());

/** Adds `id` when the file does not hold it, otherwise removes every occurrence; writes the file
    and replaces `list` with the result. A file that was not read whole is first kept beside it
    (favorites.xml.bak, or a dated name when that exists) and the message says so. When the lock
    or the write fails, the file and `list` keep what they held and `ok` is false.
    An empty id changes nothing. */
FavouritesResult toggleFavouriteId (juce::StringArray& list, const juce::String& id,
                                    const juce::File& file = favouritesFile());

/** Makes `id` a favourite (`favourite` true) or not, as a click on a star that showed the other
    state asks: re-reads the file inside the lock and writes it only when it does not already say
    so, then replaces `list` with what the file holds. So a star another instance set or cleared
    since this one last looked ends as the user now wants it, and is never flipped the other way.
    `isFavourite` is then `favourite`. Failures are those of toggleFavouriteId, with the same
    messages: the file keeps what it held and `isFavourite` says what the star shows now. An
    empty id changes nothing. */
FavouritesResult setFavouriteId (juce::StringArray& list, const juce::String& id, bool favourite,
                                 const juce::File& file = favouritesFile());

/** What a stat of the favourites file shows: which file lies at the path, its size and times.
    Every write replaces the file, so any change gives another stamp; a stamp never taken equals
    no real one. */
struct FavouritesFileStamp
{
    bool taken = false;
    int error = 0; // why there is no file to describe (errno of the stat), else 0
    juce::int64 device = 0, inode = 0, size = 0, modifiedNs = 0, changedNs = 0;

    static FavouritesFileStamp of (const juce::File& file);

    bool operator== (const FavouritesFileStamp& other) const noexcept;
    bool operator!= (const FavouritesFileStamp& other) const noexcept { return ! operator== (other); }
};

/** Cheap to call often: re-reads the file into `list` (inside the lock) only when its stamp is
    not `seen`, and then remembers the stamp it read. Waits for nobody: while another process
    holds the favourites, `list` and `seen` stay and a later call tries again. True when `list`
    changed. */
bool followFavouritesFile (juce::StringArray& list, FavouritesFileStamp& seen, const juce::File& file = favouritesFile());

/** The ids in the file, read leniently: bytes that are not UTF-8 are taken as Latin-1, UTF-16 is
    understood, zero bytes are skipped, and a document cut short gives the entries before the
    cut. At most `maxFavouritesFileBytes` are read. Takes no lock. */
FavouritesFileContents readFavouritesFile (const juce::File& file = favouritesFile());

/** The result of a write. */
struct FavouritesWriteResult
{
    bool ok = false;
    juce::String error;      // why it failed, in words ("disk full", "permission denied", ...)
    juce::File keptOriginal; // where the old file was kept, when asked to keep it
};

/** Writes the ids through a temporary file in the same folder that then replaces the old one,
    creating the folder when needed. With `keepOriginal`, whatever is at the path is first kept
    under a free backup name; without a backup nothing is written. Takes no lock. */
FavouritesWriteResult writeFavouritesFile (const juce::StringArray& ids, const juce::File& file = favouritesFile(),
                                           bool keepOriginal = false);

/** Files larger than this are read only up to it (the entries in that part are kept). */
inline constexpr size_t maxFavouritesFileBytes = 1 << 20;
