#include "editor/DuvoEditorContent.h"

#include "editor/FileUriList.h"
#include "editor/MainLayout.h"
#include "editor/MainScreenKeys.h"
#include "editor/PanelArt.h"
#include "engine/ParameterIds.h"
#include "library/DragExport.h"
#include "library/Favourites.h"
#include "library/KickLibrary.h"
#include "library/UserKicks.h"
#include "pitch/PitchDetection.h"
#include "session/DuvoSession.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
namespace palette = qfx::palette;

constexpr int timerIntervalMs = 33;
constexpr juce::uint32 flashDurationMs = 450;
constexpr juce::uint32 favouritesLookIntervalMs = 1000; // a stat a second: nothing at idle, soon enough for a hand

const char* const knobNames[] = { "TRANSIENT", "PUNCH", "LENGTH", "TONE" };
const char* const knobParameters[] = { ParameterIds::transientAmount, ParameterIds::punchAmount,
                                       ParameterIds::lengthAmount, ParameterIds::toneAmount };

/** Puts every button under `root` into the state the pointer really gives it now (normal, over
    or down), asking the display where the pointer is rather than trusting what the buttons
    remember from before a re-colouring. */
void matchButtonsToPointer (juce::Component& root)
{
    const auto pointer = juce::Desktop::getMousePosition();
    const auto* under = juce::Desktop::getInstance().findComponentAt (pointer);
    const auto pressed = juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();

    std::function<void (juce::Component&)> visit = [&] (juce::Component& component) {
        if (auto* button = dynamic_cast<juce::Button*> (&component))
        {
            const auto over = under != nullptr && button->isShowing() && button->isEnabled()
                              && (under == button || button->isParentOf (under));
            button->setState (! over    ? juce::Button::buttonNormal
                              : pressed ? juce::Button::buttonDown
                                        : juce::Button::buttonOver);
        }

        for (auto* child : component.getChildren())
            visit (*child);
    };

    visit (root);
}
} // namespace

//==============================================================================
DuvoEditorContent::DuvoEditorContent (DuvoSession& sessionToShow)
    : session (sessionToShow),
      libraryActions (*this, sessionToShow),
      browser (sessionToShow.favourites(), sessionToShow.keyCache()),
      output ([&engine = sessionToShow.engine()] { return juce::jmax (engine.meterLevelLeft().load(), engine.meterLevelRight().load()); }),
      settingsPanel (sessionToShow.updates())
{
    startExternalDrag = [] (const juce::File& file) {
    // JUCE's X11 code would put "file://" before the raw path, which strict readers refuse
    // (spaces, '%', '#'); a string that already is a URL it passes on unchanged, so it gets
    // the finished uri-list, CR LF line ends included.
#if JUCE_LINUX || JUCE_BSD
        const juce::StringArray items { fileUriList ({ file.getFullPathName() }) };
#else
        const juce::StringArray items { file.getFullPathName() };
#endif
        juce::DragAndDropContainer::performExternalDragDropOfFiles (items, false, nullptr, nullptr);
    };

    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);

    session.keyCache().onChange = [this] {
        browser.repaint();
        repaintChooserBar();
    };

    chooserBar.kickSelector.onChange = [this] { onKickSelected(); };
    chooserBar.browserCatcher.onClick = [this] { toggleBrowser(); };
    chooserBar.favouriteCatcher.onClick = [this] { toggleFavourite(); };
    chooserBar.favouriteCatcher.onHover = [this] (bool hovering) {
        chooserBar.favouriteHover = hovering;
        repaintChooserBar();
    };
    chooserBar.addTo (*this);

    browser.onKickChosen = [this] (const juce::File& file) { selectKickByPath (file.getFullPathName()); };
    browser.onFavouritesChanged = [this] { updateFavouriteState(); };
    addChildComponent (browser);

    for (int i = 0; i < MainLayout::knobCount; ++i)
    {
        auto& knob = knobs[(size_t) i];
        knob = std::make_unique<KnobUnit> (*this, i, knobNames[i], session.parameters().getParameter (knobParameters[i]),
                                           lookAndFeel.isDark());
        knob->slider.onDragStart = [this, &slider = knob->slider] { recordUndoPointFor (slider); };
    }

    waveform.keyboardState = &session.engine().keyboardState();
    waveform.onDragOut = [this] { dragOutKick(); };
    addAndMakeVisible (waveform);

    output.slider.onDragStart = [this] { recordUndoPointFor (output.slider); };
    output.addTo (*this, session.parameters().getParameter (ParameterIds::outputGainDb));

    gearButton.setTooltip ("Settings");
    gearButton.setWantsKeyboardFocus (false);
    gearButton.onClick = [this] {
        if (settingsPanel.isVisible())
        {
            settingsPanel.setVisible (false);
            return;
        }

        settingsPanel.setVisible (true);
        settingsPanel.toFront (false);
    };
    addAndMakeVisible (gearButton);

    headerButtons.addTo (*this);

    headerButtons[0].onClick = [this] { session.randomizeKnobs(); updateUndoRedoButtons(); };
    headerButtons[1].onClick = [this] { session.undo(); updateUndoRedoButtons(); };
    headerButtons[2].onClick = [this] { session.redo(); updateUndoRedoButtons(); };
    headerButtons[3].setToggleState (session.engine().compareEnabled().load(), juce::dontSendNotification);
    headerButtons[3].onClick = [this] { session.engine().compareEnabled().exchange (headerButtons[3].getToggleState()); };

    applyChildColours();
    session.onHistoryApplied = [this] { syncFromProcessor(); };

    browser.onRemoveKick = [this] (const juce::File& file) { removeKick (file); };
    browser.onMessage = [this] (const juce::String& text) { showToast (text); };
    browser.onAddKicks = [this] { openAddKicksChooser(); };
    addChildComponent (settingsPanel);
    settingsPanel.onClose = [this] { settingsPanel.setVisible (false); };
    settingsPanel.onScaleChosen = [this] (float scale) { if (onScaleChange) onScaleChange (scale); };
    settingsPanel.onThemeChosen = [this] (bool dark) { if (onThemeChange) onThemeChange (dark); };

    grainOverlay.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (grainOverlay);
    grainOverlay.toFront (false);

    refreshKickList();
    showWaveformOfCurrentKick();
    startTimer (timerIntervalMs);
    setBounds (getX(), getY(), MainLayout::width, MainLayout::height);

    if (session.favouritesNotice().isNotEmpty())
    {
        showToast (session.favouritesNotice());
        session.favouritesNotice().clear();
    }

    // The project's kick may be back since the restore (a drive connected meanwhile).
    if (session.kickIsMissing() && session.retryMissingKick())
        syncFromProcessor();

    session.onKickRestored = [this] { kickRestored(); };
    sayWhatTheRestoreFound();
}

DuvoEditorContent::~DuvoEditorContent()
{
    // The session and its key cache outlive the editor: leave no callback pointing at us.
    session.onHistoryApplied = nullptr;
    session.onKickRestored = nullptr;
    session.keyCache().onChange = nullptr;
    stopTimer();
    setLookAndFeel (nullptr);
}

void DuvoEditorContent::recordUndoPointFor (const qfx::FineSlider& slider)
{
    if (! wheelTurn.goesOn (slider, session.historyRevision()))
        session.pushUndoSnapshot();

    wheelTurn.follow (slider, session.historyRevision());
}

juce::String DuvoEditorContent::knobValueText (int knobIndex, double value)
{
    return KnobUnit::knobValueText (knobIndex, value);
}

juce::String DuvoEditorContent::outputValueText (double decibels)
{
    return OutputUnit::outputValueText (decibels);
}

//==============================================================================
void DuvoEditorContent::applyChildColours()
{
    const auto dark = lookAndFeel.isDark();
    chooserBar.kickNameLabel.setColour (juce::Label::textColourId, palette::panelText (dark));
    output.applyColours (dark);

    for (auto& knob : knobs)
        knob->applyColours (dark);
}

void DuvoEditorContent::applyTheme (bool dark)
{
    lookAndFeel.applyPalette (dark);
    applyChildColours();
    settingsPanel.applyTheme();
    browser.applyColours();
    // The switch comes from a click on one of these buttons; none may keep a hover or press
    // shade the pointer no longer gives it.
    matchButtonsToPointer (*this);

    repaint();
    for (auto* child : getChildren())
        child->repaint();
}

void DuvoEditorContent::repaintChooserBar()
{
    repaint (MainLayout::chooserBar);
}

//==============================================================================
void DuvoEditorContent::resized()
{
    chooserBar.resized();

    for (int i = 0; i < MainLayout::knobCount; ++i)
        knobs[(size_t) i]->setBoundsFor (i);

    waveform.setBounds (MainLayout::waveform);
    output.resized();

    headerButtons.resized();

    gearButton.setBounds (MainLayout::gearButton);
    settingsPanel.setBounds (getLocalBounds());
    browser.setBounds (getLocalBounds());
    grainOverlay.setBounds (getLocalBounds());
}

//==============================================================================
void DuvoEditorContent::paint (juce::Graphics& g)
{
    using namespace MainLayout;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto dark = lookAndFeel.isDark();

    if (! g.getClipBounds().isEmpty())
        g.drawImageAt (backgroundTexture.imageFor (getWidth(), getHeight(), dark), 0, 0);

    for (const auto centre : { juce::Point<float> (screwInset, screwInset), juce::Point<float> (w - screwInset, screwInset),
                               juce::Point<float> (screwInset, h - screwInset), juce::Point<float> (w - screwInset, h - screwInset) })
        drawCornerScrew (g, centre, screwDiameter, dark);

    drawOutlinedText (g, "DUVO", logo, qfx::Fonts::bold (88.0f), palette::headlineText (dark), logoAngleDegrees);

    g.setColour (palette::accent());
    g.setFont (qfx::Fonts::bold (17.0f));
    g.drawText ("HOUSE KICKS. SORTED.", tagLine, juce::Justification::centred, true);

    g.setColour (palette::backgroundRule (dark));
    g.drawLine (0.0f, headerRuleY, w, headerRuleY, 1.0f);

    // The kick chooser bar.
    const auto showStar = session.kickPath().isNotEmpty();
    const auto noteText = showStar && session.kickPitch().valid && ! chosenKickNotLoaded ? ::pitchText (session.kickPitch())
                                                                                         : juce::String();
    chooserBar.paint (g, dark, ! browser.visibleEntries().empty(), showStar, noteText);

    // The OUTPUT footer.
    g.setColour (palette::panel (dark));
    g.fillRoundedRectangle (footer, panelCorner);
    g.setColour (palette::panelOutline (dark));
    g.drawRoundedRectangle (footer.reduced (0.5f), panelCorner, 1.0f);

    g.setColour (palette::mutedText());
    g.setFont (qfx::Fonts::semiBold (11.0f).withExtraKerningFactor (qfx::Fonts::kerningForSpacing (1.5f, 11.0f)));
    g.drawText ("OUTPUT", outputCaption, juce::Justification::centredLeft, true);

    g.setColour (palette::themed (0xff686561, 0xff646461, dark)); // panelDivider brighter 0.35
    g.drawLine (footerDividerX, footerDividerTop, footerDividerX, footerDividerBottom, 1.0f);

    g.setColour (palette::backgroundRule (dark));
    g.drawLine (0.0f, creditsRuleY, w, creditsRuleY, 1.0f);

    g.setColour (palette::backgroundText (dark));
    g.setFont (qfx::Fonts::semiBold (13.0f));
    g.drawText ("DEVELOPED BY QUILLFEN", credits, juce::Justification::centred, true);
}

void DuvoEditorContent::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children: the toast sits on the trigger circle and the drop overlay must
    // cover the knobs, so underneath them neither could be seen.
    const auto dark = lookAndFeel.isDark();

    if (drop.isHovering())
        drop.paintOverlay (g, getLocalBounds(), dark);
    else
        toast.paint (g, dark);
}

juce::Rectangle<float> DuvoEditorContent::toastArea (const juce::String& text)
{
    return Toast::toastArea (text);
}

//==============================================================================
void DuvoEditorContent::refreshKickList()
{
    auto files = scanKickFolder (factoryFolder);
    giveUserKicksReadableNames (userKicksFolder());
    files.addArray (scanKickFolder (userKicksFolder()));

    const auto& loaded = session.loadedSample();
    const auto current = loaded.buffer.getNumSamples() > 0 ? loaded.fileName : juce::String();

    bool showsCurrent = false;
    auto entries = chooserBar.setKicks (files, current, showsCurrent);

    if (showsCurrent)
        chosenKickNotLoaded = false;

    showMissingKickName();
    browser.setEntries (std::move (entries));
    browser.setCurrentKick (session.kickPath());
    updateFavouriteState();
}

void DuvoEditorContent::selectKickByPath (const juce::String& path)
{
    const auto id = chooserBar.idOfPath (path);

    if (id == 0)
        return;

    if (path != session.kickPath())
        session.pushUndoSnapshot();

    chooserBar.kickSelector.setSelectedId (id, juce::sendNotificationSync);
}

void DuvoEditorContent::onKickSelected()
{
    const auto chosen = chooserBar.showChosenKick();
    if (chosen.isEmpty())
        return;

    // A kick that does not load leaves the previous one playing; the header then shows the
    // chosen name without a note (the note would be the other kick's) and the toast says why.
    juce::String whyNot;
    chosenKickNotLoaded = ! session.loadSample (juce::File (chosen), &whyNot);

    if (chosenKickNotLoaded)
        showToast (whyNot.isNotEmpty() ? whyNot.substring (0, 1).toUpperCase() + whyNot.substring (1)
                                       : juce::String ("Could not load the kick"));

    showWaveformOfCurrentKick();

    // A new kick starts from neutral shaping; OUTPUT is the user's level and stays.
    for (const auto* id : knobParameters)
    {
        if (auto* parameter = session.parameters().getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }

    browser.setCurrentKick (session.kickPath());
    updateFavouriteState();
}

void DuvoEditorContent::showWaveformOfCurrentKick()
{
    const auto& loaded = session.loadedSample();

    if (loaded.buffer.getNumChannels() > 0 && loaded.buffer.getNumSamples() > 0)
        waveform.setBuffer (loaded.buffer);
    else
        waveform.clear();
}

void DuvoEditorContent::stepKick (int delta)
{
    const auto path = browser.neighbourPath (session.kickPath(), delta);

    if (path.isNotEmpty())
        selectKickByPath (path);
}

void DuvoEditorContent::syncFromProcessor()
{
    if (chooserBar.showKickNamed (ChooserBar::fileNameOf (session.kickPath())))
        chosenKickNotLoaded = false; // the header names the loaded kick again

    showMissingKickName();
    showWaveformOfCurrentKick();
    browser.setCurrentKick (session.kickPath());
    updateFavouriteState();
    updateUndoRedoButtons();
    repaint();
}

void DuvoEditorContent::showMissingKickName()
{
    if (! session.kickIsMissing())
        return;

    // The project's kick, by its name, though it did not load: no other kick is selected.
    chooserBar.showUnlistedKick (kickDisplayName (juce::File (session.kickPath())));
    chosenKickNotLoaded = true;
}

void DuvoEditorContent::sayWhatTheRestoreFound()
{
    if (session.kickIsMissing())
    {
        showToast (session.missingKickMessage());
    }
    else if (session.kickNotice().isNotEmpty())
    {
        showToast (session.kickNotice());
        session.kickNotice().clear();
    }
}

void DuvoEditorContent::kickRestored()
{
    syncFromProcessor();
    sayWhatTheRestoreFound();
}

void DuvoEditorContent::toggleBrowser()
{
    if (browser.isVisible())
    {
        browser.dismiss();
        return;
    }

    // show() reloads the favourites from disk, so stars set by other instances appear.
    browser.show();
}

void DuvoEditorContent::toggleFavourite()
{
    if (session.kickPath().isEmpty())
        return;

    // What the star shows decides, not what the file holds by now: another instance may have
    // changed it since the last look.
    const auto result = setFavouriteId (session.favourites(), ChooserBar::fileNameOf (session.kickPath()), ! chooserBar.isFavourite);
    updateFavouriteState();
    browser.repaint();

    // A star that could not be saved stays as it was; the user is told why, and told once
    // when a damaged favourites file was kept aside.
    if (result.message.isNotEmpty())
        showToast (result.message);
}

void DuvoEditorContent::updateFavouriteState()
{
    chooserBar.isFavourite = session.kickPath().isNotEmpty() && session.favourites().contains (ChooserBar::fileNameOf (session.kickPath()));
    repaintChooserBar();
}

void DuvoEditorContent::followFavourites()
{
    // Not while a button is down: the click being made acts on the star the user saw.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    if (! followFavouritesFile (session.favourites(), favouritesSeen))
        return;

    updateFavouriteState();
    browser.favouritesReloaded();
}

void DuvoEditorContent::updateUndoRedoButtons()
{
    headerButtons.followHistory (session.canUndo(), session.canRedo());
}

void DuvoEditorContent::updateOutputLabel()
{
    output.updateLabel();
}

void DuvoEditorContent::dragOutKick()
{
    if (session.kickIsMissing())
    {
        sayWhatTheRestoreFound();
        return;
    }

    juce::String whyNot;
    const auto file = session.createDragFile (&whyNot);

    if (file.getFullPathName().isEmpty() || file.isDirectory())
    {
        showToast ("Could not drag out the kick: " + whyNot);
        return;
    }

    if (startExternalDrag)
        startExternalDrag (file);
}

void DuvoEditorContent::showToast (const juce::String& text)
{
    toast.show (text);
    startAnimating();
    repaint();
}

//==============================================================================
void DuvoEditorContent::mouseMove (const juce::MouseEvent& event)
{
    if (! chooserBar.hoverAt (event.getPosition()))
        return;

    setMouseCursor (chooserBar.isOverArrow() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaintChooserBar();
}

void DuvoEditorContent::mouseDown (const juce::MouseEvent&)
{
    // Key presses reach keyPressed only while this component or one of its children has the
    // keyboard focus, so a click on the background takes it back.
    grabKeyboardFocus();
}

void DuvoEditorContent::mouseUp (const juce::MouseEvent& event)
{
    if (const auto step = chooserBar.arrowStepAt (event.getPosition()); step != 0)
        stepKick (step);
}

bool DuvoEditorContent::keyPressed (const juce::KeyPress& key)
{
    return handleMainScreenKey (*this, session, key);
}

//==============================================================================
// Every drag is taken, whatever it holds: the drop then says in the toast why nothing or only
// part was added. It also keeps JUCE 7.0.5's window from going deaf: its peer forgets the
// component under the pointer only when some target took the drop, and until the pointer
// crosses into another component it would not ask anyone about the next drag.
bool DuvoEditorContent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void DuvoEditorContent::fileDragEnter (const juce::StringArray&, int, int)
{
    drop.dragEntered();
    repaint();
}

void DuvoEditorContent::fileDragExit (const juce::StringArray&)
{
    drop.dragEnded();
    repaint();
}

void DuvoEditorContent::filesDropped (const juce::StringArray& files, int, int)
{
    drop.dragEnded();

    const auto dropped = KickDrop::fromFiles (files);
    addKicks (dropped.files, dropped.otherItems);
}

bool DuvoEditorContent::isInterestedInTextDrag (const juce::String&)
{
    return true;
}

void DuvoEditorContent::textDragEnter (const juce::String&, int, int)
{
    drop.dragEntered();
    repaint();
}

void DuvoEditorContent::textDragExit (const juce::String&)
{
    drop.dragEnded();
    repaint();
}

void DuvoEditorContent::textDropped (const juce::String& text, int, int)
{
    drop.dragEnded();

    const auto dropped = KickDrop::fromText (text);
    addKicks (dropped.files, dropped.otherItems);
}

void DuvoEditorContent::openAddKicksChooser()
{
    libraryActions.openAddKicksChooser();
}

void DuvoEditorContent::addChosenKicks (const juce::Array<juce::File>& chosen)
{
    libraryActions.addChosenKicks (chosen);
}

juce::File DuvoEditorContent::addKicksChooserFolder()
{
    return LibraryActions::addKicksChooserFolder();
}

void DuvoEditorContent::addKicks (const juce::Array<juce::File>& files, int otherItems)
{
    libraryActions.addKicks (files, otherItems);
}

void DuvoEditorContent::removeKick (const juce::File& file)
{
    libraryActions.removeKick (file);
}

//==============================================================================
void DuvoEditorContent::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto elapsed = now - session.engine().lastTriggerMs().load();
    const auto progress = elapsed <= flashDurationMs - 1 ? (float) elapsed / (float) flashDurationMs : 1.0f;

    if (progress < 1.0f || flashActive)
    {
        waveform.flashPhase = progress;
        waveform.repaint();
    }

    flashActive = progress < 1.0f;
    updateUndoRedoButtons();

    if (toast.expireIfDue())
        repaint();

    // Nothing left to move: rest until the display's refresh sees something new.
    if (! flashActive && ! toast.isShowing())
        stopTimer();
}

void DuvoEditorContent::startAnimating()
{
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void DuvoEditorContent::displayRefreshed()
{
    if (const auto now = juce::Time::getMillisecondCounter(); now - lastFavouritesLook >= favouritesLookIntervalMs)
    {
        lastFavouritesLook = now;
        followFavourites();
    }

    watchWhileAtRest();
}

void DuvoEditorContent::watchWhileAtRest()
{
    if (isTimerRunning())
        return;

    updateUndoRedoButtons();

    const auto elapsed = juce::Time::getMillisecondCounter() - session.engine().lastTriggerMs().load();

    // A note played (from the host or the trigger circle) or a toast set anywhere: animate.
    if (elapsed < flashDurationMs || toast.isShowing())
    {
        timerCallback();
        startAnimating();
    }
}
