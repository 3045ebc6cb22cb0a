#pragma once

#include "engine/KickEngine.h"
#include "session/DuvoSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

/** The DUVO instrument as the host sees it: five parameters, MIDI in, one stereo output.

    A thin adapter: the audio thread's work is the engine's (KickEngine), everything the window
    and the message thread keep is the session's (DuvoSession), and a project's bytes are the
    state codec's (encodeState, decodeState).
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

    /** The audio thread's half: the voice, the chain, the meters. */
    KickEngine& engine() noexcept { return kickEngine; }
    const KickEngine& engine() const noexcept { return kickEngine; }

    /** The message thread's half: the kick, the history, favourites, preferences, notices. */
    DuvoSession& session() noexcept { return kickSession; }
    const DuvoSession& session() const noexcept { return kickSession; }

private:
    juce::AudioProcessorValueTreeState parameterTree;
    KickEngine kickEngine;
    DuvoSession kickSession;

public:
    //==============================================================================
    // What the editor reads until it talks to the session itself.
    juce::AudioProcessorValueTreeState& parameters { parameterTree };
    std::atomic<bool>& compareEnabled { kickEngine.compareEnabled() };
    juce::MidiKeyboardState& keyboardState { kickEngine.keyboardState() };
    std::atomic<juce::uint32>& lastTriggerMs { kickEngine.lastTriggerMs() };
    std::atomic<float>& meterLevelLeft { kickEngine.meterLevelLeft() };
    std::atomic<float>& meterLevelRight { kickEngine.meterLevelRight() };
    std::function<void()>& onHistoryApplied { kickSession.onHistoryApplied };
    std::function<void()>& onKickRestored { kickSession.onKickRestored };
    const juce::String& samplePath { kickSession.kickPath() };
    const PitchInfo& currentPitch { kickSession.kickPitch() };
    juce::StringArray& favourites { kickSession.favourites() };
    juce::String& favouritesNotice { kickSession.favouritesNotice() };
    juce::String& kickNotice { kickSession.kickNotice() };
    KeyCache& keyCache { kickSession.keyCache() };
    UpdateService& updates { kickSession.updates() };
    const LoadedSample& loadedSample() const noexcept { return kickSession.loadedSample(); }
    bool loadSample (const juce::File& file, juce::String* whyNot = nullptr) { return kickSession.loadSample (file, whyNot); }
    bool kickIsMissing() const noexcept { return kickSession.kickIsMissing(); }
    const juce::String& missingKickMessage() const noexcept { return kickSession.missingKickMessage(); }
    bool retryMissingKick() { return kickSession.retryMissingKick(); }
    juce::File createDragFile (juce::String* whyNot = nullptr) { return kickSession.createDragFile (whyNot); }
    void pushUndoSnapshot() { kickSession.pushUndoSnapshot(); }
    bool undo() { return kickSession.undo(); }
    bool redo() { return kickSession.redo(); }
    bool canUndo() const noexcept { return kickSession.canUndo(); }
    bool canRedo() const noexcept { return kickSession.canRedo(); }
    std::uint64_t historyRevision() const noexcept { return kickSession.historyRevision(); }
    void randomizeKnobs() { kickSession.randomizeKnobs(); }
    const float& uiScale { kickSession.scale };
    const bool& uiDarkMode { kickSession.darkMode };
    void setUiScale (float scale) { kickSession.setUiScale (scale); }
    void setUiDarkMode (bool dark) { kickSession.setUiDarkMode (dark); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvoAudioProcessor)
};
