#pragma once

#include "library/KickLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qfx
{

/** The three lists the browser can show. */
enum class BrowserView
{
    allKicks = 0,   // "ALL KICKS"
    favourites = 1, // "FAVORITES"
    user = 2        // "USER"
};

/** What the kick browser lists: the whole library in list order, the view it shows, the kick
    that is current, and which kicks are favourites (through the shared favourites list it is
    given). It knows nothing of rows on screen: where a step or a page takes the list is worked
    out here in kicks. Message thread only. */
class KickListModel
{
public:
    explicit KickListModel (juce::StringArray& favourites);

    /** Takes the whole library in list order. */
    void setEntries (std::vector<KickEntry> newEntries);

    /** Marks the kick with this path's file name as the current one; false when it already was. */
    bool setCurrentKick (const juce::String& path);

    BrowserView getView() const noexcept { return view; }
    void setView (BrowserView newView) noexcept { view = newView; }
    const juce::String& getCurrentFileName() const noexcept { return currentFileName; }

    /** The kick `delta` places away from `path` in the current view, wrapping at both ends; the
        view's last kick (delta < 0) or first kick when `path` is not in it; empty when the view
        is empty. */
    juce::String neighbourPath (const juce::String& path, int delta) const;

    /** Where Home, End, Page Up or Page Down take the list from the kick at `path`, a page being
        `rowsPerPage` kicks; see PresetBrowserPopup::listKeyPath. */
    juce::String listKeyPath (const juce::String& path, const juce::KeyPress& key, int rowsPerPage) const;

    /** Rebuilds `visible` for the current view and `favouriteIndex` from `favourites`, reusing
        their storage. */
    const std::vector<const KickEntry*>& refreshVisible() const;

    /** Whether the entry is a favourite, through the index the last refreshVisible built. */
    bool isIndexedFavourite (const KickEntry& entry) const;

    /** The text shown when the current view has no kicks. */
    juce::String emptyViewText() const;

    /** The row of the kick with this path's file name in `rows`, or -1. */
    static int rowOfPath (const std::vector<const KickEntry*>& rows, const juce::String& path);

    juce::StringArray& favourites;

private:
    std::vector<KickEntry> entries;
    BrowserView view = BrowserView::allKicks;
    juce::String currentFileName;

    // Scratch list of the current view, rebuilt for every paint and hit test so it can never
    // go stale; kept as a member only so its storage is reused.
    mutable std::vector<const KickEntry*> visible;

    // The favourite ids sorted, so filtering a large library against many favourites costs a
    // binary search per kick instead of a scan of the whole list. Rebuilt with `visible`.
    mutable std::vector<const juce::String*> favouriteIndex;

    JUCE_DECLARE_NON_COPYABLE (KickListModel)
};

} // namespace qfx
