#include "library/Favourites.h"

#include "persistence/BoundedXml.h"

namespace
{
// Entered without a time-out; when it cannot be had at all, the operation goes ahead without it.
class FavouritesLock
{
public:
    FavouritesLock() : entered (lock.enter (-1)) {}

    ~FavouritesLock()
    {
        if (entered)
            lock.exit();
    }

private:
    juce::InterProcessLock lock { "Quillfen_DUVO_Favorites" };
    const bool entered;

    JUCE_DECLARE_NON_COPYABLE (FavouritesLock)
};
} // namespace

juce::File favouritesFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillfen")
        .getChildFile ("DUVO")
        .getChildFile ("favorites.xml");
}

juce::StringArray readFavouritesFile (const juce::File& file)
{
    juce::StringArray ids;

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return ids;

    // The file is outside input: a damaged one must read as empty, never hang or crash.
    const auto root = parseBoundedXml (file);

    if (root == nullptr)
        return ids;

    // The root's name is not checked, and tags match in any letter case.
    for (const auto* child : root->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("Favorite"))
            continue;

        const auto id = child->getStringAttribute ("id");

        if (id.isNotEmpty() && ! ids.contains (id))
            ids.add (id);
    }

    return ids;
}

void writeFavouritesFile (const juce::StringArray& ids, const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return;

    juce::XmlElement root ("DUVO_FAVORITES");

    for (const auto& id : ids)
        root.createNewChildElement ("Favorite")->setAttribute ("id", id);

    if (! file.getParentDirectory().createDirectory().wasOk())
        return;

    root.writeTo (file);
}

void loadFavourites (juce::StringArray& list, const juce::File& file)
{
    const FavouritesLock lock;
    list = readFavouritesFile (file);
}

bool toggleFavouriteId (juce::StringArray& list, const juce::String& id, const juce::File& file)
{
    // An empty id names no kick; storing it would mark "no kick" as a favourite.
    if (id.isEmpty())
        return false;

    const FavouritesLock lock;

    // Re-read inside the lock: the file may hold changes made by other instances since our last look.
    auto current = readFavouritesFile (file);
    const auto isFavourite = ! current.contains (id);

    if (isFavourite)
        current.add (id);
    else
        current.removeString (id);

    writeFavouritesFile (current, file);
    list = current;
    return isFavourite;
}
