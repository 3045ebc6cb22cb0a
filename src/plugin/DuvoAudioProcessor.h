#pragma once

#include "engine/KickEngine.h"
#include "session/DuvoSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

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

    /** The host's parameters: the five knobs. */
    juce::AudioProcessorValueTreeState& parameters() noexcept { return parameterTree; }
    const juce::AudioProcessorValueTreeState& parameters() const noexcept { return parameterTree; }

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvoAudioProcessor)
};
