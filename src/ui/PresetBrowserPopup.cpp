/*
 * Shows the kick browser card, with tabs, a scrolling list and a removal question on top, and
 * turns mouse and key input into callbacks to the owner. The model decides which kicks are listed;
 * the code here maps row numbers to pixels through the scroll offset. Painting and hit testing
 * share the same box functions, so a press lands on what is drawn. layout() sets the areas for the
 * current view and must run before clampScrollOffset(), which is needed whenever the number of
 * rows or the list height may have changed. While a removal is pending, mouse moves, presses and
 * Escape go to the question first.
 */
#include "ui/PresetBrowserPopup.h"

#include "library/Favourites.h"
#include "ui/FavouriteStar.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace qfx
{
namespace
{
// The card has a fixed place in the 400 x 710 logical area the popup covers.
const juce::Rectangle<int> cardBounds { 20, 166, 360, 398 };
// One pixel inside the card at the left, right and top, so the card's outline stays visible.
const juce::Rectangle<int> tabBarBounds { 21, 167, 358, 34 };
const juce::Rectangle<int> addButtonBounds { 31, 534, 338, 24 }; // USER view only
// Directly under the tab bar (167 + 34). The full list ends at 563, one pixel above the card's
// bottom; the shorter one ends at 529, 5 pixels above the add button.
constexpr int listTop = 201;
constexpr int listHeightWithAddButton = 328;
constexpr int listHeightFull = 362;

constexpr int rowHeight = 30;
constexpr int nameLeftInset = 13;  // from the list's left edge
constexpr int nameRightInset = 84; // from the list's right edge
// The pitch column runs from 78 to 38 pixels from the right edge, between the end of the name at
// 84 and the star at 30.
constexpr int pitchRightInset = 78;
constexpr int pitchWidth = 40;
constexpr int starRightInset = 30;
constexpr int removeRightInset = 103;
constexpr int iconTopInset = 6; // star and remove boxes, from the row's top
constexpr int iconSize = 17;
constexpr int separatorInset = 13;
constexpr float removeCrossInset = 4.0f;

// Tab numbers are cast to and from BrowserView, so the count and the order of the labels must
// follow that enum.
constexpr int numTabs = 3;
constexpr int underlineInset = 10; // each side of the selected tab's underline
constexpr int underlineHeight = 2;
constexpr int tabRuleInset = 6;
constexpr float tabKerning = 0.11666667f; // 1.4 px at 12 px
constexpr float tabStarSize = 11.0f;
constexpr float tabStarGap = 18.0f; // from the star's left edge to the label

constexpr float cardCorner = 7.0f;
constexpr float wheelPixelsPerUnit = 72.0f;

constexpr int scrollTrackRightInset = 6;
constexpr int scrollTrackWidth = 3;
constexpr int scrollTrackInset = 4; // top and bottom
constexpr int minThumbHeight = 24;
constexpr float scrollCorner = 1.5f;

constexpr int emptyTextInsetX = 26;
constexpr int emptyTextInsetY = 10;
constexpr int emptyTextMaxLines = 3;

// Tints with a fixed alpha.
constexpr juce::uint32 tabHoverTint = 0x0affffff;
constexpr juce::uint32 rowHoverTint = 0x0bffffff;
// Alphas out of 255: 0x29 is 41, about 16 percent.
constexpr juce::uint8 currentRowAlpha = 0x29;
constexpr juce::uint8 thumbAlpha = 0x8c;
constexpr juce::uint8 separatorAlpha = 0x99;

const char* const tabLabels[numTabs] = { "ALL KICKS", "FAVORITES", "USER" };

} // namespace

//==============================================================================
PresetBrowserPopup::PresetBrowserPopup (juce::StringArray& favouritesToUse, KeyCache& keyCacheToUse)
    : model (favouritesToUse),
      keyCache (keyCacheToUse),
      typefaceCache (Fonts::acquireCache())
{
    // A click on the button leaves the keyboard focus where it is.
    addButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (addButton);
    // The callback is looked up at the time of the click, so the owner may set it after
    // construction.
    addButton.onClick = [this] {
        if (onAddKicks)
            onAddKicks();
    };

    applyColours();
    setVisible (false);
    setWantsKeyboardFocus (true);
}

PresetBrowserPopup::~PresetBrowserPopup() = default;

//==============================================================================
void PresetBrowserPopup::setEntries (std::vector<KickEntry> newEntries)
{
    model.setEntries (std::move (newEntries));
    // A shorter library could leave the offset past the new end, so this follows the change of
    // entries.
    clampScrollOffset();

    if (isVisible())
        repaint();
}

void PresetBrowserPopup::setCurrentKick (const juce::String& path)
{
    if (! model.setCurrentKick (path))
        return;

    if (isVisible())
        repaint();
}

void PresetBrowserPopup::show()
{
    // Loaded before the clamp below, which counts the rows of the FAVORITES view from this list.
    const auto loaded = loadFavourites (model.favourites);

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    // Has to come before layout(), which shows the add button only if the popup is already
    // visible.
    setVisible (true);
    layout();
    clampScrollOffset();
    toFront (true);
    grabKeyboardFocus();
    repaint();

    // Reported last, when the browser is already laid out and on screen.
    if (loaded.message.isNotEmpty() && onMessage)
        onMessage (loaded.message);
}

void PresetBrowserPopup::favouritesReloaded()
{
    clampScrollOffset(); // the FAVORITES list may have shrunk
    repaint();
}

// Drops an open question so that it does not reappear at the next show(). The view and the scroll
// offset are kept, and the browser reopens where it was left.
void PresetBrowserPopup::dismiss()
{
    setPendingRemoval ({}, {});
    setVisible (false);
    addButton.setVisible (false);
}

// Unlike selectView(), this also closes an open question and does not call onFavouritesChanged.
// When the USER view is already showing, the scroll position and any question are left alone.
void PresetBrowserPopup::showUserView()
{
    if (model.getView() == BrowserView::user)
        return;

    setPendingRemoval ({}, {});
    model.setView (BrowserView::user);
    scrollOffset = 0;
    // These are row numbers of the old view and would highlight unrelated kicks in the new one.
    hoverRow = hoverStar = -1;
    layout();
    clampScrollOffset();
    repaint();
}

// Scrolls by the least amount that brings the current kick fully into the list. Does nothing when
// the popup is hidden, no kick is current or the view does not contain it.
void PresetBrowserPopup::scrollToCurrent()
{
    const auto& currentFileName = model.getCurrentFileName();

    if (! isVisible() || currentFileName.isEmpty())
        return;

    const auto& rows = refreshVisible();
    const auto found = std::find_if (rows.begin(), rows.end(),
                                     [&currentFileName] (const KickEntry* entry) { return entry->fileName == currentFileName; });

    if (found == rows.end())
        return;

    const auto top = rowHeight * (int) std::distance (rows.begin(), found);

    // A row above the list is aligned to its top, a row below to its bottom. With a list height of
    // 362 and offset 0, row 15 spans 450 to 480, so the offset becomes 480 - 362 = 118.
    if (top < scrollOffset)
        scrollOffset = top;
    else if (top + rowHeight > scrollOffset + listHeight())
        scrollOffset = top + rowHeight - listHeight();

    clampScrollOffset();
    repaint();
}

juce::String PresetBrowserPopup::neighbourPath (const juce::String& path, int delta) const
{
    return model.neighbourPath (path, delta);
}

juce::String PresetBrowserPopup::listKeyPath (const juce::String& path, const juce::KeyPress& key) const
{
    return model.listKeyPath (path, key, rowsPerPage());
}

int PresetBrowserPopup::rowsPerPage() const noexcept
{
    // Whole rows only: 362 / 30 gives 12, and 328 / 30 gives 10 in the USER view. The minimum of 1
    // keeps a page key moving in a very short list.
    return juce::jmax (1, listHeight() / rowHeight);
}

std::vector<const KickEntry*> PresetBrowserPopup::visibleEntries() const
{
    // The returned vector is a copy and outlives the next rebuild, but its pointers still refer to
    // the model's entries and end with them.
    return refreshVisible();
}

// The button stores its colours, while the painted parts ask for the theme at every paint, so this
// has to run again after a theme change.
void PresetBrowserPopup::applyColours()
{
    const auto dark = isDarkTheme (*this);
    addButton.setColour (juce::TextButton::buttonColourId, palette::panelOutline (dark));
    addButton.setColour (juce::TextButton::textColourOffId, palette::panelText (dark));
    repaint();
}

juce::String PresetBrowserPopup::emptyViewText() const
{
    return model.emptyViewText();
}

//==============================================================================
juce::Rectangle<int> PresetBrowserPopup::rowBounds (int index) const noexcept
{
    // The index is not checked, and the result may lie partly or wholly outside the list. With the
    // list at 201 and an offset of 45, row 2 starts at 201 + 60 - 45 = 216.
    return { listArea.getX(), listArea.getY() + rowHeight * index - scrollOffset, listArea.getWidth(), rowHeight };
}

juce::Rectangle<int> PresetBrowserPopup::starBox (int index) const noexcept
{
    return { listArea.getRight() - starRightInset, rowBounds (index).getY() + iconTopInset, iconSize, iconSize };
}

juce::Rectangle<int> PresetBrowserPopup::removeBox (int index) const noexcept
{
    return { listArea.getRight() - removeRightInset, rowBounds (index).getY() + iconTopInset, iconSize, iconSize };
}

juce::Rectangle<int> PresetBrowserPopup::pitchBox (int index) const noexcept
{
    return { listArea.getRight() - pitchRightInset, rowBounds (index).getY(), pitchWidth, rowHeight };
}

juce::Rectangle<int> PresetBrowserPopup::nameBox (int index) const noexcept
{
    const auto left = listArea.getX() + nameLeftInset;
    return { left, rowBounds (index).getY(), listArea.getRight() - nameRightInset - left, rowHeight };
}

juce::Rectangle<int> PresetBrowserPopup::tabBounds (int tab) const noexcept
{
    // 358 / 3 is 119, so the first two tabs are 119 wide and the last, from 259 to 379, is 120.
    const auto width = tabArea.getWidth() / numTabs;
    const auto x = tabArea.getX() + tab * width;
    const auto w = tab == numTabs - 1 ? tabArea.getRight() - x : width; // the last takes the rest
    return { x, tabArea.getY(), w, tabArea.getHeight() };
}

juce::Rectangle<int> PresetBrowserPopup::confirmationBox() const noexcept
{
    // Hit tests and painting both derive the question's place from the card area, which keeps them
    // in step.
    return RemovalDialog::confirmationBox (cardArea);
}

juce::Rectangle<int> PresetBrowserPopup::cancelButtonBox() const noexcept
{
    return RemovalDialog::cancelButtonBox (cardArea);
}

juce::Rectangle<int> PresetBrowserPopup::removeButtonBox() const noexcept
{
    return RemovalDialog::removeButtonBox (cardArea);
}

int PresetBrowserPopup::contentHeight (int numVisible) const noexcept
{
    return rowHeight * numVisible;
}

juce::Rectangle<int> PresetBrowserPopup::scrollThumb() const
{
    // Rebuilds the rows to count them; painting calls scrollThumbFor() with the count it already
    // has.
    return scrollThumbFor ((int) refreshVisible().size());
}

juce::Rectangle<int> PresetBrowserPopup::scrollThumbFor (int numVisible) const noexcept
{
    const auto content = contentHeight (numVisible);
    const auto list = listHeight();

    // Everything fits, and the empty rectangle tells paintScrollBar() to draw nothing.
    if (content <= list)
        return {};

    const auto track = list - 2 * scrollTrackInset;
    // The thumb's share of the track is the list's share of the content. For 30 rows that is 362 /
    // 900 of 354, or 142 pixels; 300 rows would give 14, which is raised to 24 so the thumb stays
    // visible.
    const auto height = juce::jmax (juce::roundToInt ((double) list / content * track), minThumbHeight);
    // From 0 at the top to 1 at the end. The cast avoids an integer division, which would give 0
    // until the very end. For 30 rows, offset 269 of 538 is 0.5, placing the thumb at 201 + 4 +
    // 106 = 311.
    const auto travel = (double) scrollOffset / juce::jmax (content - list, 1);
    const auto top = listArea.getY() + scrollTrackInset + juce::roundToInt (travel * (track - height));
    return { listArea.getRight() - scrollTrackRightInset, top, scrollTrackWidth, height };
}

//==============================================================================
void PresetBrowserPopup::layout()
{
    const auto userView = model.getView() == BrowserView::user;

    cardArea = cardBounds;
    tabArea = tabBarBounds;
    addArea = userView ? addButtonBounds : juce::Rectangle<int>();

    if (userView)
        addButton.setBounds (addArea);

    // layout() also runs from resized(), possibly while the popup is hidden, hence the second
    // condition.
    addButton.setVisible (userView && isVisible());
    // Takes its left edge and width from the tab area, which must therefore be set first.
    listArea = { tabArea.getX(), listTop, tabArea.getWidth(), userView ? listHeightWithAddButton : listHeightFull };
}

void PresetBrowserPopup::clampScrollOffset()
{
    // 30 rows allow offsets up to 900 - 362 = 538; 10 rows fit, and the maximum is 0. Depends on
    // the list height, so layout() has to run first after a change of view.
    const auto maximum = juce::jmax (contentHeight ((int) refreshVisible().size()) - listHeight(), 0);
    scrollOffset = juce::jlimit (0, maximum, scrollOffset);
}

// An empty path closes the question, any other path opens it for that kick.
void PresetBrowserPopup::setPendingRemoval (const juce::String& path, const juce::String& name)
{
    removal.ask (path, name);
    // The button is a child component and receives its clicks directly, past the check in
    // mouseDown(), so it is disabled while the question is open.
    addButton.setEnabled (path.isEmpty());
    repaint();
}

void PresetBrowserPopup::selectView (BrowserView newView)
{
    if (newView == model.getView())
        return;

    model.setView (newView);
    // Offset 0 is valid for any number of rows, so no clamp is needed here.
    scrollOffset = 0;
    hoverRow = hoverStar = -1;
    layout();
    repaint();

    // Also called here, where just the view changed, so a handler must not take the call as proof
    // that a favourite was edited.
    if (onFavouritesChanged)
        onFavouritesChanged();
}

int PresetBrowserPopup::rowAt (juce::Point<int> point) const
{
    // Rows scrolled partly out of the list must not react where the tabs or the card's lower edge
    // are.
    if (! listArea.contains (point))
        return -1;

    // Position within the whole content: y 300 with an offset of 45 gives 300 + 45 - 201 = 144,
    // which is row 4.
    const auto y = point.y + scrollOffset - listArea.getY();
    const auto row = y / rowHeight;
    // The free space below the last kick belongs to no row.
    return y >= 0 && row < (int) refreshVisible().size() ? row : -1;
}

int PresetBrowserPopup::tabAt (juce::Point<int> point) const
{
    if (! tabArea.contains (point))
        return -1;

    // The last tab is a pixel wider than the others: its last pixel, 357 from the left, gives 357
    // / 119 = 3 and is capped to 2.
    return juce::jmin ((point.x - tabArea.getX()) / (tabArea.getWidth() / numTabs), numTabs - 1);
}

//==============================================================================
void PresetBrowserPopup::mouseMove (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();

    if (isConfirmingRemoval())
    {
        if (removal.hoverAt (cardArea, point))
            repaint();

        // The list behind the question gets no new hover while it is open.
        return;
    }

    // -1 means nothing is hovered. A star or remove hover implies a hovered row with the same
    // number.
    int tab = -1, row = -1, star = -1, remove = -1;

    if (tabArea.contains (point))
    {
        tab = tabAt (point);
    }
    else
    {
        row = rowAt (point);

        if (row >= 0 && starBox (row).contains (point))
            star = row;

        if (row >= 0 && model.getView() == BrowserView::user && removeBox (row).contains (point))
            remove = row;
    }

    // Mouse moves arrive in large numbers, so a repaint is asked for only when something hovered
    // has changed.
    if (tab != hoverTab || row != hoverRow || star != hoverStar || remove != hoverRemove)
    {
        hoverTab = tab;
        hoverRow = row;
        hoverStar = star;
        hoverRemove = remove;
        repaint();
    }
}

void PresetBrowserPopup::mouseExit (const juce::MouseEvent&)
{
    if (hoverTab >= 0 || hoverRow >= 0 || hoverStar >= 0)
    {
        // The remove cross is drawn only on the hovered row, so clearing that row hides it too.
        hoverTab = hoverRow = hoverStar = -1;
        repaint();
    }
}

void PresetBrowserPopup::mouseDown (const juce::MouseEvent& e)
{
    // A first press starts a new sequence. After a press that opened or answered the question, the
    // further presses of the same sequence are dropped; otherwise a quick second press on the
    // cross could hit a button of the question that had just appeared.
    if (e.getNumberOfClicks() <= 1)
        ignoreRestOfClickSequence = false;
    else if (ignoreRestOfClickSequence)
        return;

    const auto point = e.getPosition();

    // Comes before the card and tab checks, so a press outside the card answers the question
    // instead of closing the browser.
    if (isConfirmingRemoval())
    {
        ignoreRestOfClickSequence = true;

        if (removeButtonBox().contains (point))
        {
            // Copied first, because the next line clears the pending path.
            const auto path = removal.getPendingRemovalPath();
            setPendingRemoval ({}, {});

            if (onRemoveKick)
                onRemoveKick (juce::File (path));
        }
        else
        {
            // A press anywhere but on the remove button counts as cancel.
            setPendingRemoval ({}, {});
        }

        return;
    }

    if (! cardArea.contains (point))
    {
        dismiss();
        return;
    }

    if (tabArea.contains (point))
    {
        // The tab area was checked just above, so tabAt() cannot return -1 here.
        selectView ((BrowserView) tabAt (point));
        return;
    }

    const auto row = rowAt (point);

    if (row < 0)
        return;

    // This rebuild also refreshes the favourite index that the star branch reads.
    const auto& entry = *refreshVisible()[(size_t) row];

    // Kicks that are not the user's own have no remove box; a press at that place chooses the
    // kick.
    if (model.getView() == BrowserView::user && entry.isUser && removeBox (row).contains (point))
    {
        ignoreRestOfClickSequence = true;
        // Nothing is removed yet: onRemoveKick is called once the question is confirmed.
        setPendingRemoval (entry.path.getFullPathName(), entry.displayName);
    }
    else if (starBox (row).contains (point))
    {
        // What the star shows decides: another instance may have changed the file since.
        const auto result = setFavouriteId (model.favourites, entry.fileName, ! model.isIndexedFavourite (entry));
        clampScrollOffset(); // the FAVORITES list may have shrunk
        // The clamp has just rebuilt the favourite index, whose pointers may not have survived the
        // edit of the list.
        repaint();

        if (onFavouritesChanged)
            onFavouritesChanged();

        if (result.message.isNotEmpty() && onMessage)
            onMessage (result.message);
    }
    else
    {
        const auto file = entry.path; // the callback may replace the entries

        if (onKickChosen)
            onKickChosen (file);
    }
}

void PresetBrowserPopup::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Its first click has already chosen the kick; the double click only closes the browser.
    if (ignoreRestOfClickSequence)
        return;

    const auto point = e.getPosition();
    const auto row = rowAt (point);

    // Quick presses on a star belong to the star and must not close the browser.
    if (row >= 0 && ! starBox (row).contains (point))
        dismiss();
}

void PresetBrowserPopup::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! listArea.contains (e.getPosition()))
        return;

    // A positive delta scrolls towards the top: 0.25 gives 18 pixels, a little over half a row.
    scrollOffset -= juce::roundToInt (wheel.deltaY * wheelPixelsPerUnit);
    clampScrollOffset();
    repaint();
}

bool PresetBrowserPopup::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Escape with a modifier, like any other key, is returned as unhandled so that others can use
    // it.
    if (key.getKeyCode() != juce::KeyPress::escapeKey
        || mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return false;

    // With a question open, the first Escape cancels it and a second one closes the browser.
    if (isConfirmingRemoval())
        setPendingRemoval ({}, {});
    else
        dismiss();

    return true;
}

void PresetBrowserPopup::resized()
{
    layout();
}

//==============================================================================
void PresetBrowserPopup::paint (juce::Graphics& g)
{
    // The areas stay empty until the first layout().
    if (cardArea.isEmpty())
        return;

    const auto dark = isDarkTheme (*this);
    // The half-pixel inset centres the one-pixel outline on a pixel row: a line at 20.5 covers
    // exactly 20 to 21, where one at 20 would blur over two.
    const auto card = juce::Rectangle<float> ((float) cardArea.getX() + 0.5f, (float) cardArea.getY() + 0.5f,
                                              juce::jmax (0.0f, (float) cardArea.getWidth() - 1.0f),
                                              juce::jmax (0.0f, (float) cardArea.getHeight() - 1.0f));
    g.setColour (palette::panel (dark));
    g.fillRoundedRectangle (card, cardCorner);
    g.setColour (palette::panelOutline (dark));
    g.drawRoundedRectangle (card, cardCorner, 1.0f);

    paintTabs (g);
    const auto& rows = refreshVisible(); // once per paint
    // The stars use the favourite index built together with these rows, so the list must be
    // painted after that rebuild.
    paintList (g, rows);
    paintScrollBar (g, (int) rows.size());

    // Painted last so that it lies over the list and the scroll bar.
    if (isConfirmingRemoval())
        removal.paint (g, cardArea, dark);
}

void PresetBrowserPopup::paintTabs (juce::Graphics& g)
{
    const auto dark = isDarkTheme (*this);
    const auto font = Fonts::semiBold (12.0f).withExtraKerningFactor (tabKerning);

    for (int i = 0; i < numTabs; ++i)
    {
        const auto tab = tabBounds (i);
        // The tab number is the view's enum value.
        const auto selected = i == (int) model.getView();

        if (selected)
        {
            g.setColour (palette::accent());
            g.fillRect (tab.getX() + underlineInset, tab.getBottom() - underlineHeight,
                        tab.getWidth() - 2 * underlineInset, underlineHeight);
        }
        else if (i == hoverTab)
        {
            g.setColour (juce::Colour (tabHoverTint));
            g.fillRect (tab);
        }

        const auto textColour = selected ? palette::panelText (dark) : palette::mutedText();
        const juce::String label (tabLabels[i]);
        g.setFont (font);

        if (i != (int) BrowserView::favourites)
        {
            g.setColour (textColour);
            g.drawText (label, tab, juce::Justification::centred, true);
            continue;
        }

        // The star and the label are centred together.
        const auto textWidth = font.getStringWidthFloat (label);
        // With a tab 119 wide and a text of 70, the group is 70 + 18 = 88 wide and starts 15.5
        // pixels into the tab.
        const auto groupLeft = (float) tab.getX() + ((float) tab.getWidth() - (textWidth + tabStarGap)) * 0.5f;
        const auto centreY = (float) tab.getY() + (float) tab.getHeight() * 0.5f;
        // Raised one pixel above the exact middle; filled while the FAVORITES view is selected.
        drawFavouriteStar (g, { groupLeft, centreY - 1.0f - tabStarSize * 0.5f, tabStarSize, tabStarSize },
                           model.getView() == BrowserView::favourites, false);

        // Exactly as wide as the text: no ellipsis, or rounding down would cut the last letter.
        g.setColour (textColour);
        g.drawText (label, juce::Rectangle<int> (juce::roundToInt (groupLeft + tabStarGap), tab.getY(), juce::roundToInt (textWidth), tab.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    const auto ruleY = (float) tabArea.getBottom();
    g.setColour (palette::panelDivider (dark).brighter (0.35f));
    g.drawLine ((float) (tabArea.getX() + tabRuleInset), ruleY, (float) (tabArea.getRight() - tabRuleInset), ruleY, 1.0f);
}

void PresetBrowserPopup::paintList (juce::Graphics& g, const std::vector<const KickEntry*>& rows)
{
    const auto dark = isDarkTheme (*this);
    if (rows.empty())
    {
        g.setColour (palette::mutedText());
        g.setFont (Fonts::regular (14.0f));
        g.drawFittedText (emptyViewText(),
                          { listArea.getX() + emptyTextInsetX, listArea.getY() + emptyTextInsetY,
                            juce::jmax (0, listArea.getWidth() - 2 * emptyTextInsetX),
                            juce::jmax (0, listArea.getHeight() - 2 * emptyTextInsetY) },
                          juce::Justification::centred, emptyTextMaxLines);
        return;
    }

    // Restores the clip on return, as the scroll bar and the question are painted afterwards with
    // the same context. Inside it, rows at the edges are cut off at the list's bounds.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (listArea);

    // Fonts and colours once per paint, not per row.
    const auto nameFont = Fonts::regular (15.5f);
    const auto pitchFont = Fonts::semiBold (13.5f);
    const auto accent = palette::accent();
    const auto text = palette::panelText (dark);
    const auto quiet = palette::mutedText().withAlpha (quietIconAlpha);
    const auto separator = palette::panelDivider (dark).withAlpha (separatorAlpha);

    const auto& currentFileName = model.getCurrentFileName();
    const auto count = (int) rows.size();
    // Only rows that touch the list are painted, so a large library costs no more than a small
    // one. With an offset of 45 and a height of 362, these are rows 1 to 407 / 30 = 13.
    const auto first = juce::jmax (scrollOffset / rowHeight, 0);
    const auto last = juce::jmin ((scrollOffset + listHeight()) / rowHeight, count - 1);

    for (int i = first; i <= last; ++i)
    {
        const auto& entry = *rows[(size_t) i];
        const auto row = rowBounds (i);
        // An empty current name means no kick is current and must match no entry.
        const auto current = currentFileName.isNotEmpty() && entry.fileName == currentFileName;

        if (current)
        {
            g.setColour (accent.withAlpha (currentRowAlpha));
            g.fillRect (row);
        }
        else if (i == hoverRow)
        {
            g.setColour (juce::Colour (rowHoverTint));
            g.fillRect (row);
        }

        const auto ink = current ? accent : text;
        // Also the colour of the pitch text further down.
        g.setColour (ink);
        g.setFont (nameFont);
        g.drawText (entry.displayName, nameBox (i), juce::Justification::centredLeft, true);

        // Never waits: unknown kicks are queued and appear after the cache's next notification.
        PitchInfo pitch;
        // A kick whose pitch is not known yet, or has no valid one, simply leaves the column
        // blank. The lookup runs only for painted rows, so kicks are queued as they scroll into
        // view.
        if (keyCache.lookup (entry.path.getFullPathName(), pitch) && pitch.valid)
        {
            g.setFont (pitchFont);
            g.drawText (pitchText (pitch), pitchBox (i), juce::Justification::centredRight, false);
        }

        drawFavouriteStar (g, starBox (i).toFloat(), model.isIndexedFavourite (entry), i == hoverStar);

        if (model.getView() == BrowserView::user && entry.isUser && i == hoverRow)
        {
            // The 17 pixel box is reduced by 4 on each side, leaving a 9 pixel cross, while the
            // whole box stays clickable.
            const auto box = removeBox (i).toFloat().reduced (removeCrossInset);
            const auto hot = i == hoverRemove;
            g.setColour (hot ? accent : quiet);
            const auto thickness = hot ? 1.8f : 1.4f;
            g.drawLine (box.getX(), box.getY(), box.getRight(), box.getBottom(), thickness);
            g.drawLine (box.getRight(), box.getY(), box.getX(), box.getBottom(), thickness);
        }

        // The separator divides two rows, so the last one has none.
        if (i < count - 1)
        {
            const auto y = (float) row.getBottom();
            g.setColour (separator);
            g.drawLine ((float) (listArea.getX() + separatorInset), y, (float) (listArea.getRight() - separatorInset), y, 1.0f);
        }
    }
}

void PresetBrowserPopup::paintScrollBar (juce::Graphics& g, int numVisible)
{
    const auto thumb = scrollThumbFor (numVisible);

    if (thumb.isEmpty())
        return;

    const auto dark = isDarkTheme (*this);
    g.setColour (palette::panelDivider (dark).brighter (0.25f));
    // The track is drawn only together with a thumb and shares its left edge and width.
    g.fillRoundedRectangle ((float) thumb.getX(), (float) (listArea.getY() + scrollTrackInset),
                            (float) scrollTrackWidth, (float) (listHeight() - 2 * scrollTrackInset), scrollCorner);

    g.setColour (palette::mutedText().withAlpha (thumbAlpha));
    g.fillRoundedRectangle (thumb.toFloat(), scrollCorner);
}

void PresetBrowserPopup::drawFavouriteStar (juce::Graphics& g, juce::Rectangle<float> box, bool filled, bool hovered)
{
    // The qualifier is needed: without it the member would find its own name first and call itself
    // endlessly.
    qfx::drawFavouriteStar (g, box, filled, hovered);
}

} // namespace qfx
