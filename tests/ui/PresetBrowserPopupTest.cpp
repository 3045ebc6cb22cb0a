#include "ui/PresetBrowserPopup.h"

#include "kickgen/KickSynth.h"
#include "library/Favourites.h"
#include "support/KickFixtures.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "support/MessagePump.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using qfx::BrowserView;
using qfx::PresetBrowserPopup;
namespace palette = qfx::palette;

namespace
{
constexpr int editorWidth = 400;
constexpr int editorHeight = 710;
constexpr int patienceMs = 20000; // the key cache measures on a low-priority thread of a busy machine

// Logical positions the layout fixes.
constexpr int listX = 21, listTop = 201, listRight = 379;
constexpr int rowHeight = 30;
constexpr int underlineY = 199;

//==============================================================================
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Rendered text and lines here come within 2 of their colour unless a test says otherwise.
::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return widgettest::colourNear (actual, expected, tolerance);
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

/** The colour of the pixel in `area` that differs most from `background`: where a text or icon
    covers a whole pixel, that is its own colour. */
juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    juce::Colour best = background;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); distance (c, background) > distance (best, background))
                best = c;

    return best;
}

/** How many pixels of `area` are within `tolerance` of `colour`. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 4)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

juce::Colour over (juce::Colour base, juce::uint32 layer)
{
    return base.overlaidWith (juce::Colour (layer));
}

//==============================================================================
struct Theme
{
    const char* name;
    bool dark;
};

const Theme themes[] = { { "dark", true }, { "light", false } };

KickEntry entry (const juce::File& folder, const juce::String& fileName, bool isUser, const juce::String& displayName = {})
{
    return { folder.getChildFile (fileName), displayName.isNotEmpty() ? displayName : fileName.toUpperCase(), fileName, isUser };
}

struct PresetBrowserPopupTest : ::testing::Test
{
    void SetUp() override
    {
        savedTheme = qfx::darkTheme;
        favouritesFile().deleteFile(); // every test starts with no favourites on disk
        parent.setSize (editorWidth, editorHeight);
        parent.addChildComponent (popup);
        popup.onKickChosen = [this] (const juce::File& f) { chosen.add (f.getFullPathName()); };
        popup.onFavouritesChanged = [this] { ++favouritesChanged; };
        popup.onRemoveKick = [this] (const juce::File& f) { removed.add (f.getFullPathName()); };
        popup.onAddKicks = [this] { ++addKicks; };
    }

    void TearDown() override { qfx::darkTheme = savedTheme; }

    /** `count` factory kicks named Kick 1.wav, Kick 2.wav, ... */
    void setNumberedEntries (int count, bool isUser = false)
    {
        std::vector<KickEntry> list;

        for (int i = 1; i <= count; ++i)
            list.push_back (entry (temp.folder, "Kick " + juce::String (i) + ".wav", isUser));

        popup.setEntries (std::move (list));
    }

    juce::Image render (const juce::String& snapshotName = {})
    {
        juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true);

        {
            juce::Graphics g (image);
            popup.paintEntireComponent (g, false);
        }

        // Set DUVO_SNAPSHOT_DIR to look at what the tests paint.
        if (const auto* dir = std::getenv ("DUVO_SNAPSHOT_DIR"); dir != nullptr && snapshotName.isNotEmpty())
        {
            const auto file = juce::File (dir).getChildFile ("browser-" + snapshotName + (qfx::darkTheme ? "-dark" : "-light") + ".png");
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat().writeImageToStream (image, stream);
        }

        return image;
    }

    juce::MouseEvent mouseAt (juce::Point<int> point, int clicks = 1, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), point.toFloat(), mods,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &popup, &popup, now, point.toFloat(), now, clicks, false };
    }

    void move (juce::Point<int> point) { popup.mouseMove (mouseAt (point)); }
    void click (juce::Point<int> point) { popup.mouseDown (mouseAt (point)); }

    // What JUCE sends for a double click: two presses, then the double click after the second release.
    void doubleClick (juce::Point<int> point)
    {
        popup.mouseDown (mouseAt (point, 1));
        popup.mouseDown (mouseAt (point, 2));
        popup.mouseDoubleClick (mouseAt (point, 2));
    }

    void wheel (juce::Point<int> point, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        popup.mouseWheelMove (mouseAt (point), details);
    }

    static juce::Point<int> rowPoint (int row, int scroll = 0) { return { listX + 60, listTop + rowHeight * row + 15 - scroll }; }

    KickFixtures::TemporaryFolder temp;
    juce::Component parent;
    juce::StringArray favourites;
    KeyCache keyCache; // not started: lookups only queue unless a test starts it
    PresetBrowserPopup popup { favourites, keyCache };
    juce::StringArray chosen, removed;
    int favouritesChanged = 0;
    int addKicks = 0;
    bool savedTheme = false;
};
} // namespace

//==============================================================================
TEST_F (PresetBrowserPopupTest, CardTabsAndRowsInBothThemes)
{
    // A factory kick and a user kick share a file name: both rows show as current.
    popup.setEntries ({ entry (temp.folder, "Kick 1.wav", false), entry (temp.folder, "Deep.wav", false),
                        entry (temp.folder.getChildFile ("user"), "Kick 1.wav", true), entry (temp.folder, "Tight.wav", false) });
    popup.setCurrentKick (temp.folder.getChildFile ("elsewhere").getChildFile ("Kick 1.wav").getFullPathName());
    popup.show();
    move (rowPoint (1));                                                        // a row hovered first...
    move ({ popup.tabBounds (2).getCentreX(), popup.getTabArea().getY() + 3 }); // ...loses its hover on the tab bar

    for (const auto& theme : themes)
    {
        SCOPED_TRACE (theme.name);
        qfx::darkTheme = theme.dark;
        const auto image = render ("rows");
        const auto panel = palette::panel();

        // Nothing outside the card: the main screen shows around it.
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (200, 165).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (200, 566).getAlpha(), 0);
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 166), palette::panelOutline())); // the 1-pixel outline
        EXPECT_TRUE (colourNear (image.getPixelAt (20, 300), palette::panelOutline()));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 540), panel)); // below the last row

        // Tabs: the selected one underlined in accent with its label in panelText, the others
        // in mutedText; the hovered unselected one tinted.
        const auto tab0 = popup.tabBounds (0), tab1 = popup.tabBounds (1), tab2 = popup.tabBounds (2);
        EXPECT_TRUE (colourNear (image.getPixelAt (tab0.getX() + 10, underlineY), palette::accent()));
        EXPECT_TRUE (colourNear (image.getPixelAt (tab0.getRight() - 11, underlineY), palette::accent()));
        EXPECT_TRUE (colourNear (image.getPixelAt (tab0.getX() + 9, underlineY), panel));
        EXPECT_TRUE (colourNear (image.getPixelAt (tab1.getCentreX(), underlineY), panel));
        EXPECT_TRUE (colourNear (strongestInk (image, tab0.withTrimmedBottom (6), panel), palette::panelText(), 6));
        EXPECT_TRUE (colourNear (strongestInk (image, tab1.withTrimmedBottom (6), panel), palette::mutedText(), 6));
        const auto hoverTint = over (panel, 0x0affffff);
        EXPECT_TRUE (colourNear (image.getPixelAt (tab2.getX() + 3, tab2.getY() + 3), hoverTint, 1));
        EXPECT_TRUE (colourNear (strongestInk (image, tab2.reduced (8, 0).withTrimmedBottom (6), hoverTint), palette::mutedText(), 6));
        EXPECT_TRUE (colourNear (image.getPixelAt (tab1.getX() + 3, tab1.getY() + 3), panel, 0));

        // The rule under the tabs: 1 pixel centred on the tab bar's bottom edge, half on each pixel
        // row (the lower half lies under the first row).
        const auto rule = panel.interpolatedWith (palette::panelDivider().brighter (0.35f), 0.5f);
        EXPECT_TRUE (colourNear (image.getPixelAt (150, listTop - 1), rule, 3));
        EXPECT_TRUE (colourNear (image.getPixelAt (tab0.getX() + 3, listTop - 1), panel, 0)); // 6 pixels short of the ends

        // Rows 0 and 2 are current (same file name), row 1 is plain here.
        const auto currentFill = over (panel, 0x29ec6b21);

        for (const int row : { 0, 2 })
        {
            EXPECT_TRUE (colourNear (image.getPixelAt (listX + 3, rowPoint (row).y), currentFill, 1)) << "row " << row;
            EXPECT_TRUE (colourNear (strongestInk (image, popup.nameBox (row), currentFill), palette::accent(), 6)) << "row " << row;
        }

        EXPECT_TRUE (colourNear (image.getPixelAt (listX + 3, rowPoint (1).y), panel, 0));
        EXPECT_TRUE (colourNear (strongestInk (image, popup.nameBox (1), panel), palette::panelText(), 6));

        // The separator under every row but the last.
        const auto separator = panel.overlaidWith (palette::panelDivider().withAlpha ((juce::uint8) (0x99 / 2)));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, listTop + rowHeight), separator, 3));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, listTop + 4 * rowHeight), panel, 0));

        // No pitch is known (the cache is not running), so the pitch boxes stay empty.
        EXPECT_EQ (countPixels (image, popup.pitchBox (1).reduced (0, 2), panel, 0), 40 * 26);
    }
}

TEST_F (PresetBrowserPopupTest, HoveredRowIsTintedAndCurrentRowWins)
{
    popup.setEntries ({ entry (temp.folder, "A.wav", false), entry (temp.folder, "B.wav", false) });
    popup.setCurrentKick (temp.folder.getChildFile ("A.wav").getFullPathName());
    popup.show();

    for (const auto& theme : themes)
    {
        SCOPED_TRACE (theme.name);
        qfx::darkTheme = theme.dark;
        const auto panel = palette::panel();

        move (rowPoint (1));
        auto image = render ("hover");
        const auto hoverFill = over (panel, 0x0bffffff);
        EXPECT_TRUE (colourNear (image.getPixelAt (listX + 3, rowPoint (1).y), hoverFill, 1));
        EXPECT_TRUE (colourNear (strongestInk (image, popup.nameBox (1), hoverFill), palette::panelText(), 6));

        move (rowPoint (0)); // the current row keeps its own fill under the pointer
        image = render();
        EXPECT_TRUE (colourNear (image.getPixelAt (listX + 3, rowPoint (0).y), over (panel, 0x29ec6b21), 1));
        EXPECT_TRUE (colourNear (image.getPixelAt (listX + 3, rowPoint (1).y), panel, 0));

        popup.mouseExit (mouseAt ({ 0, 0 }));
        image = render();
        EXPECT_TRUE (colourNear (image.getPixelAt (listX + 3, rowPoint (1).y), panel, 0));
    }
}

TEST_F (PresetBrowserPopupTest, StarsShowFavouritesAndHover)
{
    popup.setEntries ({ entry (temp.folder, "A.wav", false), entry (temp.folder, "B.wav", false), entry (temp.folder, "C.wav", false) });
    popup.show();
    favourites.add ("B.wav"); // as if loaded from disk

    for (const auto& theme : themes)
    {
        SCOPED_TRACE (theme.name);
        qfx::darkTheme = theme.dark;
        const auto panel = palette::panel();

        move (popup.starBox (2).getCentre());
        const auto image = render ("stars");

        // Filled star: accent at its centre. Outline stars are hollow; the hovered one is lighter.
        EXPECT_TRUE (colourNear (image.getPixelAt (popup.starBox (1).getCentreX(), popup.starBox (1).getCentreY()), palette::accent()));
        EXPECT_TRUE (colourNear (image.getPixelAt (popup.starBox (0).getCentreX(), popup.starBox (0).getCentreY()), panel, 0));
        const auto idle = strongestInk (image, popup.starBox (0), panel);
        const auto hovered = strongestInk (image, popup.starBox (2), over (panel, 0x0bffffff));
        EXPECT_GT (idle.getRed(), panel.getRed());
        EXPECT_LE (idle.getRed(), over (panel, 0xa68a8074).getRed() + 1);
        EXPECT_GT (hovered.getRed(), over (panel, 0xa68a8074).getRed() + 8);

        // The FAVORITES tab's star is outlined unless that view is open.
        const auto tab1 = popup.tabBounds (1).withTrimmedBottom (3);
        EXPECT_EQ (countPixels (image, tab1, palette::accent()), 0);
        click (popup.tabBounds (1).getCentre());
        EXPECT_GT (countPixels (render ("favourites-view"), tab1, palette::accent()), 8);
        click (popup.tabBounds (0).getCentre());
    }
}

TEST_F (PresetBrowserPopupTest, FavouriteStarGeometry)
{
    // Outer radius 0.48 of the width, first point straight up, inner radius 0.42 of the outer:
    // in a 100-pixel box the points reach y 2 (top), x 4.35 and 95.65 (sides), y 88.8 (lower outer points).
    for (const bool filled : { true, false })
    {
        SCOPED_TRACE (filled ? "filled" : "outline");
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g (image);
            PresetBrowserPopup::drawFavouriteStar (g, { 0.0f, 0.0f, 100.0f, 100.0f }, filled, true);
        }

        int left = 100, right = -1, top = 100, bottom = -1;

        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }

        // The outline's 1.3-pixel stroke is centred on the same edges; its miters stick out further.
        const auto slack = filled ? 1 : 3;
        EXPECT_NEAR (top, 2, slack);
        EXPECT_NEAR (left, 4, slack);
        EXPECT_NEAR (right, 95, slack);
        EXPECT_NEAR (bottom, 88, slack);
        EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), filled ? 255 : 0);

        // The most opaque pixel carries the ink.
        auto ink = juce::Colour();

        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (image.getPixelAt (x, y).getAlpha() > ink.getAlpha())
                    ink = image.getPixelAt (x, y);

        EXPECT_GT (ink.getAlpha(), 240);
        EXPECT_TRUE (colourNear (ink.withAlpha ((juce::uint8) 255), filled ? palette::accent() : juce::Colour (0xffb1aaa2), 2));
    }
}

TEST_F (PresetBrowserPopupTest, ScrollBarAppearsForLongListsAndFollowsTheOffset)
{
    popup.show();

    // Twelve rows (360 pixels) fit in the 362-pixel list; thirteen do not.
    setNumberedEntries (12);
    EXPECT_TRUE (popup.scrollThumb().isEmpty());
    wheel (rowPoint (3), -1.0f);
    EXPECT_EQ (popup.getScrollOffset(), 0);

    setNumberedEntries (13);
    ASSERT_FALSE (popup.scrollThumb().isEmpty());
    wheel (rowPoint (3), -1.0f);
    EXPECT_EQ (popup.getScrollOffset(), 28); // clamped to 390 - 362

    // 100 kicks: thumb max (round (362 / 3000 x 354), 24) = 43 high, travelling 311 pixels.
    setNumberedEntries (100);
    wheel (rowPoint (3), 1.0f);
    wheel (rowPoint (3), 1.0f);
    EXPECT_EQ (popup.getScrollOffset(), 0);

    struct Case
    {
        float wheelDelta; // applied from the offset of the previous case
        int offset;
        int thumbTop;
    };

    const Case cases[] = { { 0.0f, 0, 205 }, { -1.0f, 72, 205 + 8 /* round (72 / 2638 x 311) */ }, { -100.0f, 2638, 516 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        wheel (rowPoint (3), c.wheelDelta);
        ASSERT_EQ (popup.getScrollOffset(), c.offset);
        EXPECT_EQ (popup.scrollThumb(), juce::Rectangle<int> (373, c.thumbTop, 3, 43));

        for (const auto& theme : themes)
        {
            SCOPED_TRACE (theme.name);
            qfx::darkTheme = theme.dark;
            const auto image = render (c.offset == 72 ? "long-list" : "");
            const auto track = palette::panel().overlaidWith (palette::panelDivider().brighter (0.25f));
            const auto thumb = track.overlaidWith (palette::mutedText().withAlpha ((juce::uint8) 0x8c));

            // Down the bar's middle column: track, then the thumb exactly where it should be, then track.
            int first = -1, last = -1;

            for (int y = listTop + 4; y < listTop + 362 - 4; ++y)
            {
                const auto pixel = image.getPixelAt (374, y);
                const auto roundedEnd = y == listTop + 4 || y == listTop + 362 - 5;
                EXPECT_TRUE (roundedEnd || distance (pixel, thumb) < 12 || distance (pixel, track) < 12) << "y " << y;

                if (distance (pixel, thumb) < distance (pixel, track))
                {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }

            EXPECT_EQ (first, c.thumbTop);
            EXPECT_EQ (last, c.thumbTop + 42);
        }
    }
}

TEST_F (PresetBrowserPopupTest, EmptyViewsExplainThemselves)
{
    popup.setEntries ({}); // no kicks at all
    popup.show();

    struct Case
    {
        BrowserView view;
        int tab;
        const char* text;
    };

    const Case cases[] = { { BrowserView::allKicks, 0, "No kicks installed." },
                           { BrowserView::favourites, 1, "Tap a star to keep your favourite kicks here." },
                           { BrowserView::user, 2, "Drop your own kicks anywhere on DUVO, or use the button below." } };

    for (const auto& c : cases)
    {
        click (popup.tabBounds (c.tab).getCentre());
        ASSERT_EQ (popup.getView(), c.view);
        EXPECT_EQ (popup.emptyViewText(), c.text);

        for (const auto& theme : themes)
        {
            SCOPED_TRACE (juce::String (c.text) + " " + theme.name);
            qfx::darkTheme = theme.dark;
            const auto image = render ("empty-" + juce::String (c.tab));
            const auto list = popup.getListArea();
            const auto textBox = juce::Rectangle<int> (list.getX() + 26, list.getY() + 10, list.getWidth() - 52, list.getHeight() - 20);

            // The text is drawn in mutedText inside its box, and nothing is drawn in the list outside it.
            EXPECT_TRUE (colourNear (strongestInk (image, textBox, palette::panel()), palette::mutedText(), 8));
            // (The list's first pixel row carries half the tab rule; its last rows reach the card's rounded corner.)
            EXPECT_EQ (countPixels (image, list.withRight (textBox.getX()).withTrimmedTop (1).withTrimmedBottom (8), palette::panel(), 0),
                       26 * (list.getHeight() - 9));
            EXPECT_TRUE (popup.scrollThumb().isEmpty());
        }
    }
}

TEST_F (PresetBrowserPopupTest, NeighbourPathWrapsWithinTheCurrentView)
{
    const auto user = temp.folder.getChildFile ("user");
    popup.setEntries ({ entry (temp.folder, "A.wav", false), entry (user, "B.wav", true),
                        entry (user, "C.wav", true), entry (temp.folder, "D.wav", false) });
    const auto path = [&] (const char* name, bool isUser) { return (isUser ? user : temp.folder).getChildFile (name).getFullPathName(); };
    popup.show();
    favourites = { "B.wav", "D.wav" };

    struct Case
    {
        int tab;
        juce::String from;
        int delta;
        juce::String expected;
    };

    const auto elsewhere = temp.folder.getChildFile ("other").getChildFile ("C.wav").getFullPathName();
    const Case cases[] = {
        { 0, path ("A.wav", false), +1, path ("B.wav", true) },
        { 0, path ("B.wav", true), -1, path ("A.wav", false) },
        { 0, path ("A.wav", false), -1, path ("D.wav", false) }, // below the first: the last
        { 0, path ("D.wav", false), +1, path ("A.wav", false) }, // past the last: the first
        { 0, path ("D.wav", false), +2, path ("A.wav", false) }, // past the last is always the first
        { 0, elsewhere, +1, path ("D.wav", false) },             // matched by file name only
        { 0, "/nowhere/X.wav", +1, path ("A.wav", false) },      // not listed: the first for +1
        { 0, "/nowhere/X.wav", -1, path ("D.wav", false) },      // and the last for -1
        { 0, {}, +1, path ("A.wav", false) },
        { 1, path ("B.wav", true), -1, path ("D.wav", false) },
        { 1, path ("D.wav", false), +1, path ("B.wav", true) },
        { 1, path ("A.wav", false), +1, path ("B.wav", true) }, // not a favourite
        { 1, path ("A.wav", false), -1, path ("D.wav", false) },
        { 2, path ("C.wav", true), +1, path ("B.wav", true) },
        { 2, path ("D.wav", false), -1, path ("C.wav", true) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tab) + " " + c.from + " " + juce::String (c.delta));
        click (popup.tabBounds (c.tab).getCentre());
        EXPECT_EQ (popup.neighbourPath (c.from, c.delta), c.expected);
    }

    // An empty view gives nothing.
    favourites.clear();
    click (popup.tabBounds (1).getCentre());
    EXPECT_EQ (popup.neighbourPath (path ("A.wav", false), 1), juce::String());
    EXPECT_EQ (popup.neighbourPath ({}, -1), juce::String());
}

TEST_F (PresetBrowserPopupTest, HomeEndAndPageKeysGoAPageOfShownRowsAndStopAtTheEnds)
{
    setNumberedEntries (30, true);
    popup.show();
    const auto kick = [this] (int row) { return row < 0 ? juce::String ("/nowhere/X.wav")
                                                        : temp.folder.getChildFile ("Kick " + juce::String (row + 1) + ".wav").getFullPathName(); };

    // The ALL KICKS list shows 12 whole rows; the USER list, over its add button, 10.
    struct Case
    {
        int tab;
        int from;
        int key;
        int expected;
    };
    const Case cases[] = {
        { 0, 0, juce::KeyPress::pageDownKey, 12 },
        { 0, 20, juce::KeyPress::pageDownKey, 29 },
        { 0, 29, juce::KeyPress::pageDownKey, 29 },
        { 0, 13, juce::KeyPress::pageUpKey, 1 },
        { 0, 5, juce::KeyPress::pageUpKey, 0 },
        { 0, 7, juce::KeyPress::homeKey, 0 },
        { 0, 7, juce::KeyPress::endKey, 29 },
        { 0, -1, juce::KeyPress::pageDownKey, 0 }, // not listed: Home and Page Down give the first
        { 0, -1, juce::KeyPress::homeKey, 0 },
        { 0, -1, juce::KeyPress::pageUpKey, 29 }, // End and Page Up the last
        { 0, -1, juce::KeyPress::endKey, 29 },
        { 2, 0, juce::KeyPress::pageDownKey, 10 },
        { 2, 15, juce::KeyPress::pageUpKey, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tab) + ": " + juce::KeyPress (c.key).getTextDescription() + " from " + juce::String (c.from));
        click (popup.tabBounds (c.tab).getCentre());
        EXPECT_EQ (popup.listKeyPath (kick (c.from), juce::KeyPress (c.key)), kick (c.expected));
    }

    // Other keys are not list keys; an empty view has nowhere to go.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::upKey), juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress ('a') })
        EXPECT_EQ (popup.listKeyPath (kick (3), key), juce::String()) << key.getTextDescription();

    click (popup.tabBounds (1).getCentre());
    EXPECT_EQ (popup.listKeyPath (kick (3), juce::KeyPress (juce::KeyPress::endKey)), juce::String());
}

TEST_F (PresetBrowserPopupTest, ClicksChooseKicksAndDoubleClicksClose)
{
    setNumberedEntries (20);
    popup.show();

    click (rowPoint (2));
    EXPECT_EQ (chosen, juce::StringArray (temp.folder.getChildFile ("Kick 3.wav").getFullPathName()));
    EXPECT_TRUE (popup.isVisible()); // the browser stays open

    // The click lands on the row under the pointer once scrolled.
    wheel (rowPoint (2), -1.0f);
    ASSERT_EQ (popup.getScrollOffset(), 72);
    click (rowPoint (3, 72));
    EXPECT_EQ (chosen[1], temp.folder.getChildFile ("Kick 4.wav").getFullPathName());
    click ({ listX + 60, listTop + 1 }); // the top of the list, scrolled: row 72 / 30 = 2
    EXPECT_EQ (chosen[2], temp.folder.getChildFile ("Kick 3.wav").getFullPathName());

    // A double click on a star toggles twice and keeps the browser open.
    doubleClick (popup.starBox (4).getCentre());
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (chosen.size(), 3);
    EXPECT_EQ (favouritesChanged, 2);

    // A double click on a row chooses the kick and closes the browser.
    doubleClick (rowPoint (5, 72));
    EXPECT_EQ (chosen[3], temp.folder.getChildFile ("Kick 6.wav").getFullPathName());
    EXPECT_FALSE (popup.isVisible());

    // A click outside the card closes it; clicks elsewhere on the card do nothing.
    popup.show();
    EXPECT_EQ (popup.getScrollOffset(), 72); // kept while hidden
    click ({ 20, 300 });                     // the card's outline, left of the list
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (chosen.size(), 5);
    click ({ 10, 300 });
    EXPECT_FALSE (popup.isVisible());
}

TEST_F (PresetBrowserPopupTest, StarsToggleTheSharedFavouritesFile)
{
    setNumberedEntries (14);
    popup.show();

    click (popup.starBox (1).getCentre());
    EXPECT_EQ (favourites, juce::StringArray ("Kick 2.wav"));
    EXPECT_EQ (readFavouritesFile().ids, juce::StringArray ("Kick 2.wav"));
    EXPECT_EQ (favouritesChanged, 1);
    EXPECT_TRUE (chosen.isEmpty());

    click (popup.starBox (1).getCentre());
    EXPECT_TRUE (favourites.isEmpty());
    EXPECT_TRUE (readFavouritesFile().ids.isEmpty());
    EXPECT_EQ (favouritesChanged, 2);

    // Another instance's change shows the next time the browser opens.
    writeFavouritesFile ({ "Kick 1.wav", "Kick 2.wav", "Kick 3.wav", "Kick 4.wav", "Kick 5.wav", "Kick 6.wav", "Kick 7.wav",
                           "Kick 8.wav", "Kick 9.wav", "Kick 10.wav", "Kick 11.wav", "Kick 12.wav", "Kick 13.wav" });
    popup.dismiss();
    popup.show();
    EXPECT_EQ (favourites.size(), 13);

    // In FAVORITES, un-starring the last row drops it at once and pulls the offset back in range.
    click (popup.tabBounds (1).getCentre());
    EXPECT_EQ (favouritesChanged, 3); // the view changed
    wheel (rowPoint (3), -1.0f);
    ASSERT_EQ (popup.getScrollOffset(), 28); // 13 rows: 390 - 362
    click (popup.starBox (12).getCentre());
    EXPECT_FALSE (favourites.contains ("Kick 13.wav"));
    EXPECT_FALSE (readFavouritesFile().ids.contains ("Kick 13.wav"));
    EXPECT_EQ (popup.visibleEntries().size(), 12u);
    EXPECT_EQ (popup.getScrollOffset(), 0);
    EXPECT_EQ (favouritesChanged, 4);
}

TEST_F (PresetBrowserPopupTest, AStarDoesWhatItShowsWhateverAnotherInstanceDidSince)
{
    setNumberedEntries (14);
    popup.show();
    juce::StringArray other; // another instance's copy

    // It stars Kick 2 after this browser read the file: the empty star still adds it.
    ASSERT_TRUE (setFavouriteId (other, "Kick 2.wav", true).ok);
    click (popup.starBox (1).getCentre());
    EXPECT_EQ (favourites, juce::StringArray ("Kick 2.wav"));
    EXPECT_EQ (readFavouritesFile().ids, juce::StringArray ("Kick 2.wav"));

    // It un-stars it: the lit star still removes it.
    ASSERT_TRUE (setFavouriteId (other, "Kick 2.wav", false).ok);
    click (popup.starBox (1).getCentre());
    EXPECT_TRUE (favourites.isEmpty());
    EXPECT_TRUE (readFavouritesFile().ids.isEmpty());

    // The list re-read while FAVORITES is open and scrolled: the view and its offset follow.
    favourites = { "Kick 1.wav", "Kick 2.wav", "Kick 3.wav", "Kick 4.wav", "Kick 5.wav", "Kick 6.wav", "Kick 7.wav",
                   "Kick 8.wav", "Kick 9.wav", "Kick 10.wav", "Kick 11.wav", "Kick 12.wav", "Kick 13.wav" };
    click (popup.tabBounds (1).getCentre());
    wheel (rowPoint (3), -1.0f);
    ASSERT_EQ (popup.getScrollOffset(), 28);
    favourites.removeRange (1, 12);
    popup.favouritesReloaded();
    EXPECT_EQ (popup.visibleEntries().size(), 1u);
    EXPECT_EQ (popup.getScrollOffset(), 0);
}

TEST_F (PresetBrowserPopupTest, TabsSwitchViewsAndTheWheelScrollsOnlyOverTheList)
{
    setNumberedEntries (40);
    popup.show();
    wheel (rowPoint (1), -2.0f);
    ASSERT_EQ (popup.getScrollOffset(), 144);

    // Over the tab bar, the card's margins or outside the card the wheel does nothing.
    for (const auto point : { juce::Point<int> (200, 180), juce::Point<int> (200, 563), juce::Point<int> (20, 300),
                              juce::Point<int> (200, 100) })
    {
        wheel (point, -1.0f);
        EXPECT_EQ (popup.getScrollOffset(), 144) << point.toString();
    }

    // Selecting the current tab changes nothing; another tab resets the scroll and reports.
    click (popup.tabBounds (0).getCentre());
    EXPECT_EQ (favouritesChanged, 0);
    EXPECT_EQ (popup.getScrollOffset(), 144);

    click ({ popup.tabBounds (2).getRight() - 1, popup.getTabArea().getCentreY() });
    EXPECT_EQ (popup.getView(), BrowserView::user);
    EXPECT_EQ (popup.getScrollOffset(), 0);
    EXPECT_EQ (favouritesChanged, 1);
    EXPECT_EQ (popup.getListArea(), juce::Rectangle<int> (21, 201, 358, 328));
    EXPECT_EQ (popup.getAddArea(), juce::Rectangle<int> (31, 534, 338, 24));
    EXPECT_TRUE (popup.getAddButton().isVisible());
    EXPECT_EQ (popup.getAddButton().getBounds(), popup.getAddArea());
    EXPECT_TRUE (popup.visibleEntries().empty()); // none of them is a user kick

    click ({ popup.tabBounds (1).getX(), popup.getTabArea().getCentreY() });
    EXPECT_EQ (popup.getView(), BrowserView::favourites);
    EXPECT_EQ (popup.getListArea(), juce::Rectangle<int> (21, 201, 358, 362));
    EXPECT_TRUE (popup.getAddArea().isEmpty());
    EXPECT_FALSE (popup.getAddButton().isVisible());
}

TEST_F (PresetBrowserPopupTest, RemovalNeedsConfirmation)
{
    const auto user = temp.folder.getChildFile ("user");
    std::vector<KickEntry> list { entry (temp.folder, "Factory.wav", false) };

    for (int i = 1; i <= 12; ++i)
        list.push_back (entry (user, "Mine " + juce::String (i) + ".wav", true));

    popup.setEntries (std::move (list));
    popup.show();
    popup.showUserView();
    ASSERT_EQ (popup.getView(), BrowserView::user);
    ASSERT_EQ (popup.visibleEntries().size(), 12u);
    const auto minePath = [&] (int i) { return user.getChildFile ("Mine " + juce::String (i) + ".wav").getFullPathName(); };

    const auto openConfirmation = [&] (int row) {
        move (popup.removeBox (row).getCentre());
        click (popup.removeBox (row).getCentre());
        ASSERT_TRUE (popup.isConfirmingRemoval());
        EXPECT_EQ (popup.getPendingRemovalPath(), minePath (row + 1));
        EXPECT_FALSE (popup.getAddButton().isEnabled());
    };

    // CANCEL, a star, a tab and a click outside the card only close the box.
    for (const auto point : { popup.cancelButtonBox().getCentre(), popup.starBox (0).getCentre(),
                              popup.tabBounds (0).getCentre(), juce::Point<int> (5, 5) })
    {
        SCOPED_TRACE (point.toString());
        openConfirmation (1);
        click (point);
        EXPECT_FALSE (popup.isConfirmingRemoval());
        EXPECT_TRUE (popup.getAddButton().isEnabled());
        EXPECT_TRUE (popup.isVisible());
        EXPECT_EQ (popup.getView(), BrowserView::user);
        EXPECT_TRUE (favourites.isEmpty());
    }

    EXPECT_TRUE (removed.isEmpty());
    EXPECT_TRUE (chosen.isEmpty());

    // Escape closes the box first, then the browser.
    openConfirmation (0);
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (popup.isConfirmingRemoval());
    EXPECT_TRUE (popup.isVisible());

    // REMOVE reports the kick once.
    openConfirmation (2);
    click (popup.removeButtonBox().getCentre());
    EXPECT_FALSE (popup.isConfirmingRemoval());
    EXPECT_EQ (removed, juce::StringArray (minePath (3)));

    // A double click on a cross lying under the REMOVE button asks, and does not remove at once.
    const auto rowUnderRemove = (popup.removeButtonBox().getCentreY() - listTop) / rowHeight;
    ASSERT_TRUE (popup.removeBox (rowUnderRemove).intersects (popup.removeButtonBox()));
    doubleClick (popup.removeBox (rowUnderRemove).getCentre());
    EXPECT_TRUE (popup.isConfirmingRemoval());
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (removed.size(), 1);

    // Nor does a double click on REMOVE choose the row lying under it.
    doubleClick (popup.removeButtonBox().getCentre());
    EXPECT_EQ (removed.size(), 2);
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_FALSE (popup.isConfirmingRemoval());
    EXPECT_TRUE (popup.isVisible());

    // Only user kicks have a cross: in ALL KICKS the same spot chooses the kick.
    click (popup.tabBounds (0).getCentre());
    click (popup.removeBox (0).getCentre());
    EXPECT_FALSE (popup.isConfirmingRemoval());
    EXPECT_EQ (chosen, juce::StringArray (temp.folder.getChildFile ("Factory.wav").getFullPathName()));

    // Dismissing drops a pending removal.
    popup.showUserView();
    openConfirmation (0);
    popup.dismiss();
    EXPECT_FALSE (popup.isConfirmingRemoval());
    EXPECT_FALSE (popup.getAddButton().isVisible());
}

TEST_F (PresetBrowserPopupTest, ConfirmationBoxInBothThemes)
{
    const auto user = temp.folder.getChildFile ("user");
    popup.setEntries ({ entry (user, "Mine.wav", true, "MINE"), entry (user, "Other.wav", true, "OTHER") });
    popup.show();
    popup.showUserView();
    move (popup.removeBox (0).getCentre());

    EXPECT_EQ (popup.confirmationBox(), juce::Rectangle<int> (32, 291, 336, 148));
    EXPECT_EQ (popup.cancelButtonBox(), juce::Rectangle<int> (48, 389, 147, 34));
    EXPECT_EQ (popup.removeButtonBox(), juce::Rectangle<int> (205, 389, 147, 34));

    for (const auto& theme : themes)
    {
        SCOPED_TRACE (theme.name);
        qfx::darkTheme = theme.dark;
        const auto panel = palette::panel();

        // The hovered user row shows its cross, in accent when the pointer is on it.
        auto image = render ("cross");
        EXPECT_TRUE (colourNear (strongestInk (image, popup.removeBox (0), over (panel, 0x0bffffff)), palette::accent(), 40));
        EXPECT_EQ (countPixels (image, popup.removeBox (1), panel, 0), 17 * 17); // not on the other row

        click (popup.removeBox (0).getCentre());
        image = render ("confirm");

        const auto dimmed = panel.overlaidWith (juce::Colour (0x8c000000));
        const auto boxFill = palette::panel().brighter (0.1f);
        EXPECT_TRUE (colourNear (image.getPixelAt (25, 545), dimmed, 1)); // the card around the box
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 170), dimmed, 1));
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0); // still nothing outside the card
        EXPECT_TRUE (colourNear (image.getPixelAt (40, 365), boxFill, 1));
        EXPECT_TRUE (colourNear (image.getPixelAt (52, 406), palette::panelOutline(), 1));                       // CANCEL
        EXPECT_TRUE (colourNear (image.getPixelAt (209, 406), over (boxFill, 0xd9ec6b21), 1));                   // REMOVE
        EXPECT_TRUE (colourNear (strongestInk (image, { 48, 307, 304, 38 }, boxFill), palette::panelText(), 8)); // question
        EXPECT_TRUE (colourNear (strongestInk (image, { 48, 349, 304, 20 }, boxFill), palette::accent(), 8));    // kick name
        EXPECT_TRUE (colourNear (strongestInk (image, popup.cancelButtonBox().reduced (8), palette::panelOutline()),
                                 palette::panelText(), 8));
        EXPECT_TRUE (colourNear (strongestInk (image, popup.removeButtonBox().reduced (8), over (boxFill, 0xd9ec6b21)),
                                 palette::accentInk(), 8));

        move (popup.removeButtonBox().getCentre());
        EXPECT_TRUE (colourNear (render ("confirm-hover").getPixelAt (209, 406), palette::accent(), 1));
        move (popup.cancelButtonBox().getCentre());
        image = render();
        EXPECT_TRUE (colourNear (image.getPixelAt (52, 406), palette::panelOutline().brighter (0.25f), 1));
        EXPECT_TRUE (colourNear (image.getPixelAt (209, 406), over (boxFill, 0xd9ec6b21), 1));

        EXPECT_TRUE (popup.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        move (popup.removeBox (0).getCentre());
    }
}

TEST_F (PresetBrowserPopupTest, KeysAndShowing)
{
    setNumberedEntries (100);
    favourites.add ("stale.wav");
    writeFavouritesFile ({ "Kick 7.wav" });
    popup.show();
    EXPECT_EQ (favourites, juce::StringArray ("Kick 7.wav")); // reloaded from disk
    EXPECT_EQ (popup.getBounds(), parent.getLocalBounds());

    // Only a plain Escape is the browser's; the editor handles arrows and Return.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0),
                             juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0),
                             juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0),
                             juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::upKey),
                             juce::KeyPress (juce::KeyPress::downKey) })
    {
        EXPECT_FALSE (popup.keyPressed (key)) << key.getTextDescription();
        EXPECT_TRUE (popup.isVisible());
    }

    // scrollToCurrent scrolls the least that shows the whole row; nothing for an unlisted kick.
    popup.setCurrentKick (temp.folder.getChildFile ("Kick 51.wav").getFullPathName());
    EXPECT_EQ (popup.getCurrentFileName(), "Kick 51.wav");
    popup.scrollToCurrent();
    EXPECT_EQ (popup.getScrollOffset(), 50 * 30 + 30 - 362);
    popup.setCurrentKick (temp.folder.getChildFile ("Kick 48.wav").getFullPathName());
    popup.scrollToCurrent();
    EXPECT_EQ (popup.getScrollOffset(), 50 * 30 + 30 - 362); // already in view
    popup.setCurrentKick (temp.folder.getChildFile ("Kick 4.wav").getFullPathName());
    popup.scrollToCurrent();
    EXPECT_EQ (popup.getScrollOffset(), 90);
    popup.setCurrentKick ("/elsewhere/Unlisted.wav");
    popup.scrollToCurrent();
    EXPECT_EQ (popup.getScrollOffset(), 90);

    // A shorter list pulls the offset back into range.
    setNumberedEntries (14);
    EXPECT_EQ (popup.getScrollOffset(), 14 * 30 - 362);

    EXPECT_TRUE (popup.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (popup.isVisible());
}

TEST_F (PresetBrowserPopupTest, AddButtonReportsAndShowsOnlyInTheUserView)
{
    popup.show();
    EXPECT_FALSE (popup.getAddButton().isVisible());
    EXPECT_EQ (popup.getAddButton().getButtonText(), "+  ADD KICKS");
    EXPECT_FALSE (popup.getAddButton().getWantsKeyboardFocus());

    popup.showUserView();
    ASSERT_TRUE (popup.getAddButton().isVisible());
    popup.getAddButton().triggerClick();
    EXPECT_TRUE (testpump::until ([this] { return addKicks == 1; }, 2000));

    popup.dismiss();
    EXPECT_FALSE (popup.getAddButton().isVisible());
    popup.show();
    EXPECT_TRUE (popup.getAddButton().isVisible()); // the view survives hiding

    for (const auto& theme : themes)
    {
        qfx::darkTheme = theme.dark;
        popup.applyColours();
        EXPECT_EQ (popup.getAddButton().findColour (juce::TextButton::buttonColourId), palette::panelOutline());
        EXPECT_EQ (popup.getAddButton().findColour (juce::TextButton::textColourOffId), palette::panelText());
    }
}

TEST_F (PresetBrowserPopupTest, PitchLabelsAppearOnceTheKeyCacheHasMeasured)
{
    const auto& kickA = kickgen::factoryKicks[0]; // settles on A1
    const auto& kickB = kickgen::factoryKicks[1]; // settles on C2
    const auto fileA = temp.file ("Deep.wav"), fileB = temp.file ("Punchy.wav");
    ASSERT_TRUE (KickFixtures::writeWav (fileA, kickgen::renderKick (kickA), kickA.sampleRate, 16));
    ASSERT_TRUE (KickFixtures::writeWav (fileB, kickgen::renderKick (kickB), kickB.sampleRate, 16));

    popup.setEntries ({ makeKickEntry (fileA), makeKickEntry (fileB) });
    popup.setCurrentKick (fileB.getFullPathName());
    popup.show();

    int notifications = 0;
    keyCache.onChange = [&] { ++notifications; popup.repaint(); };

    // Painting asks for both pitches without waiting: nothing shows yet, both are queued.
    auto image = render();
    const auto panel = palette::panel();
    const auto currentFill = over (panel, 0x29ec6b21);
    EXPECT_EQ (countPixels (image, popup.pitchBox (0).reduced (0, 2), panel, 0), 40 * 26);
    EXPECT_EQ (countPixels (image, popup.pitchBox (1).reduced (0, 2), currentFill, 1), 40 * 26);
    EXPECT_EQ (keyCache.getNumQueued(), 2);

    keyCache.startThread (juce::Thread::Priority::low);
    PitchInfo pitch;
    ASSERT_TRUE (testpump::until ([&] { return notifications > 0 && keyCache.getNumQueued() == 0; }, patienceMs));
    ASSERT_TRUE (keyCache.lookup (fileA.getFullPathName(), pitch));

    for (const auto& theme : themes)
    {
        SCOPED_TRACE (theme.name);
        qfx::darkTheme = theme.dark;
        image = render ("pitch");

        // Each label is the measured note, drawn right-aligned in the pitch box in the row's text colour.
        struct Row
        {
            int index;
            const char* text;
            juce::Colour background, ink;
        };

        for (const Row& row : { Row { 0, "A1", palette::panel(), palette::panelText() },
                                Row { 1, "C2", over (palette::panel(), 0x29ec6b21), palette::accent() } })
        {
            SCOPED_TRACE (row.text);
            const auto box = popup.pitchBox (row.index);
            EXPECT_TRUE (colourNear (strongestInk (image, box, row.background), row.ink, 6));

            juce::Image expected (juce::Image::ARGB, editorWidth, editorHeight, true);
            {
                juce::Graphics g (expected);
                g.setColour (row.background);
                g.fillRect (box);
                g.setColour (row.ink);
                g.setFont (qfx::Fonts::semiBold (13.5f));
                g.drawText (row.text, box, juce::Justification::centredRight, false);
            }

            // Away from the lines along its top and bottom, the box holds exactly that text.
            int differing = 0;
            for (int y = box.getY() + 2; y < box.getBottom() - 2; ++y)
                for (int x = box.getX(); x < box.getRight(); ++x)
                    differing += distance (image.getPixelAt (x, y), expected.getPixelAt (x, y)) > 3 ? 1 : 0;

            EXPECT_EQ (differing, 0);
        }
    }

    keyCache.onChange = nullptr;
}
