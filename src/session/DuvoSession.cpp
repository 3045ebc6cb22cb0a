#include "session/DuvoSession.h"

#include "engine/ApproximatelyEqual.h"
#include "engine/OfflineRender.h"
#include "library/DragExport.h"
#include "library/Favourites.h"
#include "library/KickLibrary.h"
#include "library/SampleLoader.h"
#include "persistence/UiPreferences.h"
#include "platform/RegularFile.h"

namespace
{
/** An absolute path as Linux ("/Kicks/...") or Windows ("D:\Kicks\...", "\\server\...") writes
    one: a project moved between the two still names its kick, though not one of this system's. */
bool isAbsoluteOnSomeSystem (const juce::String& path)
{
    const auto drive = path.length() > 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'
                       && (path[2] == '\\' || path[2] == '/');
    return juce::File::isAbsolutePath (path) || path.startsWithChar ('/') || drive || path.startsWith ("\\\\");
}
} // namespace

DuvoSession::DuvoSession (KickEngine& engine, juce::AudioProcessorValueTreeState& parameters,
                          const juce::String& updateAnnouncementAddress)
    : kickEngine (engine),
      parameterTree (parameters),
      updateService (updateAnnouncementAddress),
      prefsFile (uiPrefsFile())
{
    // A stuck holder of the favourites lock must not hold up the host: the read is skipped after
    // the wait and the first window to open says so.
    favouritesReadNotice = loadFavourites (favouriteIds).message;
    pitches.startThread (juce::Thread::Priority::low);
    registerKickFormats (formatManager);
    loadUiPrefs (prefsFile, scale, darkMode);
    loadFirstKickOf (factoryKicksFolder());
}

DuvoSession::~DuvoSession() = default;

//==============================================================================
bool DuvoSession::loadSample (const juce::File& file, juce::String* whyNot)
{
    auto decoded = decodeKickFile (formatManager, file, whyNot);

    if (decoded == nullptr)
        return false;

    samplePath = file.getFullPathName();
    missingKickReason.clear();
    currentPitch = {};
    currentPitch = detectPitch (decoded->buffer, decoded->sampleRate);
    kickEngine.replaceLoadedSample (std::move (decoded));
    return true;
}

void DuvoSession::restoreKick (const juce::String& storedPath)
{
    // Another system's path is never looked up here: this system would read it as relative.
    const auto ours = juce::File::isAbsolutePath (storedPath);
    juce::String whyNot = describeRegularFileStatus (RegularFileStatus::missing);

    if (ours && loadSample (juce::File (storedPath), &whyNot))
    {
        samplePath = storedPath; // exactly as the project stored it
        return;
    }

    // Another kick playing under this project's knobs would be saved as the project's kick at the
    // next save; the producer's choice is kept instead, and nothing plays until it loads.
    samplePath = storedPath;
    currentPitch = {};
    kickEngine.replaceLoadedSample (std::make_unique<LoadedSample>());

    const auto name = ours ? juce::File (storedPath).getFileName()
                           : storedPath.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    missingKickReason = whyNot == describeRegularFileStatus (RegularFileStatus::missing)
                            ? "Kick not found: " + name + "; connect its drive or choose another kick"
                            : "Kick not loaded: " + name + " (" + (whyNot.isNotEmpty() ? whyNot : juce::String ("unreadable"))
                                  + "); choose another kick";
}

bool DuvoSession::retryMissingKick()
{
    if (! kickIsMissing())
        return false;

    restoreKick (samplePath);
    return ! kickIsMissing();
}

void DuvoSession::loadFirstKickOf (const juce::File& folder)
{
    const auto kicks = scanKickFolder (folder);

    if (! kicks.isEmpty())
        loadSample (kicks.getFirst());
}

//==============================================================================
bool DuvoSession::renderProcessedKick (juce::AudioBuffer<float>& buffer, double& sampleRateOut, juce::String* whyNot)
{
    const auto& values = kickEngine.parameterValues();
    const OfflineRenderSettings settings { values.transient->load(), values.punch->load(), values.length->load(),
                                           values.tone->load(), values.output->load() };
    return renderKickOffline (loadedSample(), settings, buffer, sampleRateOut, whyNot);
}

juce::File DuvoSession::createDragFile (juce::String* whyNot)
{
    juce::AudioBuffer<float> rendered;
    double rate = 0.0;

    if (! renderProcessedKick (rendered, rate, whyNot))
        return {};

    return exportToDragFolder (dragFolder(), samplePath, rendered, rate, whyNot);
}

//==============================================================================
void DuvoSession::setUiScale (float requestedScale)
{
    const auto snapped = snapUiScale (requestedScale);

    if (approximatelyEqual (snapped, scale))
        return;

    scale = snapped;
    saveUiPrefs (prefsFile, scale, darkMode);
}

void DuvoSession::setUiDarkMode (bool dark)
{
    if (dark == darkMode)
        return;

    darkMode = dark;
    saveUiPrefs (prefsFile, scale, darkMode);
}

//==============================================================================
SavedState DuvoSession::stateToSave (const juce::ValueTree& hostParameterTree) const
{
    SavedState state { hostParameterTree, captureSnapshot(), scale, darkMode };

    // A kick that could not be loaded is still the project's kick.
    if (! (loadedSample().buffer.getNumSamples() > 0 || kickIsMissing()))
        state.values.path.clear();

    return state;
}

void DuvoSession::restoreFromProject (const RestoredState& state)
{
    if (state.uiScale.has_value())
        scale = *state.uiScale;

    if (state.uiDarkMode.has_value())
        darkMode = *state.uiDarkMode;

    // A relative path would depend on the host's working folder, so it names nothing, and a
    // state without a path keeps the kick in use.
    if (isAbsoluteOnSomeSystem (state.kickPath))
        restoreKick (state.kickPath);

    // The reader empties a path that is not valid text; we never save an empty one. Such a
    // path names no file that could ever be loaded, so the kick in use stays, and the window
    // says so once.
    if (state.namesKick && state.kickPath.isEmpty())
        projectKickNotice = "This project's kick path is not valid text; the kick in use was kept";

    // An open window shows the restored kick, or says why it is missing.
    if (onKickRestored && juce::MessageManager::existsAndIsCurrentThread())
        onKickRestored();
}
