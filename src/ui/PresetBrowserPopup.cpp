#include "ui/PresetBrowserPopup.h"

#include "library/Favourites.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace qfx
{
namespace
{
// The card has a fixed place in the 400 x 710 logical area the popup covers.
const juce::Rectangle<int> cardBounds { 20, 166, 360, 398 };
const juce::Rectangle<int> tabBarBounds { 21, 167, 358, 34 };
const juce::Rectangle<int> addButtonBounds { 31, 534, 338, 24 }; // USER view only
constexpr int listTop = 201;
constexpr int listHeightWithAddButton = 328;
constexpr int listHeightFull = 362;

constexpr int rowHeight = 30;
constexpr int nameLeftInset = 13;       // from the list's left edge
constexpr int nameRightInset = 84;      // from the list's right edge
constexpr int pitchRightInset = 78;
constexpr int pitchWidth = 40;
constexpr int starRightInset = 30;
constexpr int removeRightInset = 103;
constexpr int iconTopInset = 6;         // star and remove boxes, from the row's top
constexpr int iconSize = 17;
constexpr int separatorInset = 13;
constexpr float removeCrossInset = 4.0f;

constexpr int numTabs = 3;
constexpr int underlineInset = 10;      // each side of the selected tab's underline
constexpr int underlineHeight = 2;
constexpr int tabRuleInset = 6;
constexpr float tabKerning = 0.11666667f; // 1.4 px at 12 px
constexpr float tabStarSize = 11.0f;
constexpr float tabStarGap = 18.0f;     // from the star's left edge to the label

constexpr float cardCorner = 7.0f;
constexpr float wheelPixelsPerUnit = 72.0f;

constexpr int scrollTrackRightInset = 6;
constexpr int scrollTrackWidth = 3;
constexpr int scrollTrackInset = 4;     // top and bottom
constexpr int minThumbHeight = 24;
constexpr float scrollCorner = 1.5f;

constexpr int emptyTextInsetX = 26;
constexpr int emptyTextInsetY = 10;
constexpr int emptyTextMaxLines = 3;

constexpr int dialogInsetX = 12;        // each side, from the card
constexpr int dialogHeight = 148;
constexpr int dialogPadding = 16;
constexpr int dialogMessageHeight = 38;
constexpr int dialogNameTop = 42;
constexpr int dialogNameHeight = 20;
constexpr int dialogButtonHeight = 34;
constexpr int dialogButtonGap = 10;
constexpr float dialogCorner = 8.0f;
constexpr float dialogOutline = 1.3f;
constexpr float dialogButtonCorner = 6.0f;
constexpr float dialogButtonKerning = 0.08f;

// Tints with a fixed alpha.
constexpr juce::uint32 tabHoverTint = 0x0affffff;
constexpr juce::uint32 rowHoverTint = 0x0bffffff;
constexpr juce::uint8 currentRowAlpha = 0x29;
constexpr juce::uint8 dimAlpha = 0x8c;
constexpr juce::uint8 thumbAlpha = 0x8c;
constexpr juce::uint8 separatorAlpha = 0x99;
constexpr juce::uint8 quietIconAlpha = 0xa6;     // idle star outline and remove cross
constexpr juce::uint8 dialogOutlineAlpha = 0xbf;
constexpr juce::uint8 primaryIdleAlpha = 0xd9;
constexpr juce::uint32 starHoverColour = 0xffb1aaa2;

const char* const tabLabels[numTabs] = { "ALL KICKS", "FAVORITES", "USER" };

const char* const removalQuestion = "Are you sure you want to remove this sample from your DUVO library?";

// The text after the last path separator.
juce::String fileNamePart (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}
} // namespace

//==============================================================================
PresetBrowserPopup::PresetBrowserPopup (juce::StringArray& favouritesToUse, KeyCache& keyCacheToUse)
    : favourites (favouritesToUse),
      keyCache (keyCacheToUse),
      typefaceCache (Fonts::acquireCache())
{
    addButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (addButton);
    addButton.onClick = [this]
    {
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
    entries = std::move (newEntries);
    clampScrollOffset();

    if (isVisible())
        repaint();
}

void PresetBrowserPopup::setCurrentKick (const juce::String& path)
{
    const auto name = fileNamePart (path);

    if (name == currentFileName)
        return;

    currentFileName = name;

    if (isVisible())
        repaint();
}

void PresetBrowserPopup::show()
{
    const auto loaded = loadFavourites (favourites);

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    setVisible (true);
    layout();
    clampScrollOffset();
    toFront (true);
    grabKeyboardFocus();
    repaint();

    if (loaded.message.isNotEmpty() && onMessage)
        onMessage (loaded.message);
}

void PresetBrowserPopup::favouritesReloaded()
{
    clampScrollOffset(); // the FAVORITES list may have shrunk
    repaint();
}

void PresetBrowserPopup::dismiss()
{
    setPendingRemoval ({}, {});
    setVisible (false);
    addButton.setVisible (false);
}

void PresetBrowserPopup::showUserView()
{
    if (view == BrowserView::user)
        return;

    setPendingRemoval ({}, {});
    view = BrowserView::user;
    scrollOffset = 0;
    hoverRow = hoverStar = -1;
    layout();
    clampScrollOffset();
    repaint();
}

void PresetBrowserPopup::scrollToCurrent()
{
    if (! isVisible() || currentFileName.isEmpty())
        return;

    const auto& rows = refreshVisible();
    const auto found = std::find_if (rows.begin(), rows.end(),
                                     [this] (const KickEntry* entry) { return entry->fileName == currentFileName; });

    if (found == rows.end())
        return;

    const auto top = rowHeight * (int) std::distance (rows.begin(), found);

    if (top < scrollOffset)
        scrollOffset = top;
    else if (top + rowHeight > scrollOffset + listHeight())
        scrollOffset = top + rowHeight - listHeight();

    clampScrollOffset();
    repaint();
}

juce::String PresetBrowserPopup::neighbourPath (const juce::String& path, int delta) const
{
    const auto& rows = refreshVisible();

    if (rows.empty())
        return {};

    const auto count = (int) rows.size();
    const auto row = rowOfPath (rows, path);

    if (row < 0)
        return rows[delta < 0 ? (size_t) count - 1 : 0]->path.getFullPathName();

    auto target = row + delta;

    if (target < 0)
        target = count - 1;
    else if (target >= count)
        target = 0;

    return rows[(size_t) target]->path.getFullPathName();
}

juce::String PresetBrowserPopup::listKeyPath (const juce::String& path, const juce::KeyPress& key) const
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
    int target = 0;

    if (code == juce::KeyPress::endKey)
        target = last;
    else if (code == juce::KeyPress::pageDownKey)
        target = row < 0 ? 0 : juce::jmin (row + rowsPerPage(), last);
    else if (code == juce::KeyPress::pageUpKey)
        target = row < 0 ? last : juce::jmax (row - rowsPerPage(), 0);

    return rows[(size_t) target]->path.getFullPathName();
}

int PresetBrowserPopup::rowsPerPage() const noexcept
{
    return juce::jmax (1, listHeight() / rowHeight);
}

int PresetBrowserPopup::rowOfPath (const std::vector<const KickEntry*>& rows, const juce::String& path)
{
    const auto name = fileNamePart (path);
    const auto found = std::find_if (rows.begin(), rows.end(),
                                     [&name] (const KickEntry* entry) { return entry->fileName == name; });
    return found != rows.end() ? (int) std::distance (rows.begin(), found) : -1;
}

std::vector<const KickEntry*> PresetBrowserPopup::visibleEntries() const
{
    return refreshVisible();
}

const std::vector<const KickEntry*>& PresetBrowserPopup::refreshVisible() const
{
    favouriteIndex.clear();

    for (const auto& id : favourites)
        favouriteIndex.push_back (&id);

    std::sort (favouriteIndex.begin(), favouriteIndex.end(),
               [] (const juce::String* a, const juce::String* b) { return a->compare (*b) < 0; });

    visible.clear();

    for (const auto& entry : entries)
    {
        const auto shown = view == BrowserView::allKicks
                        || (view == BrowserView::favourites && isIndexedFavourite (entry))
                        || (view == BrowserView::user && entry.isUser);
        if (shown)
            visible.push_back (&entry);
    }

    return visible;
}

bool PresetBrowserPopup::isIndexedFavourite (const KickEntry& entry) const
{
    const auto found = std::lower_bound (favouriteIndex.begin(), favouriteIndex.end(), entry.fileName,
                                         [] (const juce::String* id, const juce::String& name) { return id->compare (name) < 0; });
    return found != favouriteIndex.end() && **found == entry.fileName;
}

void PresetBrowserPopup::applyColours()
{
    const auto dark = isDarkTheme (*this);
    addButton.setColour (juce::TextButton::buttonColourId, palette::panelOutline (dark));
    addButton.setColour (juce::TextButton::textColourOffId, palette::panelText (dark));
    repaint();
}

juce::String PresetBrowserPopup::emptyViewText() const
{
    switch (view)
    {
        case BrowserView::favourites: return "Tap a star to keep your favourite kicks here.";
        case BrowserView::user:       return "Drop your own kicks anywhere on DUVO, or use the button below.";
        case BrowserView::allKicks:   break;
    }

    return "No kicks installed.";
}

//==============================================================================
juce::Rectangle<int> PresetBrowserPopup::rowBounds (int index) const noexcept
{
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
    const auto width = tabArea.getWidth() / numTabs;
    const auto x = tabArea.getX() + tab * width;
    const auto w = tab == numTabs - 1 ? tabArea.getRight() - x : width; // the last takes the rest
    return { x, tabArea.getY(), w, tabArea.getHeight() };
}

juce::Rectangle<int> PresetBrowserPopup::confirmationBox() const noexcept
{
    const auto width = cardArea.getWidth() - 2 * dialogInsetX;
    return { cardArea.getX() + cardArea.getWidth() / 2 - width / 2,
             cardArea.getY() + cardArea.getHeight() / 2 - dialogHeight / 2,
             width, dialogHeight };
}

juce::Rectangle<int> PresetBrowserPopup::cancelButtonBox() const noexcept
{
    const auto inner = confirmationBox().reduced (dialogPadding);
    const auto height = juce::jmin (inner.getHeight(), dialogButtonHeight);
    const auto width = juce::jmin (inner.getWidth(), (inner.getWidth() - dialogButtonGap) / 2);
    return { inner.getX(), inner.getBottom() - height, width, height };
}

juce::Rectangle<int> PresetBrowserPopup::removeButtonBox() const noexcept
{
    const auto inner = confirmationBox().reduced (dialogPadding);
    const auto cancel = cancelButtonBox();
    return cancel.withX (inner.getRight() - cancel.getWidth());
}

int PresetBrowserPopup::contentHeight (int numVisible) const noexcept
{
    return rowHeight * numVisible;
}

juce::Rectangle<int> PresetBrowserPopup::scrollThumb() const
{
    return scrollThumbFor ((int) refreshVisible().size());
}

juce::Rectangle<int> PresetBrowserPopup::scrollThumbFor (int numVisible) const noexcept
{
    const auto content = contentHeight (numVisible);
    const auto list = listHeight();

    if (content <= list)
        return {};

    const auto track = list - 2 * scrollTrackInset;
    const auto height = juce::jmax (juce::roundToInt ((double) list / content * track), minThumbHeight);
    const auto travel = (double) scrollOffset / juce::jmax (content - list, 1);
    const auto top = listArea.getY() + scrollTrackInset + juce::roundToInt (travel * (track - height));
    return { listArea.getRight() - scrollTrackRightInset, top, scrollTrackWidth, height };
}

//==============================================================================
void PresetBrowserPopup::layout()
{
    const auto userView = view == BrowserView::user;

    cardArea = cardBounds;
    tabArea = tabBarBounds;
    addArea = userView ? addButtonBounds : juce::Rectangle<int>();

    if (userView)
        addButton.setBounds (addArea);

    addButton.setVisible (userView && isVisible());
    listArea = { tabArea.getX(), listTop, tabArea.getWidth(), userView ? listHeightWithAddButton : listHeightFull };
}

void PresetBrowserPopup::clampScrollOffset()
{
    const auto maximum = juce::jmax (contentHeight ((int) refreshVisible().size()) - listHeight(), 0);
    scrollOffset = juce::jlimit (0, maximum, scrollOffset);
}

void PresetBrowserPopup::setPendingRemoval (const juce::String& path, const juce::String& name)
{
    pendingRemovalPath = path;
    pendingRemovalName = name;
    hoverDialogButton = -1;
    addButton.setEnabled (path.isEmpty());
    repaint();
}

void PresetBrowserPopup::selectView (BrowserView newView)
{
    if (newView == view)
        return;

    view = newView;
    scrollOffset = 0;
    hoverRow = hoverStar = -1;
    layout();
    repaint();

    if (onFavouritesChanged)
        onFavouritesChanged();
}

int PresetBrowserPopup::rowAt (juce::Point<int> point) const
{
    if (! listArea.contains (point))
        return -1;

    const auto y = point.y + scrollOffset - listArea.getY();
    const auto row = y / rowHeight;
    return y >= 0 && row < (int) refreshVisible().size() ? row : -1;
}

int PresetBrowserPopup::tabAt (juce::Point<int> point) const
{
    if (! tabArea.contains (point))
        return -1;

    return juce::jmin ((point.x - tabArea.getX()) / (tabArea.getWidth() / numTabs), numTabs - 1);
}

//==============================================================================
void PresetBrowserPopup::mouseMove (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();

    if (isConfirmingRemoval())
    {
        const auto button = cancelButtonBox().contains (point) ? 0 : removeButtonBox().contains (point) ? 1 : -1;

        if (button != hoverDialogButton)
        {
            hoverDialogButton = button;
            repaint();
        }

        return;
    }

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

        if (row >= 0 && view == BrowserView::user && removeBox (row).contains (point))
            remove = row;
    }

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
        hoverTab = hoverRow = hoverStar = -1;
        repaint();
    }
}

void PresetBrowserPopup::mouseDown (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() <= 1)
        ignoreRestOfClickSequence = false;
    else if (ignoreRestOfClickSequence)
        return;

    const auto point = e.getPosition();

    if (isConfirmingRemoval())
    {
        ignoreRestOfClickSequence = true;

        if (removeButtonBox().contains (point))
        {
            const auto path = pendingRemovalPath;
            setPendingRemoval ({}, {});

            if (onRemoveKick)
                onRemoveKick (juce::File (path));
        }
        else
        {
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
        selectView ((BrowserView) tabAt (point));
        return;
    }

    const auto row = rowAt (point);

    if (row < 0)
        return;

    const auto& entry = *refreshVisible()[(size_t) row];

    if (view == BrowserView::user && entry.isUser && removeBox (row).contains (point))
    {
        ignoreRestOfClickSequence = true;
        setPendingRemoval (entry.path.getFullPathName(), entry.displayName);
    }
    else if (starBox (row).contains (point))
    {
        // What the star shows decides: another instance may have changed the file since.
        const auto result = setFavouriteId (favourites, entry.fileName, ! isIndexedFavourite (entry));
        clampScrollOffset(); // the FAVORITES list may have shrunk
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

    if (row >= 0 && ! starBox (row).contains (point))
        dismiss();
}

void PresetBrowserPopup::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! listArea.contains (e.getPosition()))
        return;

    scrollOffset -= juce::roundToInt (wheel.deltaY * wheelPixelsPerUnit);
    clampScrollOffset();
    repaint();
}

bool PresetBrowserPopup::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() != juce::KeyPress::escapeKey
        || mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return false;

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
    if (cardArea.isEmpty())
        return;

    const auto dark = isDarkTheme (*this);
    const auto card = juce::Rectangle<float> ((float) cardArea.getX() + 0.5f, (float) cardArea.getY() + 0.5f,
                                              juce::jmax (0.0f, (float) cardArea.getWidth() - 1.0f),
                                              juce::jmax (0.0f, (float) cardArea.getHeight() - 1.0f));
    g.setColour (palette::panel (dark));
    g.fillRoundedRectangle (card, cardCorner);
    g.setColour (palette::panelOutline (dark));
    g.drawRoundedRectangle (card, cardCorner, 1.0f);

    paintTabs (g);
    const auto& rows = refreshVisible(); // once per paint
    paintList (g, rows);
    paintScrollBar (g, (int) rows.size());

    if (isConfirmingRemoval())
        paintConfirmation (g);
}

void PresetBrowserPopup::paintTabs (juce::Graphics& g)
{
    const auto dark = isDarkTheme (*this);
    const auto font = Fonts::semiBold (12.0f).withExtraKerningFactor (tabKerning);

    for (int i = 0; i < numTabs; ++i)
    {
        const auto tab = tabBounds (i);
        const auto selected = i == (int) view;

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
        const auto groupLeft = (float) tab.getX() + ((float) tab.getWidth() - (textWidth + tabStarGap)) * 0.5f;
        const auto centreY = (float) tab.getY() + (float) tab.getHeight() * 0.5f;
        drawFavouriteStar (g, { groupLeft, centreY - 1.0f - tabStarSize * 0.5f, tabStarSize, tabStarSize },
                           view == BrowserView::favourites, false);

        // Exactly as wide as the text: no ellipsis, or rounding down would cut the last letter.
        g.setColour (textColour);
        g.drawText (label, juce::Rectangle<int> (juce::roundToInt (groupLeft + tabStarGap), tab.getY(),
                                                 juce::roundToInt (textWidth), tab.getHeight()),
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

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (listArea);

    // Fonts and colours once per paint, not per row.
    const auto nameFont = Fonts::regular (15.5f);
    const auto pitchFont = Fonts::semiBold (13.5f);
    const auto accent = palette::accent();
    const auto text = palette::panelText (dark);
    const auto quiet = palette::mutedText().withAlpha (quietIconAlpha);
    const auto separator = palette::panelDivider (dark).withAlpha (separatorAlpha);

    const auto count = (int) rows.size();
    const auto first = juce::jmax (scrollOffset / rowHeight, 0);
    const auto last = juce::jmin ((scrollOffset + listHeight()) / rowHeight, count - 1);

    for (int i = first; i <= last; ++i)
    {
        const auto& entry = *rows[(size_t) i];
        const auto row = rowBounds (i);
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
        g.setColour (ink);
        g.setFont (nameFont);
        g.drawText (entry.displayName, nameBox (i), juce::Justification::centredLeft, true);

        // Never waits: unknown kicks are queued and appear after the cache's next notification.
        PitchInfo pitch;
        if (keyCache.lookup (entry.path.getFullPathName(), pitch) && pitch.valid)
        {
            g.setFont (pitchFont);
            g.drawText (pitchText (pitch), pitchBox (i), juce::Justification::centredRight, false);
        }

        drawFavouriteStar (g, starBox (i).toFloat(), isIndexedFavourite (entry), i == hoverStar);

        if (view == BrowserView::user && entry.isUser && i == hoverRow)
        {
            const auto box = removeBox (i).toFloat().reduced (removeCrossInset);
            const auto hot = i == hoverRemove;
            g.setColour (hot ? accent : quiet);
            const auto thickness = hot ? 1.8f : 1.4f;
            g.drawLine (box.getX(), box.getY(), box.getRight(), box.getBottom(), thickness);
            g.drawLine (box.getRight(), box.getY(), box.getX(), box.getBottom(), thickness);
        }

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
    g.fillRoundedRectangle ((float) thumb.getX(), (float) (listArea.getY() + scrollTrackInset),
                            (float) scrollTrackWidth, (float) (listHeight() - 2 * scrollTrackInset), scrollCorner);

    g.setColour (palette::mutedText().withAlpha (thumbAlpha));
    g.fillRoundedRectangle (thumb.toFloat(), scrollCorner);
}

void PresetBrowserPopup::paintConfirmation (juce::Graphics& g)
{
    const auto dark = isDarkTheme (*this);
    g.setColour (juce::Colours::black.withAlpha (dimAlpha));
    g.fillRect (cardArea);

    const auto box = confirmationBox();
    g.setColour (palette::panel (dark).brighter (0.1f));
    g.fillRoundedRectangle (box.toFloat(), dialogCorner);
    g.setColour (palette::accent().withAlpha (dialogOutlineAlpha));
    g.drawRoundedRectangle (box.toFloat(), dialogCorner, dialogOutline);

    const auto inner = box.reduced (dialogPadding);
    const auto font = Fonts::semiBold (15.5f);
    g.setFont (font);

    g.setColour (palette::panelText (dark));
    g.drawFittedText (removalQuestion, inner.withHeight (dialogMessageHeight), juce::Justification::centredTop, 2);

    g.setColour (palette::accent());
    g.drawText (pendingRemovalName, inner.getX(), inner.getY() + dialogNameTop, inner.getWidth(), dialogNameHeight,
                juce::Justification::centred, true);

    drawDialogButton (g, cancelButtonBox(), "CANCEL", false, hoverDialogButton == 0, dark);
    drawDialogButton (g, removeButtonBox(), "REMOVE", true, hoverDialogButton == 1, dark);
}

void PresetBrowserPopup::drawDialogButton (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text,
                                           bool primary, bool hovered, bool dark)
{
    if (primary)
        g.setColour (hovered ? palette::accent() : palette::accent().withAlpha (primaryIdleAlpha));
    else
        g.setColour (hovered ? palette::panelOutline (dark).brighter (0.25f) : palette::panelOutline (dark));

    g.fillRoundedRectangle (box.toFloat(), dialogButtonCorner);

    g.setColour (primary ? palette::accentInk() : palette::panelText (dark));
    g.setFont (Fonts::semiBold (13.0f).withExtraKerningFactor (dialogButtonKerning));
    g.drawText (text, box, juce::Justification::centred, true);
}

void PresetBrowserPopup::drawFavouriteStar (juce::Graphics& g, juce::Rectangle<float> box, bool filled, bool hovered)
{
    constexpr int numPoints = 10;
    constexpr float outerFactor = 0.48f;  // of the box width
    constexpr float innerFactor = 0.42f;  // of the outer radius
    constexpr float outlineThickness = 1.3f;

    const auto centre = box.getCentre();
    const auto outer = outerFactor * box.getWidth();
    const auto inner = innerFactor * outer;

    juce::Path star;

    for (int k = 0; k < numPoints; ++k)
    {
        // The first point is straight up; y grows downwards.
        const auto angle = (float) k * juce::MathConstants<float>::pi / 5.0f - juce::MathConstants<float>::halfPi;
        const auto radius = k % 2 == 0 ? outer : inner;
        const juce::Point<float> point (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));

        if (k == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }

    star.closeSubPath();

    if (filled)
    {
        g.setColour (palette::accent());
        g.fillPath (star);
        return;
    }

    g.setColour (hovered ? juce::Colour (starHoverColour) : palette::mutedText().withAlpha (quietIconAlpha));
    g.strokePath (star, juce::PathStrokeType (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace qfx
