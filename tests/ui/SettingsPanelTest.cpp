/*
 * Exercises the settings panel through synthetic clicks: its layout, tabs, choice callbacks,
 * texts, painted pixels and update check. The fixture gives panels a look and feel, a temporary
 * file for the remembered announcement, and a replacement for `openUrl` that records addresses in
 * `opened` instead of launching a browser. Update tests run a real `UpdateService` against a local
 * HTTP server or an unreachable address, and pump messages until the check ends. A panel refers to
 * its service, so tests create the service first and the panel is destroyed before it. The theme
 * is process-wide state, which a guard in the fixture puts back after each test.
 */
#include "ui/SettingsPanel.h"

#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"
#include "support/KickFixtures.h"
#include "support/WidgetTestSupport.h"
#include "ui/Palette.h"
#include "ui/ProductLinks.h"
#include "ui/QFXLookAndFeel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using widgettest::colourNear;

namespace
{
constexpr int waitForCheckMs = 30000; // generous: the machine may be busy compiling

const juce::String unreachableText ("Could not reach the update service. Check your internet connection.");
const juce::String openingRememberedText (
    "Could not reach the update service. Opening the page for the version last announced.");
const juce::String latestText ("You are running the latest version.");

/** A left click on the middle of `target`, delivered as the mouse would. */
void click (juce::Component& target)
{
    // The events go straight to the target's handlers without hit testing, so the panel needs no
    // window on the desktop. It also means that a hidden or covered child would still receive the
    // click.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();

    const juce::MouseEvent down (source, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, centre, now, 1, false);
    // The release is at the same point as the press, with no drag and a click count of 1. A JUCE
    // button normally fires on the release, and only if the pointer is still over it, so both
    // events are needed.
    const juce::MouseEvent up (source, centre, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                               0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, centre, now, 1, false);
    target.mouseDown (down);
    target.mouseUp (up);
}

// Fills the image with an opaque, known colour before painting, so that the result of blending a
// translucent layer over it can be calculated.
juce::Image paintOver (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

// Falls back to the look and feel's colour when the label has none of its own.
juce::Colour textColour (const juce::Label& label) { return label.findColour (juce::Label::textColourId); }

/** When DUVO_SNAPSHOT_DIR is set, paints `panel` over a stand-in for the main screen (so the
    dimming shows) and writes it there as "<name>.png", for looking at. */
void saveSnapshot (juce::Component& panel, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("DUVO_SNAPSHOT_DIR", {});

    if (folder.isEmpty())
        return;

    juce::Image shot (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        // The inner scope ends the graphics context before the image is encoded.
        juce::Graphics g (shot);
        g.setGradientFill (juce::ColourGradient (qfx::palette::textureHigh(), 0, 0, qfx::palette::textureLow(),
                                                 (float) panel.getWidth(), (float) panel.getHeight(), false));
        g.fillAll();
        g.setColour (qfx::palette::headlineText());
        g.setFont (40.0f);
        g.drawText ("DUVO", 0, 0, panel.getWidth(), 120, juce::Justification::centred);
        panel.paintEntireComponent (g, false);
    }

    const auto file = juce::File (folder).getChildFile (name + ".png");
    // A JUCE file output stream appends to an existing file, so an older snapshot has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // A fatal assertion returns only from this helper. The calling test is marked as failed but
    // carries on.
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (shot, out);
}

/** Restores the process-wide theme a test changes. */
struct ThemeGuard
{
    // Running in a destructor, the restore also happens when a fatal assertion ends the test
    // early.
    ~ThemeGuard() { qfx::darkTheme = saved; }
    const bool saved = qfx::darkTheme;
};
} // namespace

//==============================================================================
class SettingsPanelTest : public ::testing::Test
{
protected:
    /** A panel sized to the editor's logical area and shown, as the editor shows it. */
    std::unique_ptr<qfx::SettingsPanel> makePanel (UpdateService& service)
    {
        auto panel = std::make_unique<qfx::SettingsPanel> (service);
        panel->setLookAndFeel (&lookAndFeel);
        // The bounds and pixel positions expected in the tests below hold for this size only.
        panel->setSize (400, 710);
        // Passing false leaves out the query parameters, so `opened` holds addresses without them.
        // The lambda captures the fixture, which outlives panels local to a test.
        panel->openUrl = [this] (const juce::URL& url) { opened.add (url.toString (false)); };
        // Shown last, because becoming visible is what brings the update display up to date.
        panel->setVisible (true);
        return panel;
    }

    /** Presses the update button and waits until the check has ended. */
    static void pressUpdate (qfx::SettingsPanel& panel)
    {
        click (panel.updateButton);
        // The button must be seen disabled first. Otherwise a press that started nothing would
        // satisfy the wait below at once, and the test would go on to read an old status.
        EXPECT_FALSE (panel.updateButton.isEnabled());
        EXPECT_EQ (panel.updateStatus.getText(), "Checking...");
        EXPECT_EQ (textColour (panel.updateStatus), qfx::palette::mutedText());
        // The button becoming enabled again is the sign that the check has ended, whatever its
        // outcome. The answer reaches the panel while the pump runs, so a plain sleep would not
        // do.
        EXPECT_TRUE (testpump::until ([&] { return panel.updateButton.isEnabled(); }, waitForCheckMs));
    }

    void rememberAnnouncement (const char* version, const char* url)
    {
        // Writes by hand the file in which the service keeps its last announcement. Call it before
        // creating the service, so that the version is already there when the service first needs
        // it.
        remembered.getParentDirectory().createDirectory();
        juce::XmlElement root ("DUVO_UPDATE");
        root.setAttribute ("version", version);
        root.setAttribute ("url", url);
        ASSERT_TRUE (root.writeTo (remembered));
    }

    // Declared first, so the theme is saved before the other members are built and restored after
    // they are gone.
    ThemeGuard themeGuard;
    // Panels use this object without owning it. As a fixture member it outlives the panels that
    // tests create locally.
    qfx::QFXLookAndFeel lookAndFeel; // the editor's
    KickFixtures::TemporaryFolder folder;
    // Initialised from `folder`, so it must stay declared after it.
    const juce::File remembered { folder.folder.getChildFile ("update.xml") };
    juce::StringArray opened;
};

TEST_F (SettingsPanelTest, LaysOutCardTabsAndPagesInTheEditorArea)
{
    UpdateService service ({}, remembered);
    const auto panel = makePanel (service);
    auto& p = *panel;

    // The card leaves 10 pixels at the sides and 14 above and below: 400 - 20 = 380 and 710 - 28 =
    // 682. The tab area is inset by another 12 at each side and holds two rows of 30 with a gap of
    // 6, which makes 66.
    EXPECT_EQ (p.getCardArea().toString(), "10 14 380 682");
    EXPECT_EQ (p.getTabArea().toString(), "22 52 356 66");

    // The four titles share one rectangle, and the pages overlap below them, because only one page
    // is visible at a time. Paired buttons split the width of 356 into 173 + 10 + 173. The two
    // tallest texts end at 684, which is 12 above the card's lower edge at 696.
    const struct
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { &p.closeButton, { 353, 27, 24, 24 } },
        { &p.displayTab, { 83, 52, 114, 30 } },
        { &p.versionTab, { 203, 52, 114, 30 } },
        { &p.updatesTab, { 83, 88, 114, 30 } },
        { &p.helpTab, { 203, 88, 114, 30 } },
        { &p.displayTitle, { 22, 136, 356, 26 } },
        { &p.versionTitle, { 22, 136, 356, 26 } },
        { &p.updatesTitle, { 22, 136, 356, 26 } },
        { &p.helpTitle, { 22, 136, 356, 26 } },
        { &p.windowSizeLabel, { 22, 176, 356, 20 } },
        { &p.scale75Button, { 22, 202, 173, 36 } },
        { &p.scale100Button, { 205, 202, 173, 36 } },
        { &p.appearanceLabel, { 22, 256, 356, 20 } },
        { &p.lightButton, { 22, 282, 173, 36 } },
        { &p.darkButton, { 205, 282, 173, 36 } },
        { &p.rememberNote, { 22, 334, 356, 60 } },
        { &p.aboutText, { 22, 176, 356, 508 } },
        { &p.currentVersionLabel, { 22, 176, 356, 22 } },
        { &p.updateButton, { 22, 210, 356, 36 } },
        { &p.updateStatus, { 22, 260, 356, 424 } },
        { &p.helpText, { 22, 176, 356, 215 } },
        { &p.supportLink, { 22, 399, 356, 24 } },
        { &p.websiteLink, { 22, 429, 356, 24 } },
        { &p.manualLink, { 22, 459, 356, 24 } },
    };

    // Comparing the text forms makes a failure print both rectangles in full.
    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds().toString(), c.bounds.toString()) << "child " << p.getIndexOfChildComponent (c.child);

    // Too small to lay out: nothing moves, nothing breaks.
    p.setSize (0, 0);
    // The layout is skipped for an empty size, so the card area keeps its value from 400 by 710.
    EXPECT_EQ (p.getCardArea().toString(), "10 14 380 682");

    // A tiny panel still slices without negative sizes.
    p.setSize (30, 40);
    // The same margins apply: 30 - 20 = 10 wide and 40 - 28 = 12 high. That is less than the fixed
    // heights and gaps need, so children may shrink to zero but not below.
    EXPECT_EQ (p.getCardArea().toString(), "10 14 10 12");
    for (auto* child : p.getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
}

TEST_F (SettingsPanelTest, TabsShowOnlyTheirOwnPage)
{
    UpdateService service ({}, remembered);
    const auto panel = makePanel (service);
    auto& p = *panel;

    using Tab = qfx::SettingsPanel::Tab;
    // These lists decide what the visibility checks cover. A control added to a page must be added
    // to its list too, or the test will not notice it showing on the wrong page.
    const std::vector<juce::Component*> display { &p.displayTitle, &p.windowSizeLabel, &p.scale75Button, &p.scale100Button,
                                                  &p.appearanceLabel, &p.lightButton, &p.darkButton, &p.rememberNote };
    const std::vector<juce::Component*> version { &p.versionTitle, &p.aboutText };
    const std::vector<juce::Component*> updates { &p.updatesTitle, &p.currentVersionLabel, &p.updateButton, &p.updateStatus };
    const std::vector<juce::Component*> help { &p.helpTitle, &p.helpText, &p.supportLink, &p.websiteLink, &p.manualLink };

    // DISPLAY comes last because the panel starts there. Clicking it first would change nothing,
    // while at the end it proves that the page comes back after being hidden.
    const struct
    {
        juce::TextButton* tabButton;
        Tab tab;
        const std::vector<juce::Component*>* page;
    } cases[] = {
        { &p.versionTab, Tab::version, &version },
        { &p.updatesTab, Tab::updates, &updates },
        { &p.helpTab, Tab::help, &help },
        { &p.displayTab, Tab::display, &display },
    };

    // Built on DISPLAY.
    EXPECT_EQ (p.getCurrentTab(), Tab::display);
    EXPECT_TRUE (p.displayTab.getToggleState());

    for (const auto& c : cases)
    {
        click (*c.tabButton);
        EXPECT_EQ (p.getCurrentTab(), c.tab);

        // Checks all four buttons after each click, so the previous tab must have been turned off
        // as well as the new one turned on.
        for (auto* tabButton : { &p.displayTab, &p.versionTab, &p.updatesTab, &p.helpTab })
        {
            EXPECT_EQ (tabButton->getToggleState(), tabButton == c.tabButton) << tabButton->getButtonText();
            EXPECT_TRUE (tabButton->isVisible());
        }

        // Pages are compared by address: `c.page` points at one of these same four vectors, so
        // exactly one of them is expected to be visible.
        for (const auto* page : { &display, &version, &updates, &help })
            for (auto* child : *page)
                EXPECT_EQ (child->isVisible(), page == c.page) << "on " << c.tabButton->getButtonText();

        EXPECT_TRUE (p.closeButton.isVisible());
    }

    // Clicking the selected tab keeps it selected.
    click (p.displayTab);
    EXPECT_TRUE (p.displayTab.getToggleState());
    EXPECT_EQ (p.getCurrentTab(), Tab::display);
}

TEST_F (SettingsPanelTest, ReportsChoicesAndSetsTogglesQuietly)
{
    UpdateService service ({}, remembered);
    const auto panel = makePanel (service);
    auto& p = *panel;

    // Nothing is set yet: pressing buttons must not call empty callbacks.
    click (p.scale75Button);
    // Calling an empty `std::function` throws, so the panel has to test its callbacks before using
    // them. These clicks also leave 75 % and dark selected, which is the state the counted clicks
    // start from.
    click (p.darkButton);
    click (p.closeButton);

    std::vector<float> scales;
    std::vector<bool> themes;
    int closes = 0;
    p.onScaleChosen = [&] (float scale) { scales.push_back (scale); };
    p.onThemeChosen = [&] (bool dark) { themes.push_back (dark); };
    p.onClose = [&] { ++closes; };

    // One choice per click, although JUCE also notifies the radio button a click turns off;
    // pressing the choice already on reports it again.
    click (p.scale100Button);
    click (p.scale75Button);
    click (p.scale75Button);
    click (p.lightButton);
    click (p.darkButton);
    click (p.closeButton);

    // The three scale clicks give 1.0, 0.75 and 0.75: two changes and one repeat. A fourth entry
    // would mean that a button being switched off had also reported a choice.
    EXPECT_EQ (scales, (std::vector<float> { 1.0f, 0.75f, 0.75f }));
    EXPECT_EQ (themes, (std::vector<bool> { false, true }));
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (p.scale75Button.getToggleState());
    EXPECT_FALSE (p.scale100Button.getToggleState());

    // The value just above 1.0 would fail an exact comparison yet must still select 100 %. A scale
    // that neither button offers, such as 0.8, turns both off instead of picking the nearest.
    const struct
    {
        float scale;
        bool on75;
        bool on100;
    } toggles[] = {
        { 1.0f, false, true },
        { 0.75f, true, false },
        { std::nextafter (1.0f, 2.0f), false, true }, // within float tolerance
        { 0.8f, false, false },
        { 2.0f, false, false },
    };

    for (const auto& t : toggles)
    {
        p.setScaleToggles (t.scale);
        EXPECT_EQ (p.scale75Button.getToggleState(), t.on75) << t.scale;
        EXPECT_EQ (p.scale100Button.getToggleState(), t.on100) << t.scale;
    }

    for (const auto dark : { false, true })
    {
        p.setThemeToggles (dark);
        EXPECT_EQ (p.lightButton.getToggleState(), ! dark);
        EXPECT_EQ (p.darkButton.getToggleState(), dark);
    }

    // The counts are unchanged since the clicks, so setting the toggles from code did not report a
    // choice. If it did, an editor that updates the panel would get its own change back as a
    // user's choice.
    EXPECT_EQ (scales.size(), 3u);
    EXPECT_EQ (themes.size(), 2u);

    // Buttons never take the keyboard focus from the editor.
    for (auto* button : { (juce::Button*) &p.closeButton, (juce::Button*) &p.displayTab, (juce::Button*) &p.scale75Button,
                          (juce::Button*) &p.darkButton, (juce::Button*) &p.updateButton })
        EXPECT_FALSE (button->getWantsKeyboardFocus()) << button->getButtonText();
}

TEST_F (SettingsPanelTest, ShowsTheProductTextsAndLinks)
{
    UpdateService service ({}, remembered);
    const auto panel = makePanel (service);
    auto& p = *panel;

    EXPECT_EQ (p.aboutText.getText(), "DUVO -- Kick Instrument\nVersion 1.2.1\nFormats: VST3, LV2, Standalone\nQuillfen");
    EXPECT_EQ (p.currentVersionLabel.getText(), "Current version: 1.2.1");
    EXPECT_EQ (p.rememberNote.getText(), "Both are remembered for new instances, and saved with each project.");
    EXPECT_TRUE (p.helpText.getText().startsWith ("Pick a kick from the list at the top, then play any MIDI note or click"));
    EXPECT_TRUE (p.helpText.getText().contains ("recorded pitch.\n\nTRANSIENT adds attack snap. PUNCH adds body and "
                                                "low-end weight. Both are off at 0%.\n\n"));
    EXPECT_TRUE (p.helpText.getText().endsWith ("Need a hand? Reach out any time:"));
    EXPECT_EQ (p.updateButton.getButtonText(), "CHECK FOR UPDATES");
    EXPECT_EQ (p.updateStatus.getText(), "");

    const auto email = qfx::links::supportEmail();
    // Fatal, since the link checks that follow mean little without an address.
    ASSERT_TRUE (email.containsChar ('@'));
    EXPECT_EQ (p.supportLink.getButtonText(), email);
    EXPECT_EQ (p.supportLink.getURL().toString (false), "mailto:" + email);

    const auto website = juce::URL (qfx::links::websiteAddress());
    EXPECT_TRUE (isSafeDownloadUrl (website.toString (false)));
    // The button shows only the domain, while its link keeps the whole address, so the two are
    // compared separately.
    EXPECT_EQ (p.websiteLink.getButtonText(), website.getDomain());
    EXPECT_FALSE (p.websiteLink.getButtonText().contains ("/"));
    EXPECT_EQ (p.websiteLink.getURL().toString (false), website.toString (false));

    EXPECT_EQ (p.manualLink.getButtonText(), "Download the DUVO User Manual (PDF)");
    // The label is fixed text that does not show the address, so the link itself is checked for
    // its form and its ending.
    EXPECT_TRUE (isSafeDownloadUrl (p.manualLink.getURL().toString (false)));
    EXPECT_TRUE (p.manualLink.getURL().toString (false).endsWithIgnoreCase (".pdf"));
}

TEST_F (SettingsPanelTest, PaintsTheDimmedCardInBothThemes)
{
    UpdateService service ({}, remembered);
    const auto panel = makePanel (service);
    auto& p = *panel;

    const auto background = juce::Colours::white;

    for (const auto dark : { true, false })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        // The flag comes first because the palette functions take no theme argument. The look and
        // feel and then the panel pick up their colours from it, and the expected colours below
        // are read after the switch too.
        qfx::darkTheme = dark;
        lookAndFeel.applyPalette();
        p.applyTheme();
        // The previous round ended on HELP. The sample points assume DISPLAY, where the lower part
        // of the card has no children; on VERSION, for instance, the text reaches down to y = 684.
        click (p.displayTab);

        const auto image = paintOver (p, background);
        const auto panelColour = qfx::palette::panel();

        // The dimming layer: black at 0x8C over what lies beneath.
        const auto dimmed = background.overlaidWith (juce::Colour (0x8c000000));
        // 0x8C is 140 of 255, about 55 % black, so white comes out as a grey near 115. The card
        // covers x 10 to 390 and y 14 to 696, which puts these points outside it.
        EXPECT_TRUE (colourNear (image.getPixelAt (4, 4), dimmed, 1));
        EXPECT_TRUE (colourNear (image.getPixelAt (395, 705), dimmed, 1));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 700), dimmed, 1)); // below the card

        // The card, filled in `panel`, away from every child.
        for (const auto& point : { juce::Point<int> (30, 650), juce::Point<int> (370, 600), juce::Point<int> (200, 40) })
            EXPECT_TRUE (colourNear (image.getPixelAt (point.x, point.y), panelColour, 0)) << point.toString();

        // Its 1.2-pixel outline, centred on the card's edge: 60 % of the first row inside.
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 14), panelColour.interpolatedWith (qfx::palette::panelOutline(), 0.6f), 4));
        EXPECT_TRUE (colourNear (image.getPixelAt (10, 300), panelColour.interpolatedWith (qfx::palette::panelOutline(), 0.6f), 4));
        // The outline reaches only 0.6 pixels inwards, to y = 14.6, so this row must be pure card
        // colour.
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 16), panelColour, 0));

        // The divider, a 1-pixel line centred on y = 126 across the tab area: half of rows 125
        // and 126 each, nothing beside the tab area.
        const auto halfDivider = panelColour.interpolatedWith (qfx::palette::panelDivider(), 0.5f);
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 125), halfDivider, 3));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 126), halfDivider, 3));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 124), panelColour, 0));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 127), panelColour, 0));
        // x = 18 is inside the card but left of the tab area, which starts at 22, so the divider
        // must not reach it.
        EXPECT_TRUE (colourNear (image.getPixelAt (18, 126), panelColour, 0));

        // Tabs: the selected one in `accent`, the others in `panelOutline`, with the framework's
        // button shading (saturation times 0.9); sampled beside the label.
        const auto shaded = [] (juce::Colour c) { return c.withMultipliedSaturation (0.9f); };
        // Each sample is 7 pixels in from a tab's left edge and half way down it: DISPLAY covers x
        // 83 to 197 and y 52 to 82. This avoids both the rounded corners and the centred label.
        EXPECT_TRUE (colourNear (image.getPixelAt (90, 67), shaded (qfx::palette::accent()), 2));
        EXPECT_TRUE (colourNear (image.getPixelAt (210, 67), shaded (qfx::palette::panelOutline()), 2));
        EXPECT_TRUE (colourNear (image.getPixelAt (90, 103), shaded (qfx::palette::panelOutline()), 2));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 67), panelColour, 0)); // the gap between the tabs

        // Goes through the tabs only to save a snapshot of each page, and leaves the panel on
        // HELP.
        for (auto* tab : { &p.displayTab, &p.versionTab, &p.updatesTab, &p.helpTab })
        {
            click (*tab);
            saveSnapshot (p, juce::String ("settings-") + (dark ? "dark-" : "light-") + tab->getButtonText().toLowerCase());
        }
    }
}

TEST_F (SettingsPanelTest, UpdateCheckShowsEachOutcome)
{
    enum class Server
    {
        answers,
        down,
        silent
    };

    // The JSON is well formed and names a newer version, so only its size can cause the refusal.
    // The padding alone equals the limit, and the text around it takes the body over.
    const auto oversize = std::string (R"({"version": "1.3.0", "pad": ")") + std::string (maxAnnouncementBytes, 'x') + "\"}";
    const auto page = "https://quillfen.audio/duvo/get";

    // A newer version without a page is announced, but the button keeps its text because there is
    // nothing to open. An announcement with an unacceptable address is refused as a whole: its
    // newer version is not shown either, and the status is the same as for a failed connection.
    const struct
    {
        const char* name;
        Server server;
        std::string body;
        juce::String status;
        bool highlighted;
        const char* button;
        bool secondPressOpensPage;
    } cases[] = {
        { "newer, with page", Server::answers, R"({"version": "1.3.0", "url": "https://quillfen.audio/duvo/get"})",
          "Version 1.3.0 is available.\nPress the button to open the download page.", true, "GET VERSION 1.3.0", true },
        { "newer, no page", Server::answers, R"({"version": "1.3.0"})",
          "Version 1.3.0 is available.", true, "CHECK FOR UPDATES", false },
        { "same version", Server::answers, R"({"version": "1.2.1", "url": "https://quillfen.audio/duvo/get"})",
          latestText, false, "CHECK FOR UPDATES", false },
        { "malformed JSON", Server::answers, R"({"version": "1.3.0", "url": )", unreachableText, false, "CHECK FOR UPDATES", false },
        { "wrong scheme", Server::answers, R"({"version": "1.3.0", "url": "javascript:alert"})",
          unreachableText, false, "CHECK FOR UPDATES", false },
        { "oversize", Server::answers, oversize, unreachableText, false, "CHECK FOR UPDATES", false },
        { "server down", Server::down, {}, unreachableText, false, "CHECK FOR UPDATES", false },
        { "never answers", Server::silent, {}, unreachableText, false, "CHECK FOR UPDATES", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share this file. A version left over from an earlier one could make the next
        // panel start with an update already known, and its first press would then behave
        // differently.
        remembered.deleteFile();
        opened.clear();

        LocalHttpServer server;
        server.respondWith (200, c.body);

        if (c.server == Server::silent)
            server.neverAnswer();

        // The silent server can end only in a timeout, so that case uses 1000 ms to keep the test
        // short. The service, and then the panel, are created after the server and so are
        // destroyed before it.
        UpdateService service (c.server == Server::down ? LocalHttpServer::unreachableAddress() : server.address(),
                               remembered, c.server == Server::silent ? 1000 : UpdateService::defaultTimeoutMs);
        const auto panel = makePanel (service);
        click (panel->updatesTab);

        // The first press only looks.
        pressUpdate (*panel);
        EXPECT_EQ (panel->updateStatus.getText(), c.status);
        EXPECT_EQ (textColour (panel->updateStatus), c.highlighted ? qfx::palette::accentBright() : qfx::palette::mutedText());
        EXPECT_EQ (panel->updateButton.getButtonText(), c.button);
        // This is the label colour of a tab that is not selected, so the highlight can be noticed
        // from the other pages.
        EXPECT_EQ (panel->updatesTab.findColour (juce::TextButton::textColourOffId),
                   c.highlighted ? qfx::palette::accentBright() : qfx::palette::panelText());
        // Holds even for the newer version with a page: it was not known when the button was
        // pressed, so the press only announces it.
        EXPECT_TRUE (opened.isEmpty());

        // The second press checks again and opens the page of a known newer version.
        pressUpdate (*panel);
        EXPECT_EQ (panel->updateStatus.getText(), c.status);
        // Comparing the whole list also catches a page opened twice. In the refused and failed
        // cases no version is known, so the second press has nothing to open.
        EXPECT_EQ (opened, c.secondPressOpensPage ? juce::StringArray (page) : juce::StringArray());
    }
}

TEST_F (SettingsPanelTest, OffersTheRememberedVersionWhenOffline)
{
    // Written before the service exists, as if an earlier session had heard the announcement.
    rememberAnnouncement ("1.3.0", "https://quillfen.audio/duvo/get");
    UpdateService service (LocalHttpServer::unreachableAddress(), remembered);

    // Built here and not through `makePanel`, which would show the panel at once and hide the
    // difference between the two states checked below.
    qfx::SettingsPanel panel (service);
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (400, 710);
    panel.openUrl = [this] (const juce::URL& url) { opened.add (url.toString (false)); };

    // Built hidden, as the editor builds it; showing it brings the update display up to date.
    EXPECT_EQ (panel.updateButton.getButtonText(), "CHECK FOR UPDATES");
    panel.setVisible (true);
    // No request has been made yet, so this text can come only from the remembered file.
    EXPECT_EQ (panel.updateButton.getButtonText(), "GET VERSION 1.3.0");
    EXPECT_EQ (panel.updateStatus.getText(), "Version 1.3.0 is available.\nPress the button to open the download page.");
    EXPECT_EQ (textColour (panel.updateStatus), qfx::palette::accentBright());
    EXPECT_EQ (panel.updatesTab.findColour (juce::TextButton::textColourOffId), qfx::palette::accentBright());

    click (panel.updatesTab);
    pressUpdate (panel);
    EXPECT_EQ (panel.updateStatus.getText(), openingRememberedText);
    // One press is enough here, unlike after a fresh announcement, because the version was known
    // before the press. The failed check does not prevent the page from opening, and the list
    // shows that it opened once.
    EXPECT_EQ (opened, juce::StringArray ("https://quillfen.audio/duvo/get"));
    EXPECT_EQ (panel.updateButton.getButtonText(), "GET VERSION 1.3.0");

    // A theme switch keeps the highlight of the known version.
    for (const auto dark : { true, false })
    {
        qfx::darkTheme = dark;
        lookAndFeel.applyPalette();
        panel.applyTheme();
        // Applying a theme sets colours anew, so the panel has to put the highlight back
        // afterwards. The version tab below shows that only the updates tab gets it.
        EXPECT_EQ (panel.updatesTab.findColour (juce::TextButton::textColourOffId), qfx::palette::accentBright());
        EXPECT_EQ (textColour (panel.updateStatus), qfx::palette::accentBright());
        EXPECT_EQ (panel.versionTab.findColour (juce::TextButton::textColourOffId), qfx::palette::panelText());
        EXPECT_EQ (panel.displayTab.findColour (juce::TextButton::buttonColourId), qfx::palette::panelOutline());
        EXPECT_EQ (textColour (panel.helpTitle), qfx::palette::panelText());
        saveSnapshot (panel, juce::String ("settings-") + (dark ? "dark" : "light") + "-update-known");
    }
}

TEST_F (SettingsPanelTest, APanelClosedDuringACheckIgnoresTheAnswer)
{
    LocalHttpServer server;
    server.respondWith (200, R"({"version": "1.3.0", "url": "https://quillfen.audio/duvo/get"})");
    // Keeps the request unanswered, so the check is certain to be still running when the panel is
    // destroyed.
    server.holdRequests();

    UpdateService service (server.address(), remembered);
    auto panel = makePanel (service);
    int panelCallbacks = 0;
    panel->onClose = [&] { ++panelCallbacks; };

    click (panel->updatesTab);
    click (panel->updateButton);
    // Waits until the request has reached the server. Destroying the panel earlier could test a
    // check that had not really begun.
    ASSERT_TRUE (testpump::until ([&] { return server.requestsSeen() == 1; }, waitForCheckMs));

    // The editor closes; the answer arrives afterwards and finds no panel.
    panel.reset();
    // Released only after the panel is gone, which fixes the order of events instead of leaving it
    // to timing.
    server.releaseHeldRequests();
    // With no button left to watch, the end of the check is read from the service itself. Pumping
    // on until then gives a late callback to the destroyed panel the chance to show itself.
    ASSERT_TRUE (testpump::until ([&] { return ! service.isChecking(); }, waitForCheckMs));

    EXPECT_EQ (service.getUpdateInfo().latestVersion, "1.3.0"); // the service did hear the answer
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (panelCallbacks, 0);
}
