/*
 * Passes the host's calls on to the engine and the session, which share one parameter tree. Audio
 * and MIDI go straight to the engine, which is built with pointers to the tree's raw values.
 * Saving hands a copy of the tree to the session and encodes what comes back; loading decodes
 * first, then updates tree, engine and session in that order.
 */
#include "plugin/DuvoAudioProcessor.h"

#include "editor/DuvoAudioProcessorEditor.h"
#include "engine/ParameterIds.h"
#include "engine/Parameters.h"
#include "persistence/PluginState.h"
#include "ui/ProductLinks.h"

namespace
{
// These point at the live values inside the tree, not at copies, so the tree must outlive whatever
// holds them. The list is positional: its order has to match the fields of EngineParameterValues.
EngineParameterValues rawValuesOf (juce::AudioProcessorValueTreeState& parameters)
{
    return { parameters.getRawParameterValue (ParameterIds::transientAmount),
             parameters.getRawParameterValue (ParameterIds::punchAmount),
             parameters.getRawParameterValue (ParameterIds::lengthAmount),
             parameters.getRawParameterValue (ParameterIds::toneAmount),
             parameters.getRawParameterValue (ParameterIds::outputGainDb) };
}
} // namespace

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout DuvoAudioProcessor::createParameterLayout()
{
    auto parameters = makeInstrumentParameters();
    return { parameters.begin(), parameters.end() };
}

// Members are built in the order the header declares them, whatever the order here: the tree
// before the engine that points into it, and both before the session. Destruction runs the other
// way round.
DuvoAudioProcessor::DuvoAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree (*this, nullptr, "PARAMETERS", createParameterLayout()),
      kickEngine (rawValuesOf (parameterTree)),
      kickSession (kickEngine, parameterTree, qfx::links::updateAnnouncementAddress())
{
}

DuvoAudioProcessor::~DuvoAudioProcessor() = default;

//==============================================================================
const juce::String DuvoAudioProcessor::getName() const { return "DUVO"; }
void DuvoAudioProcessor::releaseResources() {}
double DuvoAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool DuvoAudioProcessor::acceptsMidi() const { return true; }
bool DuvoAudioProcessor::producesMidi() const { return false; }
bool DuvoAudioProcessor::hasEditor() const { return true; }
// Some hosts cope badly with zero programs, so one is reported although choosing it does nothing.
int DuvoAudioProcessor::getNumPrograms() { return 1; }
int DuvoAudioProcessor::getCurrentProgram() { return 0; }
void DuvoAudioProcessor::setCurrentProgram (int) {}
const juce::String DuvoAudioProcessor::getProgramName (int) { return "Default"; } // hosts list it in their preset menus
void DuvoAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* DuvoAudioProcessor::createEditor()
{
    // The caller owns the returned editor and deletes it.
    return new DuvoAudioProcessorEditor (*this, kickSession);
}

bool DuvoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void DuvoAudioProcessor::prepareToPlay (double sampleRate, int)
{
    kickEngine.prepare (sampleRate);
}

void DuvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    kickEngine.process (buffer, midi);
}

//==============================================================================
void DuvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    encodeState (kickSession.stateToSave (parameterTree.copyState()), destData);
}

void DuvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = decodeState (data, sizeInBytes);

    // State that cannot be decoded leaves the current sound and session as they were.
    if (! state.has_value())
        return;

    // The tree is replaced first, so it already holds the project's values when the engine and the
    // session are called.
    parameterTree.replaceState (state->parameterTree);
    kickEngine.startOutputAtCurrentLevel();
    kickSession.restoreFromProject (*state);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DuvoAudioProcessor();
}
