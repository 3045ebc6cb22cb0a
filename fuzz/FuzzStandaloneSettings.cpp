// Feeds arbitrary bytes, as the standalone's settings file, to the check that decides whether
// JUCE may read it, and whatever the check lets through to JUCE exactly as the standalone does:
// loaded by a PropertiesFile, every value JUCE converts converted, and saved again. The check
// promises that none of that can fault, so the sanitizers watch JUCE's side too.

#include "standalone/SettingsFileCheck.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>

namespace
{
const juce::File& scratchFile()
{
    static const juce::TemporaryFile temporary (".settings");
    return temporary.getFile();
}

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "DUVO";
    o.filenameSuffix = ".settings";
    o.millisecondsBeforeSaving = -1;
    return o;
}

/** What the standalone's holder and window, and AudioDeviceManager, read from the settings. */
void convertAsJuceDoes (juce::PropertySet& settings)
{
    (void) settings.getIntValue ("windowX", -100);
    (void) settings.getIntValue ("windowY", -100);
    (void) settings.getBoolValue ("shouldMuteInput", true);

    // AudioDeviceManager::initialise reads the numbers of a DEVICESETUP root only.
    if (auto setup = settings.getXmlValue ("audioSetup"); setup != nullptr && setup->hasTagName ("DEVICESETUP"))
    {
        (void) setup->getIntAttribute ("audioDeviceBufferSize");
        (void) setup->getDoubleAttribute ("audioDeviceRate");
        juce::BigInteger channels;
        channels.parseString (setup->getStringAttribute ("audioDeviceInChans", "11"), 2);
        channels.parseString (setup->getStringAttribute ("audioDeviceOutChans", "11"), 2);
    }

    juce::MemoryBlock state;
    (void) state.fromBase64Encoding (settings.getValue ("filterState"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto check = checkSettingsText (std::string_view (reinterpret_cast<const char*> (data), size));

    // What the session keeps in memory is what JUCE will be handed, usable file or not.
    juce::PropertySet inMemory;

    for (const auto& key : check.values.getAllKeys())
    {
        if (! isSafeSettingsValue (key, check.values[key]))
            std::abort();

        inMemory.setValue (key, check.values[key]);
    }

    convertAsJuceDoes (inMemory);

    if (! check.usable)
        return 0;

    const auto& file = scratchFile();

    if (! file.replaceWithData (data, size))
        return 0;

    juce::PropertiesFile settings (file, options());

    // The check read the file as JUCE reads it: the same values, none lost.
    if (! (settings.getAllProperties() == check.values))
        std::abort();

    convertAsJuceDoes (settings);
    (void) settings.save();
    return 0;
}
