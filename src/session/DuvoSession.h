#pragma once

#include "engine/KickEngine.h"
#include "persistence/PluginState.h"
#include "persistence/StateSnapshot.h"
#include "pitch/PitchDetection.h"
#include "session/KeyCache.h"
#include "session/UpdateService.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <vector>

/** One instance's session, on the message thread: its kick and that kick's pitch (or why it is
    missing), the undo history, the shared favourites, the pitches of the library, the window's
    scale and theme, the update service, and the notices the window shows once.

    It changes the sound only through the engine (a new kick) and the host's parameters (as
    host gestures), so the audio thread never waits for it.
*/
class DuvoSession
{
public:
    /** `engine` and `parameters` must outlive the session. Reads the favourites and the
        preferences, starts the key cache and loads the first factory kick. */
    DuvoSession (KickEngine& engine, juce::AudioProcessorValueTreeState& parameters,
                 const juce::String& updateAnnouncementAddress);
    ~DuvoSession();

    KickEngine& engine() noexcept { return kickEngine; }
    juce::AudioProcessorValueTreeState& parameters() noexcept { return parameterTree; }

    //==============================================================================
    /** The kick this instance names (a project's, even while it cannot be loaded). */
    const juce::String& kickPath() const noexcept { return samplePath; }

    /** Names the current kick without loading anything: for a kick handed to the engine
        already decoded. */
    void setKickPath (const juce::String& path) { samplePath = path; }

    /** The pitch of the last kick that loaded. */
    const PitchInfo& kickPitch() const noexcept { return currentPitch; }

    /** The current kick, as the engine plays it. */
    const LoadedSample& loadedSample() const noexcept { return kickEngine.loadedSample(); }

    /** Decodes a kick file, makes it the current kick and measures its pitch. Returns false,
        changing nothing, when the file cannot be decoded; why, for people, goes into `whyNot`
        when given. */
    bool loadSample (const juce::File& file, juce::String* whyNot = nullptr);

    /** Loads the first kick a folder lists (start-up uses the factory folder). Nothing happens
        when the folder is empty or that kick cannot be decoded. */
    void loadFirstKickOf (const juce::File& folder);

    /** Makes the kick a project names this instance's kick. When it cannot be loaded (its drive
        is not mounted, it moved, it is refused), the path is still kept, and saved again by
        every later save, so the producer's choice survives until the kick is back; meanwhile
        the instance plays silence rather than another kick. */
    void restoreKick (const juce::String& storedPath);

    /** True while the kick `kickPath` names could not be loaded; `missingKickMessage` says why,
        for the window. */
    bool kickIsMissing() const noexcept { return missingKickReason.isNotEmpty(); }
    const juce::String& missingKickMessage() const noexcept { return missingKickReason; }

    /** Tries the missing kick's path again (the window does when it opens). True when it loaded. */
    bool retryMissingKick();

    /** Renders the current kick through the current settings, offline at the kick's own rate,
        with private copies of the voice and stages. The result is trimmed after its last audible
        sample and is mono when both channels match. False when no kick is loaded or the render
        went out of range, with the reason for people in `whyNot` when given. */
    bool renderProcessedKick (juce::AudioBuffer<float>& buffer, double& sampleRateOut, juce::String* whyNot = nullptr);

    /** Renders the kick and writes it as a 24-bit WAV file into the drag folder for dragging
        out (or finds the same file there already). Returns an empty File when nothing could be
        written, and then says why in `whyNot` when given. */
    juce::File createDragFile (juce::String* whyNot = nullptr);

    //==============================================================================
    /** The knobs, the output gain and the kick as they are now. */
    StateSnapshot captureSnapshot() const;

    /** Loads the snapshot's kick when it differs and still exists, then sets the five
        parameters as host gestures. */
    void applySnapshot (const StateSnapshot& snapshot);

    /** Records the current state before a user change; clears redo. */
    void pushUndoSnapshot();

    /** One step back or forward; false when there is none. */
    bool undo();
    bool redo();
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

    /** Grows with every point recorded, undo and redo; the same number twice means the history
        did not change in between. */
    std::uint64_t historyRevision() const noexcept { return historyChanges; }

    /** The steps undo and redo would take, oldest first. */
    std::vector<StateSnapshot>& undoHistory() noexcept { return undoSteps; }
    std::vector<StateSnapshot>& redoHistory() noexcept { return redoSteps; }

    /** New random values for the four macro knobs, as one undoable step. */
    void randomizeKnobs();

    /** Sets a parameter from its plain value as one host change gesture. */
    void setParameterPlain (const juce::String& parameterId, float plainValue);

    std::function<void()> onHistoryApplied;
    std::function<void()> onKickRestored; // a restored project changed the kick (or found it missing)

    //==============================================================================
    /** The favourite kick ids, refreshed from the shared favourites file. */
    juce::StringArray& favourites() noexcept { return favouriteIds; }

    /** Pitches of the library kicks, measured in the background. */
    KeyCache& keyCache() noexcept { return pitches; }

    /** Asks the product's web service for a newer version. */
    UpdateService& updates() noexcept { return updateService; }

    /** Why the favourites could not be read at start-up, and what a restore could not use of
        the project's kick: each shown once by the window, which then clears it. */
    juce::String& favouritesNotice() noexcept { return favouritesReadNotice; }
    juce::String& kickNotice() noexcept { return projectKickNotice; }

    //==============================================================================
    /** The window's scale (75 % or 100 %) and theme for this instance. */
    float uiScale() const noexcept { return scale; }
    bool uiDarkMode() const noexcept { return darkMode; }

    /** The scale (snapped to 75 % or 100 %) and theme the user chose; an effective change is
        written to the preferences file for new instances. */
    void setUiScale (float scale);
    void setUiDarkMode (bool dark);

    /** This instance's scale or theme from elsewhere (a project); the preferences file is not
        written. */
    void useUiScale (float snappedScale) noexcept { scale = snappedScale; }
    void useUiDarkMode (bool dark) noexcept { darkMode = dark; }

    /** The preferences file: read at construction from the user's; tests point it elsewhere. */
    const juce::File& uiPrefsLocation() const noexcept { return prefsFile; }
    void setUiPrefsLocation (const juce::File& file) { prefsFile = file; }

    //==============================================================================
    /** What a project saves of this session, around the host's parameter tree. */
    SavedState stateToSave (const juce::ValueTree& hostParameterTree) const;

    /** Takes on what a restored project holds beside the parameters: scale, theme and kick.
        An open window is told (onKickRestored). */
    void restoreFromProject (const RestoredState& state);

private:
    /** Moves one snapshot from `from` to the present, the present to `to`. */
    bool stepHistory (std::vector<StateSnapshot>& from, std::vector<StateSnapshot>& to);

    KickEngine& kickEngine;
    juce::AudioProcessorValueTreeState& parameterTree;

    juce::AudioFormatManager formatManager;
    juce::String samplePath;
    PitchInfo currentPitch;
    juce::String missingKickReason; // why samplePath's kick is not loaded; empty when it is

    std::vector<StateSnapshot> undoSteps; // oldest first
    std::vector<StateSnapshot> redoSteps;
    std::uint64_t historyChanges = 0;

    juce::StringArray favouriteIds;
    KeyCache pitches;
    UpdateService updateService;
    juce::String favouritesReadNotice;
    juce::String projectKickNotice;

    float scale = 1.0f;
    bool darkMode = false;
    juce::File prefsFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvoSession)
};
