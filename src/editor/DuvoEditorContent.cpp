#include "editor/DuvoEditorContent.h"

#include "editor/FileUriList.h"
#include "editor/MainLayout.h"
#include "engine/DragExport.h"
#include "engine/DuvoAudioProcessor.h"
#include "engine/ParameterIds.h"
#include "library/Favourites.h"
#include "library/KickLibrary.h"
#include "library/UserKicks.h"
#include "pitch/PitchDetection.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
namespace palette = qfx::palette;

constexpr int timerIntervalMs = 33;
constexpr juce::uint32 flashDurationMs = 450;
constexpr juce::uint32 toastDurationMs = 2500;
constexpr juce::uint32 favouritesLookIntervalMs = 1000; // a stat a second: nothing at idle, soon enough for a hand
constexpr float outputSilenceDb = -59.9f; // the parameter's floor reads as silence
constexpr juce::int64 wheelTurnGapMs = 500; // notches closer than this on one control are one undo step

// The folder the add-kicks chooser last gave files from; the next chooser opens there.
juce::File lastAddKicksFolder;

const char* const knobNames[] = { "TRANSIENT", "PUNCH", "LENGTH", "TONE" };
const char* const knobParameters[] = { ParameterIds::transientAmount, ParameterIds::punchAmount,
                                       ParameterIds::lengthAmount, ParameterIds::toneAmount };
const char* const headerTooltips[] = {
    "Randomize the four knobs", "Undo", "Redo",
    "Compare with the unprocessed kick (TRANSIENT, PUNCH, LENGTH and TONE bypassed)"
};

// Colours the content gives its own children; the same in the constructor and after a theme switch.
juce::Colour knobNameColour (bool dark)  { return palette::headlineText (dark); }
juce::Colour knobValueColour (bool dark) { return palette::backgroundText (dark); }

juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

/** Puts every button under `root` into the state the pointer really gives it now (normal, over
    or down), asking the display where the pointer is rather than trusting what the buttons
    remember from before a re-colouring. */
void matchButtonsToPointer (juce::Component& root)
{
    const auto pointer = juce::Desktop::getMousePosition();
    const auto* under = juce::Desktop::getInstance().findComponentAt (pointer);
    const auto pressed = juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();

    std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&component))
        {
            const auto over = under != nullptr && button->isShowing() && button->isEnabled()
                           && (under == button || button->isParentOf (under));
            button->setState (! over ? juce::Button::buttonNormal
                                     : pressed ? juce::Button::buttonDown : juce::Button::buttonOver);
        }

        for (auto* child : component.getChildren())
            visit (*child);
    };

    visit (root);
}
} // namespace

//==============================================================================
DuvoEditorContent::DuvoEditorContent (DuvoAudioProcessor& processorToUse)
    : processor (processorToUse),
      browser (processorToUse.favourites, processorToUse.keyCache),
      outputMeter ([&p = processorToUse] { return juce::jmax (p.meterLevelLeft.load(), p.meterLevelRight.load()); }),
      settingsPanel (processorToUse.updates)
{
    startExternalDrag = [] (const juce::File& file)
    {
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

    processor.keyCache.onChange = [this]
    {
        browser.repaint();
        repaintChooserBar();
    };

    kickSelector.setTextWhenNothingSelected ("Choose a kick...");
    kickSelector.setTextWhenNoChoicesAvailable ("No presets installed");
    kickSelector.setWantsKeyboardFocus (false);
    kickSelector.onChange = [this] { onKickSelected(); };
    addChildComponent (kickSelector);

    kickNameLabel.setText ("Choose a kick...", juce::dontSendNotification);
    kickNameLabel.setJustificationType (juce::Justification::centred);
    kickNameLabel.setFont (qfx::Fonts::semiBold (16.5f).withExtraKerningFactor (qfx::Fonts::kerningForSpacing (0.8f, 16.5f)));
    kickNameLabel.setMinimumHorizontalScale (0.75f);
    kickNameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (kickNameLabel);

    browserCatcher.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    browserCatcher.onClick = [this] { toggleBrowser(); };
    addAndMakeVisible (browserCatcher);

    favouriteCatcher.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    favouriteCatcher.onClick = [this] { toggleFavourite(); };
    favouriteCatcher.onHover = [this] (bool hovering)
    {
        favouriteHover = hovering;
        repaintChooserBar();
    };
    addAndMakeVisible (favouriteCatcher);

    browser.onKickChosen = [this] (const juce::File& file) { selectKickByPath (file.getFullPathName()); };
    browser.onFavouritesChanged = [this] { updateFavouriteState(); };
    addChildComponent (browser);

    for (int i = 0; i < MainLayout::knobCount; ++i)
        addKnob (i, knobNames[i], knobParameters[i]);

    waveform.keyboardState = &processor.keyboardState;
    waveform.onDragOut = [this] { dragOutKick(); };
    addAndMakeVisible (waveform);

    outputSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    outputSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    outputSlider.onDragStart = [this] { recordUndoPointFor (outputSlider); };
    outputSlider.onValueChange = [this] { updateOutputLabel(); };
    outputSlider.setDoubleClickReturnValue (true, 0.0);
    if (auto* parameter = processor.parameters.getParameter (ParameterIds::outputGainDb))
        outputAttachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, outputSlider, nullptr);
    addAndMakeVisible (outputSlider);

    outputValueLabel.setJustificationType (juce::Justification::centredLeft);
    outputValueLabel.setFont (qfx::Fonts::regular (16.0f));
    outputValueLabel.setBorderSize ({ 0, 0, 0, 0 });
    outputValueLabel.setInterceptsMouseClicks (false, false);
    updateOutputLabel();
    addAndMakeVisible (outputValueLabel);

    addAndMakeVisible (outputMeter);

    gearButton.setTooltip ("Settings");
    gearButton.setWantsKeyboardFocus (false);
    gearButton.onClick = [this]
    {
        if (settingsPanel.isVisible())
        {
            settingsPanel.setVisible (false);
            return;
        }

        settingsPanel.setVisible (true);
        settingsPanel.toFront (false);
    };
    addAndMakeVisible (gearButton);

    for (int i = 0; i < MainLayout::headerButtonCount; ++i)
    {
        auto& button = headerButtons[(size_t) i];
        button.setTooltip (headerTooltips[i]);
        button.setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    headerButtons[0].onClick = [this] { processor.randomizeKnobs(); updateUndoRedoButtons(); };
    headerButtons[1].onClick = [this] { processor.undo(); updateUndoRedoButtons(); };
    headerButtons[2].onClick = [this] { processor.redo(); updateUndoRedoButtons(); };
    headerButtons[1].setEnabled (false);
    headerButtons[2].setEnabled (false);
    headerButtons[3].setClickingTogglesState (true);
    headerButtons[3].setToggleState (processor.compareEnabled.load(), juce::dontSendNotification);
    headerButtons[3].onClick = [this] { processor.compareEnabled.exchange (headerButtons[3].getToggleState()); };

    applyChildColours();
    processor.onHistoryApplied = [this] { syncFromProcessor(); };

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

    if (processor.favouritesNotice.isNotEmpty())
    {
        showToast (processor.favouritesNotice);
        processor.favouritesNotice.clear();
    }

    // The project's kick may be back since the restore (a drive connected meanwhile).
    if (processor.kickIsMissing() && processor.retryMissingKick())
        syncFromProcessor();

    processor.onKickRestored = [this] { kickRestored(); };
    sayWhatTheRestoreFound();
}

DuvoEditorContent::~DuvoEditorContent()
{
    // The processor and its key cache outlive the editor: leave no callback pointing at us.
    processor.onHistoryApplied = nullptr;
    processor.onKickRestored = nullptr;
    processor.keyCache.onChange = nullptr;
    stopTimer();
    setLookAndFeel (nullptr);
}

void DuvoEditorContent::addKnob (int index, const juce::String& name, const juce::String& parameterId)
{
    auto unit = std::make_unique<KnobUnit>();
    auto& slider = unit->slider;

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (slider);
    slider.setColour (juce::Slider::rotarySliderFillColourId, palette::accent());
    slider.setColour (juce::Slider::thumbColourId, palette::accent());
    slider.onDragStart = [this, &slider] { recordUndoPointFor (slider); };

    auto* parameter = processor.parameters.getParameter (parameterId);

    if (parameter != nullptr)
    {
        const auto defaultNormalised = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        slider.setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (defaultNormalised));
    }

    auto& nameLabel = unit->nameLabel;
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (qfx::Fonts::bold (13.0f).withExtraKerningFactor (qfx::Fonts::kerningForSpacing (0.3f, 13.0f)));
    nameLabel.setColour (juce::Label::textColourId, knobNameColour (lookAndFeel.isDark()));
    nameLabel.setBorderSize ({ 0, 0, 0, 0 });
    nameLabel.setMinimumHorizontalScale (0.92f);
    addAndMakeVisible (nameLabel);

    auto& valueLabel = unit->valueLabel;
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (qfx::Fonts::regular (14.0f));
    valueLabel.setColour (juce::Label::textColourId, knobValueColour (lookAndFeel.isDark()));
    valueLabel.setBorderSize ({ 0, 0, 0, 0 });
    valueLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (valueLabel);

    slider.onValueChange = [this, index, &slider, &valueLabel]
    {
        valueLabel.setText (knobValueText (index, slider.getValue()), juce::dontSendNotification);
    };

    if (parameter != nullptr)
        unit->attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);

    valueLabel.setText (knobValueText (index, slider.getValue()), juce::dontSendNotification);
    knobs[(size_t) index] = std::move (unit);
}

void DuvoEditorContent::recordUndoPointFor (const qfx::FineSlider& slider)
{
    // JUCE raises a drag start for every wheel notch; a quick run of them on one control,
    // with nothing recorded or undone in between, is one gesture to the user.
    const auto notch = slider.wheelNotchTime();
    const auto sinceLastNotch = notch ? (*notch - wheelTurn.lastNotch).inMilliseconds() : -1;
    const bool goesOn = notch && wheelTurn.control == &slider && wheelTurn.historyRevision == processor.historyRevision()
                     && sinceLastNotch >= 0 && sinceLastNotch < wheelTurnGapMs;

    if (! goesOn)
        processor.pushUndoSnapshot();

    wheelTurn = notch ? WheelTurn { &slider, *notch, processor.historyRevision() } : WheelTurn {};
}

juce::String DuvoEditorContent::knobValueText (int knobIndex, double value)
{
    const auto percent = juce::roundToInt (value * 100.0);

    if (knobIndex != 3)
        return juce::String (percent) + "%";

    if (percent == 0)
        return "0";

    return (percent > 0 ? "+" : "") + juce::String (percent) + "%";
}

juce::String DuvoEditorContent::outputValueText (double decibels)
{
    if ((float) decibels <= outputSilenceDb)
        return "-INF";

    return juce::String (decibels, 1) + " dB";
}

//==============================================================================
void DuvoEditorContent::applyChildColours()
{
    const auto dark = lookAndFeel.isDark();
    kickNameLabel.setColour (juce::Label::textColourId, palette::panelText (dark));
    outputSlider.setColour (juce::Slider::trackColourId, palette::accent());
    outputSlider.setColour (juce::Slider::backgroundColourId, palette::accentDeep());
    outputSlider.setColour (juce::Slider::thumbColourId, palette::panelText (dark));
    outputValueLabel.setColour (juce::Label::textColourId, palette::panelText (dark));

    for (auto& knob : knobs)
    {
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, palette::accent());
        knob->slider.setColour (juce::Slider::thumbColourId, palette::accent());
        knob->nameLabel.setColour (juce::Label::textColourId, knobNameColour (dark));
        knob->valueLabel.setColour (juce::Label::textColourId, knobValueColour (dark));
    }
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
    prevArrowArea = MainLayout::prevArrow;
    nextArrowArea = MainLayout::nextArrow;
    favouriteCatcher.setBounds (MainLayout::favouriteCatcher);
    kickNameLabel.setBounds (MainLayout::kickName);
    browserCatcher.setBounds (MainLayout::browserCatcher);
    kickSelector.setBounds (MainLayout::chooserBar);

    for (int i = 0; i < MainLayout::knobCount; ++i)
    {
        knobs[(size_t) i]->slider.setBounds (MainLayout::knob (i));
        knobs[(size_t) i]->nameLabel.setBounds (MainLayout::knobName (i));
        knobs[(size_t) i]->valueLabel.setBounds (MainLayout::knobValue (i));
    }

    waveform.setBounds (MainLayout::waveform);
    outputValueLabel.setBounds (MainLayout::outputValue);
    outputSlider.setBounds (MainLayout::outputSlider);
    outputMeter.setBounds (MainLayout::outputMeter);

    for (int i = 0; i < MainLayout::headerButtonCount; ++i)
        headerButtons[(size_t) i].setBounds (MainLayout::headerButton (i));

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
        drawCornerScrew (g, centre, screwDiameter);

    drawOutlinedText (g, "DUVO", logo, qfx::Fonts::bold (88.0f), palette::headlineText (dark), logoAngleDegrees);

    g.setColour (palette::accent());
    g.setFont (qfx::Fonts::bold (17.0f));
    g.drawText ("HOUSE KICKS. SORTED.", tagLine, juce::Justification::centred, true);

    g.setColour (palette::backgroundRule (dark));
    g.drawLine (0.0f, headerRuleY, w, headerRuleY, 1.0f);

    // The kick chooser bar.
    const auto bar = chooserBar.toFloat();
    g.setColour (palette::panel (dark));
    g.fillRoundedRectangle (bar, panelCorner);
    g.setColour (palette::panelOutline (dark));
    g.drawRoundedRectangle (bar.reduced (0.5f), panelCorner, 1.0f);

    const bool arrowsEnabled = ! browser.visibleEntries().empty();
    drawChooserArrow (g, prevArrowArea, true, prevArrowHover, arrowsEnabled);
    drawChooserArrow (g, nextArrowArea, false, nextArrowHover, arrowsEnabled);

    if (processor.samplePath.isNotEmpty())
    {
        qfx::PresetBrowserPopup::drawFavouriteStar (g, favouriteStar, isFavourite, favouriteHover);

        if (processor.currentPitch.valid && ! chosenKickNotLoaded)
        {
            g.setColour (palette::panelText (dark));
            g.setFont (qfx::Fonts::semiBold (15.0f));
            g.drawText (::pitchText (processor.currentPitch), MainLayout::pitchText, juce::Justification::centredRight, false);
        }
    }

    const auto separator = palette::themed (0xff686561, 0xff646461, dark); // panelDivider brighter 0.35
    g.setColour (separator);
    g.drawLine ((float) prevArrowArea.getRight(), arrowSeparatorTop, (float) prevArrowArea.getRight(), arrowSeparatorBottom, 1.0f);
    g.drawLine ((float) nextArrowArea.getX(), arrowSeparatorTop, (float) nextArrowArea.getX(), arrowSeparatorBottom, 1.0f);

    // The OUTPUT footer.
    g.setColour (palette::panel (dark));
    g.fillRoundedRectangle (footer, panelCorner);
    g.setColour (palette::panelOutline (dark));
    g.drawRoundedRectangle (footer.reduced (0.5f), panelCorner, 1.0f);

    g.setColour (palette::mutedText());
    g.setFont (qfx::Fonts::semiBold (11.0f).withExtraKerningFactor (qfx::Fonts::kerningForSpacing (1.5f, 11.0f)));
    g.drawText ("OUTPUT", outputCaption, juce::Justification::centredLeft, true);

    g.setColour (separator);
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
    using namespace MainLayout;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto dark = lookAndFeel.isDark();

    if (dragHover)
    {
        g.fillAll (palette::panel (dark).withAlpha (palette::alphaByte (0.55f)));
        g.setColour (palette::accent());
        g.drawRoundedRectangle ({ 8.0f, 8.0f, juce::jmax (w - 16.0f, 0.0f), juce::jmax (h - 16.0f, 0.0f) }, 10.0f, 2.5f);
        g.setColour (palette::panelText (dark));
        g.setFont (qfx::Fonts::bold (18.0f));
        g.drawFittedText ("DROP TO ADD YOUR KICKS", { 30, 0, juce::jmax (getWidth() - 60, 0), juce::jmax (getHeight(), 0) },
                          juce::Justification::centred, 2, 0.0f);
    }
    else if (toastText.isNotEmpty())
    {
        const auto area = toastArea (toastText);
        g.setColour (palette::panel (dark).withAlpha ((juce::uint8) 0xeb));
        g.fillRoundedRectangle (area, 8.0f);
        g.setColour (palette::accent());
        g.drawRoundedRectangle (area, 8.0f, 1.2f);
        g.setColour (palette::panelText (dark));
        g.setFont (qfx::Fonts::bold (14.0f));

        if (area == toast)
        {
            // A drop's message with its reason ("Nothing added: not an audio file") takes a second line.
            g.drawFittedText (toastText, toast.toNearestInt(), juce::Justification::centred, 2, 1.0f);
        }
        else
        {
            auto glyphs = wrappedToastText (toastText);
            const auto bounds = glyphs.getBoundingBox (0, -1, true);
            glyphs.moveRangeOfGlyphs (0, -1, area.getCentreX() - bounds.getCentreX(), area.getCentreY() - bounds.getCentreY());
            glyphs.draw (g);
        }
    }
}

juce::Rectangle<float> DuvoEditorContent::toastArea (const juce::String& text)
{
    juce::GlyphArrangement inBox;
    inBox.addJustifiedText (qfx::Fonts::bold (14.0f), text, 0.0f, 0.0f, MainLayout::toast.getWidth() - 16.0f,
                            juce::Justification::horizontallyCentred);

    // One line, or two (a drop's reason), fit the toast as it is.
    if (inBox.getBoundingBox (0, -1, true).getHeight() <= MainLayout::toast.getHeight())
        return MainLayout::toast;

    // A longer message, saying why something failed: the toast widens, then wraps, around the
    // same centre, so the reason is never cut off.
    const auto bounds = wrappedToastText (text).getBoundingBox (0, -1, true);
    return MainLayout::toast.withSizeKeepingCentre (juce::jmin (wideToastWidth, bounds.getWidth() + 2.0f * toastPadding),
                                                    juce::jmax (MainLayout::toast.getHeight(), bounds.getHeight() + 16.0f));
}

juce::GlyphArrangement DuvoEditorContent::wrappedToastText (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (qfx::Fonts::bold (14.0f), text, 0.0f, 0.0f, wideToastWidth - 2.0f * toastPadding,
                             juce::Justification::horizontallyCentred);
    return glyphs;
}

void DuvoEditorContent::drawCornerScrew (juce::Graphics& g, juce::Point<float> centre, float diameter) const
{
    const auto r = diameter / 2.0f;
    const auto cx = centre.x, cy = centre.y;
    const auto dark = lookAndFeel.isDark();

    g.setGradientFill (juce::ColourGradient (palette::themed (0xff6b6660, 0xffe4e2da, dark), cx - 0.45f * r, cy - 0.45f * r,
                                             palette::themed (0xff191714, 0xffa5a299, dark), cx + 0.5f * r, cy + 0.5f * r, false));
    g.fillEllipse (cx - r, cy - r, diameter, diameter);

    g.setColour (palette::themed (0xff413f3d, 0xff8e897f, dark));
    const auto ring = juce::jmax (diameter - 0.8f, 0.0f);
    g.drawEllipse (cx - r + 0.4f, cy - r + 0.4f, ring, ring, 1.0f);

    g.setColour (palette::themed (0x99e9dac2, 0x99242420, dark));
    g.drawLine (cx - 0.52f * r, cy, cx + 0.52f * r, cy, 1.2f);
}

void DuvoEditorContent::drawChooserArrow (juce::Graphics& g, juce::Rectangle<int> area, bool pointsLeft,
                                          bool hovered, bool enabled) const
{
    const auto cx = (float) area.getX() + (float) area.getWidth() / 2.0f;
    const auto cy = (float) area.getY() + (float) area.getHeight() / 2.0f;

    juce::Path triangle;
    if (pointsLeft)
        triangle.addTriangle (cx + 3.0f, cy - 4.5f, cx + 3.0f, cy + 4.5f, cx - 3.6f, cy);
    else
        triangle.addTriangle (cx - 3.0f, cy - 4.5f, cx - 3.0f, cy + 4.5f, cx + 3.6f, cy);

    if (! enabled)
        g.setColour (juce::Colour (0x4c8a8074)); // muted text, faded
    else
        g.setColour (hovered ? palette::panelText (lookAndFeel.isDark()) : palette::mutedText());

    if (! g.getClipBounds().isEmpty())
        g.fillPath (triangle);
}

void DuvoEditorContent::drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                          const juce::Font& font, juce::Colour colour, float angleDegrees)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred, 1, 1.0f);

    juce::Path path;
    glyphs.createPath (path);

    // Centre the ink, not the font's line box, so the logo sits where it looks centred.
    const auto inkBounds = path.getBounds();
    if (! inkBounds.isEmpty())
        path.applyTransform (juce::AffineTransform::translation (area.getCentre() - inkBounds.getCentre()));

    if (std::abs (angleDegrees) > 0.01f)
    {
        const auto centre = path.getBounds().getCentre();
        path.applyTransform (juce::AffineTransform::rotation (angleDegrees * juce::MathConstants<float>::pi / 180.0f,
                                                              centre.x, centre.y));
    }

    g.setColour (colour);

    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;

    g.fillPath (path);
    // A round-jointed stroke over the fill makes the letters heavier than the font.
    g.strokePath (path, juce::PathStrokeType (3.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
void DuvoEditorContent::refreshKickList()
{
    kickSelector.clear (juce::dontSendNotification);
    kickPaths.clear();

    auto files = scanKickFolder (factoryFolder);
    giveUserKicksReadableNames (userKicksFolder());
    files.addArray (scanKickFolder (userKicksFolder()));

    const auto& loaded = processor.loadedSample();
    const auto current = loaded.buffer.getNumSamples() > 0 ? loaded.fileName : juce::String();

    std::vector<KickEntry> entries;
    entries.reserve ((size_t) files.size());
    int currentId = 0;

    for (int i = 1; i <= files.size(); ++i)
    {
        const auto& file = files.getReference (i - 1);
        auto entry = makeKickEntry (file);

        if (entry.displayName.isNotEmpty())
            kickSelector.addItem (entry.displayName, i);

        kickPaths[i] = file.getFullPathName();

        if (current.isNotEmpty() && file.getFileName() == current)
            currentId = i;

        entries.push_back (std::move (entry));
    }

    if (currentId != 0)
    {
        kickSelector.setSelectedId (currentId, juce::dontSendNotification);
        kickNameLabel.setText (kickSelector.getText(), juce::dontSendNotification);
        chosenKickNotLoaded = false;
    }

    showMissingKickName();
    browser.setEntries (std::move (entries));
    browser.setCurrentKick (processor.samplePath);
    updateFavouriteState();
}

void DuvoEditorContent::selectKickByPath (const juce::String& path)
{
    for (const auto& [id, candidate] : kickPaths)
    {
        if (candidate != path)
            continue;

        if (path != processor.samplePath)
            processor.pushUndoSnapshot();

        kickSelector.setSelectedId (id, juce::sendNotificationSync);
        return;
    }
}

void DuvoEditorContent::onKickSelected()
{
    const auto text = kickSelector.getText();
    kickNameLabel.setText (text.isNotEmpty() ? text : juce::String ("Choose a kick..."), juce::dontSendNotification);

    const auto found = kickPaths.find (kickSelector.getSelectedId());
    if (found == kickPaths.end())
        return;

    // A kick that does not load leaves the previous one playing; the header then shows the
    // chosen name without a note (the note would be the other kick's) and the toast says why.
    juce::String whyNot;
    chosenKickNotLoaded = ! processor.loadSample (juce::File (found->second), &whyNot);

    if (chosenKickNotLoaded)
        showToast (whyNot.isNotEmpty() ? whyNot.substring (0, 1).toUpperCase() + whyNot.substring (1)
                                       : juce::String ("Could not load the kick"));

    showWaveformOfCurrentKick();

    // A new kick starts from neutral shaping; OUTPUT is the user's level and stays.
    for (const auto* id : knobParameters)
    {
        if (auto* parameter = processor.parameters.getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }

    browser.setCurrentKick (processor.samplePath);
    updateFavouriteState();
}

void DuvoEditorContent::showWaveformOfCurrentKick()
{
    const auto& loaded = processor.loadedSample();

    if (loaded.buffer.getNumChannels() > 0 && loaded.buffer.getNumSamples() > 0)
        waveform.setBuffer (loaded.buffer);
    else
        waveform.clear();
}

void DuvoEditorContent::stepKick (int delta)
{
    const auto path = browser.neighbourPath (processor.samplePath, delta);

    if (path.isNotEmpty())
        selectKickByPath (path);
}

void DuvoEditorContent::syncFromProcessor()
{
    const auto currentName = fileNameOf (processor.samplePath);

    for (const auto& [id, path] : kickPaths)
    {
        if (fileNameOf (path) == currentName)
        {
            kickSelector.setSelectedId (id, juce::dontSendNotification);
            kickNameLabel.setText (kickSelector.getText(), juce::dontSendNotification);
            chosenKickNotLoaded = false; // the header names the loaded kick again
            break;
        }
    }

    showMissingKickName();
    showWaveformOfCurrentKick();
    browser.setCurrentKick (processor.samplePath);
    updateFavouriteState();
    updateUndoRedoButtons();
    repaint();
}

void DuvoEditorContent::showMissingKickName()
{
    if (! processor.kickIsMissing())
        return;

    // The project's kick, by its name, though it did not load: no other kick is selected.
    kickSelector.setSelectedId (0, juce::dontSendNotification);
    kickNameLabel.setText (kickDisplayName (juce::File (processor.samplePath)), juce::dontSendNotification);
    chosenKickNotLoaded = true;
}

void DuvoEditorContent::sayWhatTheRestoreFound()
{
    if (processor.kickIsMissing())
    {
        showToast (processor.missingKickMessage());
    }
    else if (processor.kickNotice.isNotEmpty())
    {
        showToast (processor.kickNotice);
        processor.kickNotice.clear();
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
    if (processor.samplePath.isEmpty())
        return;

    // What the star shows decides, not what the file holds by now: another instance may have
    // changed it since the last look.
    const auto result = setFavouriteId (processor.favourites, fileNameOf (processor.samplePath), ! isFavourite);
    updateFavouriteState();
    browser.repaint();

    // A star that could not be saved stays as it was; the user is told why, and told once
    // when a damaged favourites file was kept aside.
    if (result.message.isNotEmpty())
        showToast (result.message);
}

void DuvoEditorContent::updateFavouriteState()
{
    isFavourite = processor.samplePath.isNotEmpty() && processor.favourites.contains (fileNameOf (processor.samplePath));
    repaintChooserBar();
}

void DuvoEditorContent::followFavourites()
{
    // Not while a button is down: the click being made acts on the star the user saw.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    if (! followFavouritesFile (processor.favourites, favouritesSeen))
        return;

    updateFavouriteState();
    browser.favouritesReloaded();
}

void DuvoEditorContent::updateUndoRedoButtons()
{
    const bool canUndo = processor.canUndo();
    const bool canRedo = processor.canRedo();

    if (canUndo != undoEnabled)
    {
        headerButtons[1].setEnabled (canUndo);
        undoEnabled = canUndo;
    }

    if (canRedo != redoEnabled)
    {
        headerButtons[2].setEnabled (canRedo);
        redoEnabled = canRedo;
    }
}

void DuvoEditorContent::updateOutputLabel()
{
    outputValueLabel.setText (outputValueText (outputSlider.getValue()), juce::dontSendNotification);
}

void DuvoEditorContent::dragOutKick()
{
    if (processor.kickIsMissing())
    {
        sayWhatTheRestoreFound();
        return;
    }

    juce::String whyNot;
    const auto file = processor.createDragFile (&whyNot);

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
    toastText = text;
    toastExpiry = juce::Time::getMillisecondCounter() + toastDurationMs;
    startAnimating();
    repaint();
}

//==============================================================================
void DuvoEditorContent::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const bool overPrev = prevArrowArea.contains (position);
    const bool overNext = nextArrowArea.contains (position);

    if (overPrev == prevArrowHover && overNext == nextArrowHover)
        return;

    prevArrowHover = overPrev;
    nextArrowHover = overNext;
    setMouseCursor (overPrev || overNext ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaintChooserBar();
}

void DuvoEditorContent::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
}

void DuvoEditorContent::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    if (prevArrowArea.contains (position))
        stepKick (-1);
    else if (nextArrowArea.contains (position))
        stepKick (1);
}

bool DuvoEditorContent::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (settingsPanel.isVisible() || browser.isConfirmingRemoval())
            return false;

        stepKick (code == juce::KeyPress::upKey ? -1 : 1);
        browser.scrollToCurrent();
        return true;
    }

    // Home, End, Page Up and Page Down move through the open browser's list as Up and Down do.
    if (browser.isVisible() && ! browser.isConfirmingRemoval() && ! settingsPanel.isVisible())
    {
        if (const auto path = browser.listKeyPath (processor.samplePath, key); path.isNotEmpty())
        {
            selectKickByPath (path);
            browser.scrollToCurrent();
            return true;
        }
    }

    if (code == juce::KeyPress::returnKey && browser.isVisible() && ! browser.isConfirmingRemoval())
    {
        browser.dismiss();
        return true;
    }

    if (! key.getModifiers().isCommandDown())
        return false;

    const auto character = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    const bool isZ = code == 'Z' || code == 'z' || character == 'z';
    const bool isY = code == 'Y' || code == 'y' || character == 'y';

    if (isZ && key.getModifiers().isShiftDown())
        processor.redo();
    else if (isZ)
        processor.undo();
    else if (isY)
        processor.redo();
    else
        return false;

    updateUndoRedoButtons();
    return true;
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
    dragHover = true;
    repaint();
}

void DuvoEditorContent::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void DuvoEditorContent::filesDropped (const juce::StringArray& files, int, int)
{
    dragHover = false;

    juce::Array<juce::File> dropped;
    for (const auto& path : files)
        dropped.add (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

    addKicks (dropped);
}

bool DuvoEditorContent::isInterestedInTextDrag (const juce::String&)
{
    return true;
}

void DuvoEditorContent::textDragEnter (const juce::String&, int, int)
{
    dragHover = true;
    repaint();
}

void DuvoEditorContent::textDragExit (const juce::String&)
{
    dragHover = false;
    repaint();
}

void DuvoEditorContent::textDropped (const juce::String& text, int, int)
{
    dragHover = false;

    const auto named = filesFromDroppedText (text);
    juce::Array<juce::File> dropped;
    for (const auto& path : named.paths)
        dropped.add (juce::File (path));

    addKicks (dropped, named.otherLines + (named.paths.isEmpty() && named.otherLines == 0 ? 1 : 0));
}

void DuvoEditorContent::openAddKicksChooser()
{
    juce::String pattern;
    for (const auto& extension : kickFileExtensions())
        pattern << (pattern.isEmpty() ? "*" : ";*") << extension;

    addKicksChooser = std::make_unique<juce::FileChooser> ("Choose kicks to add to your DUVO library", addKicksChooserFolder(), pattern, true);

    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectMultipleItems;

    addKicksChooser->launchAsync (chooserFlags, [safeThis = juce::Component::SafePointer<DuvoEditorContent> (this)] (const juce::FileChooser& chooser)
    {
        if (safeThis == nullptr)
            return;

        safeThis->addChosenKicks (chooser.getResults());
    });
}

void DuvoEditorContent::addChosenKicks (const juce::Array<juce::File>& results)
{
    juce::Array<juce::File> chosen;
    for (const auto& result : results)
        if (result.getFullPathName().isNotEmpty() && ! result.isDirectory())
            chosen.add (result);

    if (chosen.isEmpty())
        return;

    lastAddKicksFolder = chosen.getFirst().getParentDirectory();
    addKicks (chosen);
}

juce::File DuvoEditorContent::addKicksChooserFolder()
{
    // An empty start would open JUCE's own chooser in the host's working folder.
    return lastAddKicksFolder.isDirectory() ? lastAddKicksFolder
                                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void DuvoEditorContent::addKicks (const juce::Array<juce::File>& files, int otherItems)
{
    const auto report = addKicksToUserFolder (files, userKicksFolder(), dragFolder());
    refreshKickList();

    if (! report.added.isEmpty())
    {
        browser.showUserView();
        selectKickByPath (report.added.getFirst().getFullPathName());
    }

    showToast (kickAddMessage (report, otherItems));
}

void DuvoEditorContent::removeKick (const juce::File& file)
{
    const bool wasCurrent = file.getFullPathName() == processor.samplePath;

    if (! isUserKick (file) || file.isDirectory() || ! file.existsAsFile())
    {
        showToast ("Could not remove");
        return;
    }

    // The kick goes to a trash it can be restored from, or it stays: never deleted for good.
    const auto trashed = removeUserKickFile (file, userKicksFolder());

    if (! trashed.moved)
    {
        showToast ("Could not move to the trash: " + trashed.reason + "; the kick was kept");
        return;
    }

    juce::String favouritesProblem;

    if (processor.favourites.contains (file.getFileName()))
        if (const auto result = setFavouriteId (processor.favourites, file.getFileName(), false); ! result.ok)
            favouritesProblem = result.message;

    refreshKickList();

    if (wasCurrent && ! kickPaths.empty())
    {
        const juce::File first (kickPaths.begin()->second);
        if (first.existsAsFile())
            selectKickByPath (first.getFullPathName());
    }

    updateFavouriteState();
    showToast (favouritesProblem.isEmpty() ? juce::String ("Kick removed")
                                           : "Kick removed. " + favouritesProblem);
}

//==============================================================================
void DuvoEditorContent::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto elapsed = now - processor.lastTriggerMs.load();
    const auto progress = elapsed <= flashDurationMs - 1 ? (float) elapsed / (float) flashDurationMs : 1.0f;

    if (progress < 1.0f || flashActive)
    {
        waveform.flashPhase = progress;
        waveform.repaint();
    }

    flashActive = progress < 1.0f;
    updateUndoRedoButtons();

    if (toastText.isNotEmpty() && juce::Time::getMillisecondCounter() > toastExpiry)
    {
        toastText.clear();
        repaint();
    }

    // Nothing left to move: rest until the display's refresh sees something new.
    if (! flashActive && toastText.isEmpty())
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

    const auto elapsed = juce::Time::getMillisecondCounter() - processor.lastTriggerMs.load();

    // A note played (from the host or the trigger circle) or a toast set anywhere: animate.
    if (elapsed < flashDurationMs || toastText.isNotEmpty())
    {
        timerCallback();
        startAnimating();
    }
}
