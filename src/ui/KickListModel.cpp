/*
 * Filters the library down to the rows of one view and works out which kick a step or a paging key
 * leads to. Navigation rebuilds the rows, finds the starting row by file name and returns the
 * target's full path. Rows and favourite index are pointers into `entries` and the shared
 * favourites list, so a result of refreshVisible() holds until one of those changes.
 */
#include "ui/KickListModel.h"

#include <algorithm>

namespace qfx
{
namespace
{
// The text after the last path separator.
juce::String fileNamePart (const juce::String& path)
{
    // A path without a separator comes back whole, so a bare file name works as well.
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}
} // namespace

KickListModel::KickListModel (juce::StringArray& favouritesToUse)
    : favourites (favouritesToUse)
{
}

void KickListModel::setEntries (std::vector<KickEntry> newEntries)
{
    // Pointers in `visible` still refer to the old entries until the next refreshVisible().
    entries = std::move (newEntries);
}

bool KickListModel::setCurrentKick (const juce::String& path)
{
    const auto name = fileNamePart (path);

    // Just the file name counts: the same name in another folder is the same kick.
    if (name == currentFileName)
        return false;

    currentFileName = name;
    return true;
}

juce::String KickListModel::neighbourPath (const juce::String& path, int delta) const
{
    const auto& rows = refreshVisible();

    if (rows.empty())
        return {};

    const auto count = (int) rows.size();
    const auto row = rowOfPath (rows, path);

    if (row < 0)
        return rows[delta < 0 ? (size_t) count - 1 : 0]->path.getFullPathName();

    // Overshoot lands on the far end, not a remainder: with 5 rows, row 4 and delta 3 give 7, so
    // row 0.
    auto target = row + delta;

    if (target < 0)
        target = count - 1;
    else if (target >= count)
        target = 0;

    return rows[(size_t) target]->path.getFullPathName();
}

juce::String KickListModel::listKeyPath (const juce::String& path, const juce::KeyPress& key, int rowsPerPage) const
{
    const auto code = key.getKeyCode();

    if (code != juce::KeyPress::homeKey && code != juce::KeyPress::endKey
        && code != juce::KeyPress::pageUpKey && code != juce::KeyPress::pageDownKey)
        return {};

    const auto& rows = refreshVisible();

    if (rows.empty())
        return {};

    const auto last = (int) rows.size() - 1;
    const auto row = rowOfPath (rows, path);
    // Home keeps this 0.
    int target = 0;

    // With 20 rows and a page of 12, Page Down from row 10 gives min (22, 19) = 19 and Page Up
    // gives 0.
    if (code == juce::KeyPress::endKey)
        target = last;
    else if (code == juce::KeyPress::pageDownKey)
        target = row < 0 ? 0 : juce::jmin (row + rowsPerPage, last);
    else if (code == juce::KeyPress::pageUpKey)
        target = row < 0 ? last : juce::jmax (row - rowsPerPage, 0);

    return rows[(size_t) target]->path.getFullPathName();
}

int KickListModel::rowOfPath (const std::vector<const KickEntry*>& rows, const juce::String& path)
{
    const auto name = fileNamePart (path);
    const auto found = std::find_if (rows.begin(), rows.end(),
                                     [&name] (const KickEntry* entry) { return entry->fileName == name; });
    return found != rows.end() ? (int) std::distance (rows.begin(), found) : -1;
}

const std::vector<const KickEntry*>& KickListModel::refreshVisible() const
{
    favouriteIndex.clear();

    for (const auto& id : favourites)
        favouriteIndex.push_back (&id);

    // Must order ids exactly as the search in isIndexedFavourite does.
    std::sort (favouriteIndex.begin(), favouriteIndex.end(),
               [] (const juce::String* a, const juce::String* b) { return a->compare (*b) < 0; });

    visible.clear();

    for (const auto& entry : entries)
    {
        // Reads the index, so it has to be filled and sorted before this loop.
        const auto shown = view == BrowserView::allKicks
                           || (view == BrowserView::favourites && isIndexedFavourite (entry))
                           || (view == BrowserView::user && entry.isUser);
        if (shown)
            visible.push_back (&entry);
    }

    return visible;
}

bool KickListModel::isIndexedFavourite (const KickEntry& entry) const
{
    const auto found = std::lower_bound (favouriteIndex.begin(), favouriteIndex.end(), entry.fileName,
                                         [] (const juce::String* id, const juce::String& name) { return id->compare (name) < 0; });
    // The search yields the first id not below the name, which may be a different id or the end.
    return found != favouriteIndex.end() && **found == entry.fileName;
}

juce::String KickListModel::emptyViewText() const
{
    switch (view)
    {
        case BrowserView::favourites: return "Tap a star to keep your favourite kicks here.";
        case BrowserView::user: return "Drop your own kicks anywhere on DUVO, or use the button below.";
        case BrowserView::allKicks: break;
    }

    return "No kicks installed.";
}

} // namespace qfx
