#pragma once

#include "library/KickLibrary.h"
#include "session/KeyCache.h"
#include "ui/Fonts.h"
#include "ui/KickListModel.h"
#include "ui/RemovalDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qfx
{

/** The kick browser: a card over the main screen with the library as a scrolling list of rows
    (name, measured pitch, favourite star), in three views.

    A click on a row chooses that kick and leaves the browser open; a double click also closes
    it. A click on a star makes the kick what the star did not show (an empty star adds it, a
    lit one removes it) through the shared favourites file. In the USER view a cross on the
    hovered row asks for confirmation before a kick is removed, and a button under the list adds
    kicks. Escape or a click outside the card closes the browser.

    The popup covers its parent's whole 400 x 710 logical area; the card itself has a fixed
    place. It is given the processor's favourites list and key cache, and reports what the user
    does through the on... callbacks. What it lists is its KickListModel; the removal question
    is its RemovalDialog; it is the list view itself: tabs, rows, scrolling, pointer and keys.
    Message thread only.
*/
class PresetBrowserPopup : public juce::Component
{
public:
    PresetBrowserPopup (juce::StringArray& favourites, KeyCache& keyCache);
    ~PresetBrowserPopup() override;

    //==============================================================================
    /** A row was clicked: load this kick. */
    std::function<void (const juce::File&)> onKickChosen;

    /** A star was toggled or the view changed. */
    std::function<void()> onFavouritesChanged;

    /** The "+  ADD KICKS" button was pressed. */
    std::function<void()> onAddKicks;

    /** The user confirmed removing this kick from the library. */
    std::function<void (const juce::File&)> onRemoveKick;

    /** Something the user should read in the status message: a star that could not be saved,
        favourites that could not be reloaded, a damaged favourites file kept aside. */
    std::function<void (const juce::String&)> onMessage;

    //==============================================================================
    /** Takes the whole library in list order. */
    void setEntries (std::vector<KickEntry> newEntries);

    /** Marks the kick with this path's file name as the current one. */
    void setCurrentKick (const juce::String& path);

    /** Reloads the favourites from disk and shows the browser over its parent, with focus. */
    void show();

    /** The favourites list was re-read from the file: the stars and the FAVORITES view follow. */
    void favouritesReloaded();

    /** Hides the browser, dropping any pending removal. */
    void dismiss();

    /** Switches to the USER view (used after kicks were added). */
    void showUserView();

    /** Scrolls the least amount that shows the current kick's whole row, if it is listed. */
    void scrollToCurrent();

    /** The kick `delta` places away from `path` in the current view, wrapping at both ends; the
        view's last kick (delta < 0) or first kick when `path` is not in it; empty when the view
        is empty. Used by the chooser arrows and the Up and Down keys. */
    juce::String neighbourPath (const juce::String& path, int delta) const;

    /** Where Home, End, Page Up or Page Down take the list from the kick at `path` in the
        current view: to the first or last kick, or a page (the rows the list shows) up or down,
        stopping at the ends. From a kick not in the view, Home and Page Down give the first kick,
        End and Page Up the last. Empty for other keys and for an empty view. */
    juce::String listKeyPath (const juce::String& path, const juce::KeyPress& key) const;

    /** How many whole rows the list shows in the current view. */
    int rowsPerPage() const noexcept;

    /** The entries of the current view, in list order (pointers into the whole list). */
    std::vector<const KickEntry*> visibleEntries() const;

    /** True while the removal confirmation box is showing. */
    bool isConfirmingRemoval() const noexcept { return removal.isAsking(); }

    /** Recolours the add button for the theme its look-and-feel carries; called after a theme change. */
    void applyColours();

    //==============================================================================
    BrowserView getView() const noexcept { return model.getView(); }
    int getScrollOffset() const noexcept { return scrollOffset; }
    const juce::String& getCurrentFileName() const noexcept { return model.getCurrentFileName(); }
    const juce::String& getPendingRemovalPath() const noexcept { return removal.getPendingRemovalPath(); }

    /** The text shown when the current view has no kicks. */
    juce::String emptyViewText() const;

    juce::Rectangle<int> getCardArea() const noexcept { return cardArea; }
    juce::Rectangle<int> getTabArea() const noexcept { return tabArea; }
    juce::Rectangle<int> getListArea() const noexcept { return listArea; }
    juce::Rectangle<int> getAddArea() const noexcept { return addArea; }

    /** Where row `index` of the current view lies and its parts, at the present scroll. */
    juce::Rectangle<int> rowBounds (int index) const noexcept;
    juce::Rectangle<int> starBox (int index) const noexcept;
    juce::Rectangle<int> removeBox (int index) const noexcept;
    juce::Rectangle<int> pitchBox (int index) const noexcept;
    juce::Rectangle<int> nameBox (int index) const noexcept;
    juce::Rectangle<int> tabBounds (int tab) const noexcept;

    /** The confirmation box and its two buttons. */
    juce::Rectangle<int> confirmationBox() const noexcept;
    juce::Rectangle<int> cancelButtonBox() const noexcept;
    juce::Rectangle<int> removeButtonBox() const noexcept;

    /** The scroll bar's thumb, or an empty rectangle when the list needs no scrolling. */
    juce::Rectangle<int> scrollThumb() const;

    juce::TextButton& getAddButton() noexcept { return addButton; }

    //==============================================================================
    /** A ten-point favourite star centred in `box`: accent-filled, or an outline that lightens
        when hovered. The chooser bar draws its star with this too. */
    static void drawFavouriteStar (juce::Graphics& g, juce::Rectangle<float> box, bool filled, bool hovered);

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void layout();
    int listHeight() const noexcept { return listArea.getHeight(); }
    int contentHeight (int numVisible) const noexcept;
    void clampScrollOffset();
    void setPendingRemoval (const juce::String& path, const juce::String& name);
    void selectView (BrowserView newView);

    const std::vector<const KickEntry*>& refreshVisible() const { return model.refreshVisible(); }
    juce::Rectangle<int> scrollThumbFor (int numVisible) const noexcept;
    int rowAt (juce::Point<int> point) const;
    int tabAt (juce::Point<int> point) const;

    void paintTabs (juce::Graphics& g);
    void paintList (juce::Graphics& g, const std::vector<const KickEntry*>& rows);
    void paintScrollBar (juce::Graphics& g, int numVisible);

    KickListModel model;
    KeyCache& keyCache;
    juce::TextButton addButton { "+  ADD KICKS" };
    int scrollOffset = 0;
    juce::Rectangle<int> cardArea, tabArea, listArea, addArea;
    int hoverRow = -1, hoverStar = -1, hoverRemove = -1, hoverTab = -1;
    RemovalDialog removal;

    // A click that opens or closes the confirmation box ends its click sequence: the second
    // click of a double click must neither confirm a removal it just asked for nor choose the
    // row lying under the box's buttons.
    bool ignoreRestOfClickSequence = false;

    // Keeps the embedded typefaces parsed while the browser exists, even with no look and feel.
    std::shared_ptr<Fonts::TypefaceCache> typefaceCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserPopup)
};

} // namespace qfx
