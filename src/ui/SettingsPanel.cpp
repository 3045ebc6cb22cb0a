/*
 * Builds the settings card and keeps its four pages in step with the chosen tab, the theme and the
 * update service. The controls of all pages are direct children of the panel, laid out together in
 * resized; showTab then only switches which of them are visible. Scale and theme clicks go out
 * through callbacks, and their toggles come back in through silent setters. An update check runs
 * from startUpdateCheck to finishUpdateCheck, with refreshUpdateDisplay drawing whatever the
 * service knows at that moment.
 */
#include "ui/SettingsPanel.h"

#include "engine/ApproximatelyEqual.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/ProductLinks.h"

namespace qfx
{
namespace
{
// Geometry of the card and its header, in the panel's logical pixels.
constexpr int cardMarginX = 10;
constexpr int cardMarginY = 14;
constexpr int cardPadding = 12;
constexpr float cardCorner = 10.0f;
constexpr float cardOutlineThickness = 1.2f;
constexpr int headerHeight = 26;
constexpr int closeButtonSize = 24;

// The tabs: two rows of two.
constexpr int tabAreaHeight = 66;
// Two rows and the gap fill tabAreaHeight exactly: 30 + 6 + 30 = 66. Change the three together,
// because the page below starts from tabAreaHeight.
constexpr int tabHeight = 30;
constexpr int tabGap = 6;
// Smaller than titleGapAbove, so the line falls inside the gap before the page title.
constexpr int dividerOffset = 8; // below the tab area

// Page title and body.
constexpr int titleGapAbove = 18;
constexpr int titleHeight = 26;
constexpr int titleGapBelow = 14;
constexpr int choiceHeight = 36;
constexpr int choiceGap = 10;
constexpr int labelHeight = 20;
constexpr int labelToChoiceGap = 6;
constexpr int choiceRowGap = 18;
constexpr int noteGap = 16;
constexpr int noteHeight = 60;
constexpr int currentVersionHeight = 22;
constexpr int updateButtonGapAbove = 12;
constexpr int statusGapAbove = 14;
// The help page is the tallest stack: 215 + 8 + 24 + 6 + 24 + 6 + 24 = 307 pixels, of the 508 that
// a 400 x 710 panel leaves for a page body.
constexpr int helpTextHeight = 215;
constexpr int firstLinkGap = 8;
constexpr int linkGap = 6;
constexpr int linkHeight = 24;
constexpr float linkFontHeight = 15.0f;

// JUCE applies a radio group among siblings, and all these buttons share the panel as parent, so
// the three ids must differ or choosing a tab would switch off a scale or theme.
constexpr int tabRadioGroup = 501;
constexpr int scaleRadioGroup = 502;
constexpr int themeRadioGroup = 503;

constexpr const char* checkForUpdatesText = "CHECK FOR UPDATES";
constexpr const char* unreachableText = "Could not reach the update service. Check your internet connection.";
constexpr const char* openingRememberedText =
    "Could not reach the update service. Opening the page for the version last announced.";

/** Floor division, so that the layout of a panel too small for its contents stays consistent. */
int floorDiv (int a, int b) noexcept
{
    // Plain C++ division rounds towards zero: -7 / 3 is -2, while this gives -((7 + 2) / 3) = -3.
    // The divisor must be positive.
    return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

void styleChoiceColours (juce::TextButton& button)
{
    // The theme comes from the look-and-feel the button uses at this moment. The colours are then
    // stored in the button, so a later theme switch reaches them only through applyTheme.
    const auto dark = isDarkTheme (button);
    button.setColour (juce::TextButton::buttonColourId, palette::panelOutline (dark));
    button.setColour (juce::TextButton::buttonOnColourId, palette::accent());
    button.setColour (juce::TextButton::textColourOffId, palette::panelText (dark));
    button.setColour (juce::TextButton::textColourOnId, palette::accentInk());
}

void makeUnfocusable (juce::Component& component)
{
    // Keeps the keyboard focus on the panel when a button is clicked. A focused JUCE button would
    // also answer the Return key itself.
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);
}

/** A toggle in a radio group: a tab, a scale or a theme choice. */
void styleChoice (juce::TextButton& button, int radioGroup)
{
    makeUnfocusable (button);
    // With a radio group set as well, a click can only turn the button on; clicking the one
    // already on leaves it on.
    button.setClickingTogglesState (true);
    button.setRadioGroupId (radioGroup);
    styleChoiceColours (button);
}

void styleBody (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, palette::mutedText());
    label.setJustificationType (juce::Justification::topLeft);
}

void styleTitle (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, palette::panelText (isDarkTheme (label)));
    label.setJustificationType (juce::Justification::topLeft);
}

void styleLink (juce::HyperlinkButton& link)
{
    // Not resized to the component's height, so the font stays plain (no underline).
    link.setFont (Fonts::regular (linkFontHeight), false, juce::Justification::topLeft);
    link.setColour (juce::HyperlinkButton::textColourId, palette::accent());
}

juce::String websiteDomain (const juce::String& website)
{
    // The link shows only the domain; an address from which no domain can be read is shown whole
    // rather than leaving the link without text.
    const auto domain = juce::URL (website).getDomain();
    return domain.isNotEmpty() ? domain : website;
}
} // namespace

//==============================================================================
// The links get their text and address at construction: JUCE 7.0.5 assigns a URL through a
// zero-length memcpy from a null pointer (undefined behaviour), while copying one is safe.
SettingsPanel::SettingsPanel (UpdateService& updateService)
    : updates (updateService),
      // Only our own configured address becomes a mailto: link.
      supportLink (links::supportEmail(), juce::URL ("mailto:" + links::supportEmail())),
      websiteLink (websiteDomain (links::websiteAddress()), juce::URL (links::websiteAddress())),
      manualLink ("Download the DUVO User Manual (PDF)", juce::URL (links::manualAddress()))
{
    addAndMakeVisible (closeButton);
    makeUnfocusable (closeButton);
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (palette::transparent));
    closeButton.setColour (juce::TextButton::textColourOffId, palette::mutedText());
    closeButton.onClick = [this] {
        // Tested at click time, since the owner can assign onClose only after the panel is
        // constructed.
        if (onClose != nullptr)
            onClose();
    };

    const std::pair<juce::TextButton*, Tab> tabs[] = {
        { &displayTab, Tab::display }, { &versionTab, Tab::version }, { &updatesTab, Tab::updates }, { &helpTab, Tab::help }
    };

    for (const auto& [button, tab] : tabs)
    {
        addAndMakeVisible (*button);
        styleChoice (*button, tabRadioGroup);
        // The button pointer and the tab are copied into the callback, because the table and the
        // loop variables are gone by the time of a click.
        button->onClick = [this, b = button, tab = tab] {
            // The tab that a click turns off gets this callback too. Without the test it would
            // also call showTab, and the page shown would depend on which callback came last.
            if (b->getToggleState())
                showTab (tab);
        };
    }

    // Only marks the tab as selected. Its page appears with the showTab call at the end of the
    // constructor, once every child has been added.
    displayTab.setToggleState (true, juce::dontSendNotification);

    styleBody (windowSizeLabel, "Window size");
    styleBody (appearanceLabel, "Appearance");
    styleBody (rememberNote, juce::String ("Both are remembered for new instances, and saved ")
                                 + "with each project.");
    styleBody (aboutText, juce::String ("DUVO -- Kick Instrument\n") + "Version " + programVersion + "\n"
                              + "Formats: VST3, LV2, Standalone\n" + "Quillfen");
    styleBody (currentVersionLabel, juce::String ("Current version: ") + programVersion);
    // Starts empty; the text comes from refreshUpdateDisplay or from a check.
    styleBody (updateStatus, {});
    styleBody (helpText, juce::String ("Pick a kick from the list at the top, then play any MIDI ")
                             + "note or click the big circle to fire it. Every note plays the "
                             + "kick at its own recorded pitch.\n\n"
                             + "TRANSIENT adds attack snap. PUNCH adds body and low-end weight. "
                             + "Both are off at 0%.\n\n"
                             + "Need a hand? Reach out any time:");

    styleTitle (displayTitle, "Display");
    styleTitle (versionTitle, "Version");
    styleTitle (updatesTitle, "Check for Updates");
    styleTitle (helpTitle, "Help");

    // Neither scale button is on after construction, and the same holds for the theme pair below;
    // setScaleToggles and setThemeToggles bring in the current values.
    styleChoice (scale75Button, scaleRadioGroup);
    styleChoice (scale100Button, scaleRadioGroup);
    // JUCE also "clicks" the radio button that a click turns off; only the one turned on (or
    // clicked again while on) reports, so each click makes exactly one choice.
    scale75Button.onClick = [this] {
        if (scale75Button.getToggleState() && onScaleChosen != nullptr)
            onScaleChosen (0.75f);
    };
    scale100Button.onClick = [this] {
        if (scale100Button.getToggleState() && onScaleChosen != nullptr)
            onScaleChosen (1.0f);
    };

    styleChoice (lightButton, themeRadioGroup);
    styleChoice (darkButton, themeRadioGroup);
    lightButton.onClick = [this] {
        if (lightButton.getToggleState() && onThemeChosen != nullptr)
            onThemeChosen (false);
    };
    darkButton.onClick = [this] {
        if (darkButton.getToggleState() && onThemeChosen != nullptr)
            onThemeChosen (true);
    };

    // A plain push button that must not latch, so it takes its colours here instead of going
    // through styleChoice. applyTheme repeats the same two colours.
    makeUnfocusable (updateButton);
    const auto dark = isDarkTheme (*this);
    updateButton.setColour (juce::TextButton::buttonColourId, palette::panelOutline (dark));
    updateButton.setColour (juce::TextButton::textColourOffId, palette::panelText (dark));
    updateButton.onClick = [this] { startUpdateCheck(); };

    for (auto* link : { &supportLink, &websiteLink, &manualLink })
        styleLink (*link);

    // Added hidden, so that showTab alone decides what appears. A new page control belongs in this
    // list and in one list of applyTabVisibility; left out of the second, it would stay hidden.
    for (auto* child : std::initializer_list<juce::Component*> {
             &displayTitle, &windowSizeLabel, &scale75Button, &scale100Button, &appearanceLabel,
             &lightButton, &darkButton, &rememberNote, &versionTitle, &aboutText, &updatesTitle,
             &currentVersionLabel, &updateButton, &updateStatus, &helpTitle, &helpText,
             &supportLink, &websiteLink, &manualLink })
        addChildComponent (child);

    showTab (Tab::display);
    setWantsKeyboardFocus (true); // for Escape, as the kick browser has it
}

SettingsPanel::~SettingsPanel() = default;

//==============================================================================
void SettingsPanel::setScaleToggles (float scale)
{
    // The two tests are independent, so a scale such as 0.9 leaves both buttons off. No
    // notification is sent, so showing a stored scale does not report it back as a new choice.
    scale75Button.setToggleState (approximatelyEqual (scale, 0.75f), juce::dontSendNotification);
    scale100Button.setToggleState (approximatelyEqual (scale, 1.0f), juce::dontSendNotification);
}

void SettingsPanel::setThemeToggles (bool dark)
{
    // Silent for the same reason as the scale toggles: onThemeChosen stands for a click, not for a
    // value being shown.
    lightButton.setToggleState (! dark, juce::dontSendNotification);
    darkButton.setToggleState (dark, juce::dontSendNotification);
}

void SettingsPanel::applyTheme()
{
    const auto dark = isDarkTheme (*this);
    for (auto* title : { &displayTitle, &versionTitle, &updatesTitle, &helpTitle })
        title->setColour (juce::Label::textColourId, palette::panelText (dark));

    // This mutes the status line, and the next loop resets the UPDATES tab to its ordinary text
    // colour. Both may have been highlighted, which is why refreshUpdateDisplay has to run after
    // them.
    for (auto* body : { &windowSizeLabel, &appearanceLabel, &rememberNote, &aboutText, &currentVersionLabel,
                        &updateStatus, &helpText })
        body->setColour (juce::Label::textColourId, palette::mutedText());

    for (auto* choice : { &displayTab, &versionTab, &updatesTab, &helpTab, &scale75Button, &scale100Button,
                          &lightButton, &darkButton })
        styleChoiceColours (*choice);

    updateButton.setColour (juce::TextButton::buttonColourId, palette::panelOutline (dark));
    updateButton.setColour (juce::TextButton::textColourOffId, palette::panelText (dark));
    closeButton.setColour (juce::TextButton::textColourOffId, palette::mutedText());

    for (auto* link : { &supportLink, &websiteLink, &manualLink })
        link->setColour (juce::HyperlinkButton::textColourId, palette::accent());

    // Puts back the highlight of a known newer version.
    refreshUpdateDisplay();
    repaint();
}

void SettingsPanel::refreshUpdateDisplay()
{
    const auto dark = isDarkTheme (*this);
    // Read afresh on each call instead of being kept in the panel, so the display follows whatever
    // the service holds now.
    const auto info = updates.getUpdateInfo();

    // A newer version without a page still highlights the tab and fills the status line, but the
    // button goes on offering a check because it has nothing to open.
    updateButton.setButtonText (info.available && info.updateUrl.isNotEmpty() ? "GET VERSION " + info.latestVersion
                                                                              : juce::String (checkForUpdatesText));
    updatesTab.setColour (juce::TextButton::textColourOffId,
                          info.available ? palette::accentBright() : palette::panelText (dark));

    // There is no else branch: with no newer version the status line keeps its text. Callers rely
    // on this, as when a failed check has just written its message there.
    if (info.available)
    {
        auto text = "Version " + info.latestVersion + " is available.";

        if (info.updateUrl.isNotEmpty())
            text << "\nPress the button to open the download page.";

        setStatus (text, palette::accentBright());
    }
}

//==============================================================================
void SettingsPanel::paint (juce::Graphics& g)
{
    const auto dark = isDarkTheme (*this);
    // The main screen shows through, dimmed.
    g.fillAll (juce::Colours::black.withAlpha (palette::alphaByte (0.55f)));

    const auto card = cardArea.toFloat();
    g.setColour (palette::panel (dark));
    g.fillRoundedRectangle (card, cardCorner);
    g.setColour (palette::panelOutline (dark));
    g.drawRoundedRectangle (card, cardCorner, cardOutlineThickness);

    // A panel too small to leave any room for the tabs gets no divider; otherwise the line would
    // be drawn without anything above it.
    if (tabArea.getWidth() > 0 && tabArea.getHeight() > 0)
    {
        const auto y = (float) (tabArea.getBottom() + dividerOffset);
        g.setColour (palette::panelDivider (dark));
        g.drawLine ((float) tabArea.getX(), y, (float) tabArea.getRight(), y, 1.0f);
    }
}

void SettingsPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // An empty panel keeps its previous layout until it gets a real size.
    if (w < 1 || h < 1)
        return;

    // At 400 x 710 the card is 380 x 682 at (10, 14), and the padding leaves an area of 356 x 658
    // at (22, 26) for the contents. The clamps keep widths and heights from going negative in a
    // smaller panel.
    cardArea = { cardMarginX, cardMarginY, juce::jmax (w - 2 * cardMarginX, 0), juce::jmax (h - 2 * cardMarginY, 0) };

    // Each removeFromTop takes at most what is left.
    auto area = juce::Rectangle<int> (cardArea.getX() + cardPadding, cardArea.getY() + cardPadding,
                                      juce::jmax (cardArea.getWidth() - 2 * cardPadding, 0),
                                      juce::jmax (cardArea.getHeight() - 2 * cardPadding, 0));
    const auto innerWidth = area.getWidth();

    auto header = area.removeFromTop (headerHeight);
    // The square at the right end of the header is 26 pixels wide and the button 24, which leaves
    // one pixel around it.
    closeButton.setBounds (header.removeFromRight (headerHeight).withSizeKeepingCentre (closeButtonSize, closeButtonSize));

    tabArea = area.removeFromTop (tabAreaHeight);
    // Each tab is as wide as in a row of three, and the pair is then centred. With an inner width
    // of 356, a tab is (356 - 12) / 3 = 114 wide, and the row starts at 22 + (356 - 234) / 2 = 83,
    // with the second column at 203.
    const auto tabWidth = juce::jmax (floorDiv (innerWidth - 2 * tabGap, 3), 0);
    const auto tabRowX = tabArea.getX() + floorDiv (innerWidth - (2 * tabWidth + tabGap), 2);
    const auto secondRowY = tabArea.getY() + tabHeight + tabGap;
    displayTab.setBounds (tabRowX, tabArea.getY(), tabWidth, tabHeight);
    versionTab.setBounds (tabRowX + tabWidth + tabGap, tabArea.getY(), tabWidth, tabHeight);
    updatesTab.setBounds (tabRowX, secondRowY, tabWidth, tabHeight);
    helpTab.setBounds (tabRowX + tabWidth + tabGap, secondRowY, tabWidth, tabHeight);

    area.removeFromTop (titleGapAbove);
    const auto title = area.removeFromTop (titleHeight);

    // All four titles share one place, since only the selected page's title is visible.
    for (auto* label : { &displayTitle, &versionTitle, &updatesTitle, &helpTitle })
        label->setBounds (title);

    area.removeFromTop (titleGapBelow);
    // Every page below cuts its rows from its own copy of this rectangle. Hidden pages are laid
    // out too, so changing tabs needs no new layout.
    const auto body = area;

    // DISPLAY: two labelled rows of two choices and the note.
    {
        auto page = body;
        // An inner width of 356 gives (356 - 10) / 2 = 173 for each button, the right one starting
        // 183 pixels after the left. Below 10 pixels the division goes negative and the outer
        // clamp makes it 0.
        const auto choiceWidth = juce::jmax (juce::jmin (innerWidth, floorDiv (innerWidth - choiceGap, 2)), 0);
        const auto placePair = [&] (juce::Rectangle<int> row, juce::TextButton& left, juce::TextButton& right) {
            left.setBounds (row.withWidth (choiceWidth));
            right.setBounds (row.withX (row.getX() + choiceWidth + choiceGap).withWidth (choiceWidth));
        };

        windowSizeLabel.setBounds (page.removeFromTop (labelHeight));
        page.removeFromTop (labelToChoiceGap);
        placePair (page.removeFromTop (choiceHeight), scale75Button, scale100Button);
        page.removeFromTop (choiceRowGap);
        appearanceLabel.setBounds (page.removeFromTop (labelHeight));
        page.removeFromTop (labelToChoiceGap);
        placePair (page.removeFromTop (choiceHeight), lightButton, darkButton);
        page.removeFromTop (noteGap);
        rememberNote.setBounds (page.removeFromTop (noteHeight));
    }

    aboutText.setBounds (body);

    {
        auto page = body;
        currentVersionLabel.setBounds (page.removeFromTop (currentVersionHeight));
        page.removeFromTop (updateButtonGapAbove);
        updateButton.setBounds (page.removeFromTop (choiceHeight));
        page.removeFromTop (statusGapAbove);
        // Takes all the height that is left, because the longer messages need more than one line.
        updateStatus.setBounds (page);
    }

    {
        auto page = body;
        helpText.setBounds (page.removeFromTop (helpTextHeight));
        page.removeFromTop (firstLinkGap);
        supportLink.setBounds (page.removeFromTop (linkHeight));
        page.removeFromTop (linkGap);
        websiteLink.setBounds (page.removeFromTop (linkHeight));
        page.removeFromTop (linkGap);
        manualLink.setBounds (page.removeFromTop (linkHeight));
    }
}

void SettingsPanel::visibilityChanged()
{
    if (! isVisible())
        return;

    // The service may have learned of a version while the panel was hidden, through a check
    // another caller started, so the display is brought up to date at each showing.
    refreshUpdateDisplay();
    // Comes after the visibility test because JUCE gives the focus only to a component that is
    // showing. With the focus here, Escape arrives in keyPressed.
    grabKeyboardFocus();
}

bool SettingsPanel::keyPressed (const juce::KeyPress& key)
{
    // The constant converts to a KeyPress without modifiers, and the comparison includes them.
    // Returning false lets any other key travel on to the parent components.
    if (key != juce::KeyPress::escapeKey) // only Escape without Shift, Ctrl or Alt
        return false;

    if (onClose != nullptr)
        onClose();

    return true;
}

//==============================================================================
void SettingsPanel::showTab (Tab tab)
{
    // Does not touch the tab buttons: on a click the button has already switched itself on. A call
    // from elsewhere must set the matching toggle too, or tab and page would disagree.
    currentTab = tab;
    applyTabVisibility();
}

void SettingsPanel::applyTabVisibility()
{
    const auto show = [] (bool visible, std::initializer_list<juce::Component*> children) {
        for (auto* child : children)
            child->setVisible (visible);
    };

    // Each page control stands in exactly one of the four lists, so the calls may run in any
    // order. The close button and the tabs are in none of them and stay visible.
    show (currentTab == Tab::display, { &displayTitle, &windowSizeLabel, &scale75Button, &scale100Button,
                                        &appearanceLabel, &lightButton, &darkButton, &rememberNote });
    show (currentTab == Tab::version, { &versionTitle, &aboutText });
    show (currentTab == Tab::updates, { &updatesTitle, &currentVersionLabel, &updateButton, &updateStatus });
    show (currentTab == Tab::help, { &helpTitle, &helpText, &supportLink, &websiteLink, &manualLink });
}

void SettingsPanel::setStatus (const juce::String& text, juce::Colour colour)
{
    updateStatus.setText (text, juce::dontSendNotification);
    updateStatus.setColour (juce::Label::textColourId, colour);
}

void SettingsPanel::startUpdateCheck()
{
    // Taken before the check, because the check itself may change the answer. finishUpdateCheck
    // uses it to tell a press that discovers a version from one that follows up a known one.
    const auto wasAvailable = updates.getUpdateInfo().available;

    // Stays disabled until finishUpdateCheck, so presses cannot pile up further callbacks during a
    // check. The service also reports a failure at its time-out, so a server that does not answer
    // still ends the wait.
    updateButton.setEnabled (false);
    setStatus ("Checking...", palette::mutedText());

    // The editor, and this panel with it, may close before the answer comes.
    updates.checkForUpdates ([safeThis = juce::Component::SafePointer<SettingsPanel> (this), wasAvailable] (
                                 const UpdateInfo& info, bool ok) {
        if (auto* panel = safeThis.getComponent())
            panel->finishUpdateCheck (info, ok, wasAvailable);
    });
}

void SettingsPanel::finishUpdateCheck (const UpdateInfo& info, bool ok, bool wasAvailable)
{
    updateButton.setEnabled (true);

    if (ok)
    {
        refreshUpdateDisplay();

        // refreshUpdateDisplay leaves the status alone in this case, so without this line it would
        // go on saying "Checking...".
        if (! info.available)
            setStatus ("You are running the latest version.", palette::mutedText());
    }
    else
    {
        // The order matters: the refresh overwrites this message when a newer version is
        // remembered from earlier, and leaves it standing when none is.
        setStatus (unreachableText, palette::mutedText());
        refreshUpdateDisplay();
    }

    // The press that found a known newer version opens its page, reachable or not; the service
    // only ever hands out http and https pages, and that is checked once more here.
    if (wasAvailable && info.available && isSafeDownloadUrl (info.updateUrl))
    {
        if (openUrl != nullptr)
            openUrl (juce::URL (info.updateUrl));

        // Changes the text alone, so the line keeps the highlight colour that refreshUpdateDisplay
        // has just given it.
        if (! ok)
            updateStatus.setText (openingRememberedText, juce::dontSendNotification);
    }
}
} // namespace qfx
