#pragma once

#include "engine/History.h"
#include "engine/KickHandOver.h"
#include "engine/KickVoice.h"
#include "engine/ProcessingStages.h"
#include "library/Favourites.h"
#include "persistence/UiPreferences.h"
#include "pitch/KeyCache.h"
#include "pitch/PitchDetection.h"
#include "ui/UpdateService.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

/** The DUVO instrument as the host sees it: five parameters, MIDI in, one stereo output.

    Every note-on plays the loaded kick at its recorded pitch through the voice, then the chain
    TRANSIENT, PUNCH, TONE, output gain and soft clip.
*/
class DuvoAudioProcessor : public juce::AudioProcessor
{
public:
    DuvoAudioProcessor();
    ~DuvoAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The linear output gain for a value of the OUTPUT parameter: silence at -59.9 dB and below. */
    static float outputGainForDecibels (float decibels) noexcept;

    /** Runs the chain over a buffer that holds the voice's output: TRANSIENT, PUNCH and TONE at
        their amounts times `mix`, the output gain ramped from `gainStart` to `gainEnd`, and the
        soft clip. */
    void processChain (juce::AudioBuffer<float>& buffer, float gainStart, float gainEnd, float mix) noexcept;

    /** Any thread: the next block plays at the OUTPUT value then in force, where it would glide
        there from the last block's gain. A restored project sets its level; it does not fade to it. */
    void startOutputAtCurrentLevel() noexcept { outputJumpPending.store (true); }

    /** Message thread: the current kick. */
    const LoadedSample& loadedSample() const noexcept { return kickHandOver.current(); }

    /** Message thread: makes `next` the current kick; the audio thread picks it up at its next
        block, stopping whatever the old kick was playing. */
    void replaceLoadedSample (std::unique_ptr<LoadedSample> next);

    /** Message thread: decodes a kick file, makes it the current kick and measures its pitch.
        Returns false, changing nothing, when the file cannot be decoded; why, for people, goes
        into `whyNot` when given. */
    bool loadSample (const juce::File& file, juce::String* whyNot = nullptr);

    /** Loads the first kick a folder lists (start-up uses the factory folder). Nothing happens
        when the folder is empty or that kick cannot be decoded. */
    void loadFirstKickOf (const juce::File& folder);

    /** Message thread: makes the kick a project names this instance's kick. When it cannot be
        loaded (its drive is not mounted, it moved, it is refused), the path is still kept, and
        saved again by every later save, so the producer's choice survives until the kick is
        back; meanwhile the instance plays silence rather than another kick. */
    void restoreKick (const juce::String& storedPath);

    /** True while the kick `samplePath` names could not be loaded; `missingKickMessage` says why,
        for the window. */
    bool kickIsMissing() const noexcept { return missingKickReason.isNotEmpty(); }
    const juce::String& missingKickMessage() const noexcept { return missingKickReason; }

    /** Message thread: tries the missing kick's path again (the window does when it opens).
        True when it loaded. */
    bool retryMissingKick();

    /** Message thread: renders the current kick through the current settings, offline at the
        kick's own rate, with private copies of the voice and stages. The result is trimmed after
        its last audible sample and is mono when both channels match. False when no kick is loaded
        or the render went out of range, with the reason for people in `whyNot` when given. */
    bool renderProcessedKick (juce::AudioBuffer<float>& buffer, double& sampleRateOut, juce::String* whyNot = nullptr);

    /** Message thread: renders the kick and writes it as a 24-bit WAV file into the drag folder
        for dragging out (or finds the same file there already). Returns an empty File when
        nothing could be written, and then says why in `whyNot` when given. */
    juce::File createDragFile (juce::String* whyNot = nullptr);

    //==============================================================================
    /** Message thread: the knobs, the output gain and the kick as they are now. */
    StateSnapshot captureSnapshot() const;

    /** Message thread: loads the snapshot's kick when it differs and still exists, then sets
        the five parameters as host gestures. */
    void applySnapshot (const StateSnapshot& snapshot);

    /** Message thread: records the current state before a user change; clears redo. */
    void pushUndoSnapshot();

    /** Message thread: one step back or forward; false when there is none. */
    bool undo();
    bool redo();
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

    /** Message thread: grows with every point recorded, undo and redo; the same number twice
        means the history did not change in between. */
    std::uint64_t historyRevision() const noexcept { return historyChanges; }

    /** Message thread: new random values for the four macro knobs, as one undoable step. */
    void randomizeKnobs();

    /** Message thread: sets a parameter from its plain value as one host change gesture. */
    void setParameterPlain (const juce::String& parameterId, float plainValue);

    /** Message thread: the editor's scale (snapped to 75 % or 100 %) and theme; an effective
        change is written to the preferences file for new instances. */
    void setUiScale (float scale);
    void setUiDarkMode (bool dark);

    //==============================================================================
    std::function<void()> onHistoryApplied;
    std::function<void()> onKickRestored;   // a restored state changed the kick (or found it missing)
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<bool> compareEnabled { false };
    juce::MidiKeyboardState keyboardState;
    juce::String samplePath;
    PitchInfo currentPitch;                 // pitch of the last kick that loaded
    juce::AudioFormatManager formatManager;
    juce::StringArray favourites;           // favourite kick ids, refreshed from the shared favourites file
    juce::String favouritesNotice;          // why the favourites could not be read at start-up; shown once by the editor
    juce::String kickNotice;                // what a restore could not use of the project's kick; shown once by the editor
    KeyCache keyCache;                 // pitches of the library kicks, measured in the background
    qfx::UpdateService updates;             // asks the product's web service for a newer version
    float uiScale = 1.0f;
    bool uiDarkMode = false;
    std::vector<StateSnapshot> undoHistory; // oldest first
    std::vector<StateSnapshot> redoHistory;
    juce::File uiPrefsLocation { uiPrefsFile() }; // read at construction; tests point it elsewhere
    std::atomic<uint32_t> lastTriggerMs { 0 };
    std::atomic<float> meterLevelLeft { 0.0f };
    std::atomic<float> meterLevelRight { 0.0f };

private:
    std::uint64_t historyChanges = 0;

    /** Moves one snapshot from `from` to the present, the present to `to`. */
    bool stepHistory (std::vector<StateSnapshot>& from, std::vector<StateSnapshot>& to);
    void updateCompareRamp (int numSamples) noexcept;
    void renderVoiceAndMidi (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;
    /** The chain over the block, or, when `silent`, only what it would change besides the
        samples (see settleProcessingChain). */
    void runChain (juce::AudioBuffer<float>& buffer, float gain, bool silent) noexcept;
    void chainStep (juce::AudioBuffer<float>& buffer, float gainStart, float gainEnd, float mix, bool silent) noexcept;
    /** Lets no NaN or infinity leave the block (see resetNonFiniteStages), then updates the meters. */
    void finishBlock (juce::AudioBuffer<float>& buffer) noexcept;

    float compareMix = 1.0f;
    float previousCompareMix = 1.0f;
    double hostSampleRate = 44100.0;
    KickHandOver kickHandOver;
    KickVoice voice;
    TransientShaper transientShaper;
    PunchStage punchStage;
    ToneStage toneStage;
    float lastOutputGain = 1.0f;
    juce::String missingKickReason;         // why samplePath's kick is not loaded; empty when it is
    std::atomic<bool> outputJumpPending { false };

    // Parameter values, read lock-free on the audio thread.
    std::atomic<float>* transientValue = nullptr;
    std::atomic<float>* punchValue = nullptr;
    std::atomic<float>* lengthValue = nullptr;
    std::atomic<float>* toneValue = nullptr;
    std::atomic<float>* outputValue = nullptr;

    // Host MIDI plus the notes of the user interface; sized once so the audio thread never grows it.
    juce::MidiBuffer blockMidi;

    // The last OUTPUT value and its linear gain, so that a steady setting costs no pow per block.
    float lastOutputDecibels = 0.0f;
    float lastOutputDecibelsGain = 1.0f;

    // Test seam: run the whole chain over every block, silent or not, to compare against.
    bool alwaysRunChain = false;

    friend class DuvoProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvoAudioProcessor)
};
