#include "engine/DuvoAudioProcessor.h"

#include "editor/DuvoAudioProcessorEditor.h"
#include "engine/ParameterIds.h"
#include "engine/Parameters.h"
#include "library/KickLibrary.h"
#include "library/SampleLoader.h"
#include "persistence/PluginState.h"
#include "ui/ProductLinks.h"

namespace
{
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

DuvoAudioProcessor::DuvoAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      kickEngine (rawValuesOf (parameters)),
      updates (qfx::links::updateAnnouncementAddress())
{
    // A stuck holder of the favourites lock must not hold up the host: the read is skipped after
    // the wait and the first window to open says so.
    favouritesNotice = loadFavourites (favourites).message;
    keyCache.startThread (juce::Thread::Priority::low);
    registerKickFormats (formatManager);
    loadUiPrefs (uiPrefsLocation, uiScale, uiDarkMode);
    loadFirstKickOf (factoryKicksFolder());
}

DuvoAudioProcessor::~DuvoAudioProcessor() = default;

//==============================================================================
const juce::String DuvoAudioProcessor::getName() const { return "DUVO"; }
void DuvoAudioProcessor::releaseResources() {}
double DuvoAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool DuvoAudioProcessor::acceptsMidi() const { return true; }
bool DuvoAudioProcessor::producesMidi() const { return false; }
bool DuvoAudioProcessor::hasEditor() const { return true; }
int DuvoAudioProcessor::getNumPrograms() { return 1; }
int DuvoAudioProcessor::getCurrentProgram() { return 0; }
void DuvoAudioProcessor::setCurrentProgram (int) {}
const juce::String DuvoAudioProcessor::getProgramName (int) { return "Default"; } // hosts list it in their preset menus
void DuvoAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* DuvoAudioProcessor::createEditor()
{
    return new DuvoAudioProcessorEditor (*this);
}

bool DuvoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono and surround outputs are refused.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void DuvoAudioProcessor::replaceLoadedSample (std::unique_ptr<LoadedSample> next)
{
    kickEngine.replaceLoadedSample (std::move (next));
}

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
    SavedState state { parameters.copyState(), captureSnapshot(), uiScale, uiDarkMode };

    // A kick that could not be loaded is still the project's kick.
    if (! (loadedSample().buffer.getNumSamples() > 0 || kickIsMissing()))
        state.values.path.clear();

    encodeState (state, destData);
}

void DuvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = decodeState (data, sizeInBytes);

    if (! state.has_value())
        return;

    parameters.replaceState (state->parameterTree);
    kickEngine.startOutputAtCurrentLevel();

    if (state->uiScale.has_value())
        uiScale = *state->uiScale;

    if (state->uiDarkMode.has_value())
        uiDarkMode = *state->uiDarkMode;

    // A relative path would depend on the host's working folder, so it names nothing, and a
    // state without a path keeps the kick in use.
    if (state->kickPath.isNotEmpty() && juce::File::isAbsolutePath (state->kickPath))
        restoreKick (state->kickPath);

    // The reader empties a path that is not valid text; we never save an empty one. Such a
    // path names no file that could ever be loaded, so the kick in use stays, and the window
    // says so once.
    if (state->namesKick && state->kickPath.isEmpty())
        kickNotice = "This project's kick path is not valid text; the kick in use was kept";

    // An open window shows the restored kick, or says why it is missing.
    if (onKickRestored && juce::MessageManager::existsAndIsCurrentThread())
        onKickRestored();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Ownership of the new processor passes to the caller, the JUCE plugin wrapper.
    return new DuvoAudioProcessor();
}
