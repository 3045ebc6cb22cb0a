#include "library/Favourites.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/FileSystem.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <optional>
#include <string>

juce::File favouritesFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillfen")
        .getChildFile ("DUVO")
        .getChildFile ("favorites.xml");
}

//==============================================================================
namespace
{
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
enum class Kept
{
    none,
    linked,
    renamed
};

Kept keepOriginal (const juce::File& file, juce::File& backup, int& error)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        backup = backupName (file, attempt);
        const auto linked = linkFile (file, backup);

        if (linked == 0)
            return Kept::linked;

        if (linked == EEXIST)
            continue;

        // No second link here (a folder, a file system without links): move it aside instead,
        // never over another backup.
        if (existsAtAll (backup))
            continue;

        error = renameFile (file, backup);
        return error == 0 ? Kept::renamed : Kept::none;
    }

    error = EEXIST;
    return Kept::none;
}

juce::String busyMessage (bool toggling)
{
    return toggling ? "Favourites busy in another DUVO; the star was not changed"
                    : "Favourites busy in another DUVO; they could not be read";
}
} // namespace

//==============================================================================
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
    AtomicFileWriter writer (file);
    writer.setPermissions (0644);
    writer.write (document.getData(), document.getSize());

    if (writer.error() != 0)
    {
        result.error = describeFileError (writer.error());
        return result;
    }

    int error = 0;
    auto kept = Kept::none;

    if (keepOriginalFile && existsAtAll (file))
    {
        kept = keepOriginal (file, result.keptOriginal, error);

        if (kept == Kept::none)
        {
            result.keptOriginal = juce::File();
            result.error = "could not keep the old file (" + describeFileError (error) + ")";
            return result;
        }
    }

    if (! writer.replaceTarget())
    {
        // Put things back as they were.
        if (kept == Kept::linked)
            result.keptOriginal.deleteFile();
        else if (kept == Kept::renamed)
            renameFile (result.keptOriginal, file);

        result.keptOriginal = juce::File();
        result.error = describeFileError (writer.error());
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

namespace
{
/** One read-modify-write under the lock: `wanted` says what the id is to be; without it, the
    opposite of what the file holds. */
FavouritesResult changeFavourite (juce::StringArray& list, const juce::String& id, std::optional<bool> wanted,
                                  const juce::File& file)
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
    const auto wasFavourite = read.ids.contains (id);
    const auto isFavourite = wanted.value_or (! wasFavourite);

    // Already as wanted: nothing to write, the star just shows it.
    if (isFavourite == wasFavourite)
    {
        list = read.ids;
        result.isFavourite = isFavourite;
        return result;
    }

    auto current = read.ids;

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
        result.isFavourite = wasFavourite;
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
} // namespace

FavouritesResult toggleFavouriteId (juce::StringArray& list, const juce::String& id, const juce::File& file)
{
    return changeFavourite (list, id, std::nullopt, file);
}

FavouritesResult setFavouriteId (juce::StringArray& list, const juce::String& id, bool favourite, const juce::File& file)
{
    return changeFavourite (list, id, favourite, file);
}

//==============================================================================
FavouritesFileStamp FavouritesFileStamp::of (const juce::File& file)
{
    FavouritesFileStamp stamp;
    stamp.taken = true;
    const auto identity = fileIdentity (file);
    stamp.error = identity.error;
    stamp.device = identity.device;
    stamp.inode = identity.inode;
    stamp.size = identity.size;
    stamp.modifiedNs = identity.modifiedNs;
    stamp.changedNs = identity.changedNs;
    return stamp;
}

bool FavouritesFileStamp::operator== (const FavouritesFileStamp& other) const noexcept
{
    return taken && other.taken && error == other.error && device == other.device && inode == other.inode
           && size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

bool followFavouritesFile (juce::StringArray& list, FavouritesFileStamp& seen, const juce::File& file)
{
    // Taken before the read: a change made after it gives another stamp, so it is read next time.
    const auto now = FavouritesFileStamp::of (file);

    if (now == seen)
        return false;

    const FavouritesLock lock (file, 0);

    if (lock.getState() == FavouritesLock::State::busy)
        return false;

    seen = now;
    auto ids = readFavouritesFile (file).ids;

    if (ids == list)
        return false;

    list = std::move (ids);
    return true;
}
