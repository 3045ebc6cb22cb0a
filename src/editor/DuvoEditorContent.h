#pragma once

#include "editor/BackgroundTexture.h"
#include "editor/ChooserBar.h"
#include "editor/ClickCatcher.h"
#include "editor/GearButton.h"
#include "editor/GrainOverlay.h"
#include "editor/HeaderButtons.h"
#include "editor/KickDrop.h"
#include "editor/KnobUnit.h"
#include "editor/LibraryActions.h"
#include "editor/OutputUnit.h"
#include "editor/Toast.h"
#include "editor/WheelTurn.h"
#include "library/Favourites.h"
#include "library/KickLibrary.h"
#include "ui/FineSlider.h"
#include "ui/PresetBrowserPopup.h"
#include "ui/QFXLookAndFeel.h"
#include "ui/SegmentedMeter.h"
#include "ui/SettingsPanel.h"
#include "ui/WaveformDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

class DuvoSession;

/** The whole main screen in its fixed logical 400 x 710 space: kick chooser, four knobs, the
    trigger circle, OUTPUT with its meter, the header buttons and the two overlays (kick browser
    and settings). The editor shell scales it; everything here is in logical coordinates.

    It lays the screen out, wires its parts, paints what lies under them and keeps the chosen
    kick, the star and the history buttons in step with the session. The parts with a job of
    their own are classes beside it: the chooser bar, the knobs, OUTPUT, the header buttons, the
    toast, the drop, adding and removing kicks (LibraryActions) and the keys (MainScreenKeys).

    Its timer runs only while something moves (a trigger flash, a toast waiting to expire); at
    rest it stops, and the display's refresh, which the window's peer runs anyway, looks for a
    new trigger and keeps the undo and redo buttons true, and once a second asks the favourites
    file whether another instance changed it. */
class DuvoEditorContent : public juce::Component,
                          public juce::FileDragAndDropTarget,
                          public juce::TextDragAndDropTarget,
                          private juce::Timer
{
public:
    explicit DuvoEditorContent (DuvoSession& sessionToShow);
    ~DuvoEditorContent() override;

    /** Raised by the settings panel's size and theme buttons; the editor shell applies them. */
    std::function<void (float)> onScaleChange;
    std::function<void (bool)> onThemeChange;

    /** Takes this theme (without one, the default `darkTheme`), re-colours everything in it and
        repaints. The content's look-and-feel keeps it for every child to paint in. */
    void applyTheme (bool dark = qfx::darkTheme);

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Some programs offer dragged files as text (a list of file URIs or paths) before, or
    // instead of, a file list; JUCE then hands over the text.
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    //==============================================================================
    /** Rescans the factory and user folders and rebuilds the list, the browser and the star. */
    void refreshKickList();
    /** Chooses a kick of the list by its path (an undo point when it is another kick). */
    void selectKickByPath (const juce::String& path);
    /** The previous (-1) or next (+1) kick of the browser's current view, wrapping. */
    void stepKick (int delta);
    /** After undo or redo: the list, waveform, browser, star and buttons follow the session. */
    void syncFromProcessor();
    void showMissingKickName();
    void sayWhatTheRestoreFound();
    void kickRestored();
    void toggleBrowser();
    /** The header's star was clicked: stars the current kick when it showed an empty star,
        un-stars it when it showed a lit one. */
    void toggleFavourite();
    void updateFavouriteState();
    /** The stars follow the favourites file when a stat shows it changed since the last look:
        another instance starred or un-starred a kick. */
    void followFavourites();
    void updateUndoRedoButtons();
    void updateOutputLabel();
    /** The trigger circle was dragged out of: render the kick and hand it to the desktop. */
    void dragOutKick();
    void showToast (const juce::String& text);
    /** Where a toast with this text is drawn: the usual box, or a wider and taller one around the
        same centre for a text that would not fit it. */
    static juce::Rectangle<float> toastArea (const juce::String& text);

    /** Copies dropped or chosen files into the user kicks, loads the first one added and says
        what happened in the toast; `otherItems` dropped things that were no files at all. */
    void addKicks (const juce::Array<juce::File>& files, int otherItems = 0);
    /** What the add-kicks chooser answered: adds the files and remembers their folder. */
    void addChosenKicks (const juce::Array<juce::File>& chosen);
    /** Where the add-kicks chooser opens: the folder kicks were last chosen from in this
        process while it still exists, else the home folder (never the host's working folder). */
    static juce::File addKicksChooserFolder();

    /** Removes a user kick the user confirmed in the browser. */
    void removeKick (const juce::File& file);

    /** Where the factory kicks are read from: beside the plug-in, or where a test puts them. */
    juce::File factoryFolder { factoryKicksFolder() };

    /** The external drag of the processed kick; the default starts a real desktop drag. Tests
        replace it to see which file would be dragged. */
    std::function<void (const juce::File&)> startExternalDrag;

    /** Timer work of one tick, callable directly. */
    void tick() { timerCallback(); }

    /** What the display's refresh does while the timer rests: starts it again for a new
        trigger and keeps the undo and redo buttons true. Callable directly. */
    void watchWhileAtRest();

    /** What the display's refresh calls: a look at the favourites file once a second, then
        watchWhileAtRest. Callable directly. */
    void displayRefreshed();

    /** True while the timer is stopped: no flash and no toast. */
    bool isAtRest() const noexcept { return ! isTimerRunning(); }

    //==============================================================================
    // What tests and the shell need to see.
    qfx::SettingsPanel& getSettingsPanel() noexcept { return settingsPanel; }
    qfx::PresetBrowserPopup& getBrowser() noexcept { return browser; }
    qfx::WaveformDisplay& getWaveform() noexcept { return waveform; }
    qfx::SegmentedMeter& getOutputMeter() noexcept { return output.meter; }
    juce::Label& getKickNameLabel() noexcept { return chooserBar.kickNameLabel; }
    juce::Label& getOutputValueLabel() noexcept { return output.valueLabel; }
    qfx::FineSlider& getOutputSlider() noexcept { return output.slider; }
    qfx::FineSlider& getKnobSlider (int index) noexcept { return knobs[(size_t) index]->slider; }
    juce::Label& getKnobValueLabel (int index) noexcept { return knobs[(size_t) index]->valueLabel; }
    juce::Button& getHeaderButton (int index) noexcept { return headerButtons[index]; }
    juce::Button& getGearButton() noexcept { return gearButton; }
    ClickCatcher& getBrowserCatcher() noexcept { return chooserBar.browserCatcher; }
    ClickCatcher& getFavouriteCatcher() noexcept { return chooserBar.favouriteCatcher; }
    const BackgroundTexture& getBackgroundTexture() const noexcept { return backgroundTexture; }
    const juce::String& getToastText() const noexcept { return toast.getText(); }
    bool isFavouriteShown() const noexcept { return chooserBar.isFavourite; }
    bool isDragHovering() const noexcept { return drop.isHovering(); }
    const std::map<int, juce::String>& getKickPaths() const noexcept { return chooserBar.getKickPaths(); }

    /** The knob value texts: TRANSIENT, PUNCH and LENGTH as "n%", TONE signed ("+25%", "0"). */
    static juce::String knobValueText (int knobIndex, double value);
    /** OUTPUT as "-INF" at or below -59.9 dB, else one decimal and " dB". */
    static juce::String outputValueText (double decibels);

private:
    void timerCallback() override;
    void startAnimating();
    void onKickSelected();
    void openAddKicksChooser();
    void showWaveformOfCurrentKick();
    /** A knob's or OUTPUT's drag start: an undo point, unless it is a wheel notch that goes on
        turning the same control as the notch before. */
    void recordUndoPointFor (const qfx::FineSlider& slider);
    void applyChildColours();
    void repaintChooserBar();

    KickDrop drop;
    Toast toast;
    bool chosenKickNotLoaded = false; // the header names a kick that did not load: no note
    qfx::QFXLookAndFeel lookAndFeel;
    DuvoSession& session;
    LibraryActions libraryActions;
    BackgroundTexture backgroundTexture;
    ChooserBar chooserBar;
    FavouritesFileStamp favouritesSeen; // the favourites file as the stars last followed it
    juce::uint32 lastFavouritesLook = 0;
    qfx::PresetBrowserPopup browser;
    std::array<std::unique_ptr<KnobUnit>, 4> knobs;
    qfx::WaveformDisplay waveform;
    bool flashActive = false;
    OutputUnit output;
    HeaderButtons headerButtons;
    WheelTurn wheelTurn; // the wheel turn the last undo point was recorded for, while it may go on
    GearButton gearButton;
    qfx::SettingsPanel settingsPanel;
    GrainOverlay grainOverlay;
    juce::VBlankAttachment refreshWatch { this, [this] { displayRefreshed(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvoEditorContent)
};
