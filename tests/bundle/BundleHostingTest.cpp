// Loads the built bundles the way a DAW does and checks what a host sees.

#include "support/KickFixtures.h"
#include "support/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>

namespace
{
struct HostedFormat
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginInstance> (juce::String& error)> load;
};

void PrintTo (const HostedFormat& format, std::ostream* os) { *os << format.name; }

/** The bundle under test: the built one, or the one an environment variable names (the install
    test points these at the bundles it installed). */
juce::File bundleUnderTest (const char* environmentVariable, const char* builtBundle)
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable (environmentVariable, {});
    return juce::File (chosen.isNotEmpty() ? chosen : juce::String (builtBundle));
}

juce::File vst3Bundle() { return bundleUnderTest ("DUVO_TEST_VST3_BUNDLE", DUVO_VST3_BUNDLE); }
juce::File lv2Bundle() { return bundleUnderTest ("DUVO_TEST_LV2_BUNDLE", DUVO_LV2_BUNDLE); }

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                        const juce::PluginDescription& description,
                                                        juce::String& error)
{
    return format.createInstanceFromDescription (description, 48000.0, 512, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (juce::String& error)
{
    static juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3Bundle().getFullPathName());

    if (types.size() != 1)
    {
        error = "expected one plug-in in " + vst3Bundle().getFullPathName() + ", found " + juce::String (types.size());
        return {};
    }

    return instantiate (format, *types[0], error);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2 (juce::String& error)
{
    static juce::LV2PluginFormat format;
    const auto bundle = lv2Bundle();
    const auto uris = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);

    // The manifest must name the same URI as the library; a mismatch makes the bundle unloadable.
    if (! uris.contains (DUVO_LV2_URI))
    {
        error = "URI " + juce::String (DUVO_LV2_URI) + " not among: " + uris.joinIntoString (", ");
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, DUVO_LV2_URI);

    if (types.size() != 1)
    {
        error = "no description for " + juce::String (DUVO_LV2_URI);
        return {};
    }

    return instantiate (format, *types[0], error);
}

/** Where a host keeps the plug-in's own state block inside what it saved of one instance: VST3
    (JUCE's host) as base64 in the "IComponent" element, our block first and JUCE's wrapper's
    private data after it; LV2 (JUCE's host) as base64 text in a literal of the Turtle state. */
struct HostStateParts
{
    std::unique_ptr<juce::XmlElement> vst3; // the VST3 host's document, when it is one
    juce::String turtle;                    // otherwise the LV2 host's text
    int literalStart = -1, literalEnd = -1; // the literal holding our block, in `turtle`
    juce::MemoryBlock pluginState;          // our block alone
};

HostStateParts splitHostState (const juce::MemoryBlock& hostState)
{
    HostStateParts parts;
    parts.vst3 = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (parts.vst3 != nullptr)
    {
        juce::MemoryBlock component;

        if (auto* element = parts.vst3->getChildByName ("IComponent");
            element != nullptr && component.fromBase64Encoding (element->getAllSubText()) && component.getSize() > 8)
            parts.pluginState = juce::MemoryBlock (component.getData(),
                                                   std::min (component.getSize(), 8 + (size_t) component.getBitRange (32, 32) + 1));
        return parts;
    }

    parts.turtle = hostState.toString();

    for (int quote = parts.turtle.indexOfChar ('"'); quote >= 0; quote = parts.turtle.indexOfChar (quote + 1, '"'))
    {
        const auto end = parts.turtle.indexOfChar (quote + 1, '"');
        juce::MemoryBlock decoded;

        if (end > quote && decoded.fromBase64Encoding (parts.turtle.substring (quote + 1, end)) && decoded.getSize() > 4
            && decoded.toString().startsWith ("VC2!"))
        {
            parts.literalStart = quote + 1;
            parts.literalEnd = end;
            parts.pluginState = decoded;
            return parts;
        }

        quote = end;
    }

    return parts;
}

/** `hostState` with the plug-in's own state inside it replaced by `pluginState`, as a project
    file would hold it. */
juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginState)
{
    auto parts = splitHostState (hostState);
    juce::MemoryBlock result;

    if (parts.vst3 != nullptr)
    {
        if (auto* component = parts.vst3->getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (pluginState.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*parts.vst3, result);
        }
    }
    else if (parts.literalStart >= 0)
    {
        const auto turtle = parts.turtle.replaceSection (parts.literalStart, parts.literalEnd - parts.literalStart,
                                                         pluginState.toBase64Encoding());
        result.append (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    }

    return result;
}

/** The kick path in the plug-in's own state inside `hostState`. */
juce::String kickPathIn (const juce::MemoryBlock& hostState)
{
    const auto ours = splitHostState (hostState).pluginState;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());
    return xml != nullptr ? xml->getStringAttribute ("samplePath") : juce::String();
}

/** `hostState` with the kick path in the plug-in's own state set to `path`. */
juce::MemoryBlock withKickPath (const juce::MemoryBlock& hostState, const juce::String& path)
{
    const auto ours = splitHostState (hostState).pluginState;
    auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());

    if (xml == nullptr)
        return {};

    xml->setAttribute ("samplePath", path);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return withPluginState (hostState, changed);
}

class BundleHosting : public ::testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = GetParam().load (error);
        ASSERT_NE (plugin, nullptr) << GetParam().name << ": " << error;
    }

    void TearDown() override
    {
        plugin.reset();
    }

    juce::AudioProcessorParameter* findParameter (const juce::String& name) const
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (64) == name)
                return parameter;
        return nullptr;
    }

    /** Runs a silent block (so the output gain has settled), then `numBlocks` blocks of 512
        samples, the first with `midi`; returns those blocks' left channel. */
    std::vector<float> renderLeft (const juce::MidiBuffer& midi, int numBlocks)
    {
        plugin->setPlayConfigDetails (0, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<float> left;

        for (int block = -1; block < numBlocks; ++block)
        {
            buffer.clear();
            juce::MidiBuffer events;
            if (block == 0)
                events = midi;

            plugin->processBlock (buffer, events);

            if (block >= 0)
                left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        plugin->releaseResources();
        return left;
    }

    float render (const juce::MidiBuffer& midi, int numBlocks)
    {
        float peak = 0.0f;
        for (auto sample : renderLeft (midi, numBlocks))
            peak = std::max (peak, std::abs (sample));
        return peak;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P (BundleHosting, ShowsAStereoInstrumentWithMidiIn)
{
    EXPECT_EQ (plugin->getName(), "DUVO");
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    // LV2 has no way to carry a tail length; VST3 does.
    if (juce::String (GetParam().name) == "VST3")
    {
        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 2.0);
    }
    // The one program has a name: preset menus and the VST 3 validator's program scan need one.
    EXPECT_LE (plugin->getNumPrograms(), 1);
    if (plugin->getNumPrograms() == 1)
    {
        EXPECT_EQ (plugin->getProgramName (0), "Default");
    }
}

TEST_P (BundleHosting, ExposesTheFiveAutomatableParameters)
{
    struct Expected
    {
        const char* name;
        float defaultValue, minimum, maximum; // plain values, read back through the host's text
    };

    const Expected expected[] = {
        { "Transient", 0.0f, 0.0f, 1.0f },
        { "Punch", 0.0f, 0.0f, 1.0f },
        { "Length", 1.0f, 0.0f, 1.0f },
        { "Tone", 0.0f, -1.0f, 1.0f },
        { "Output", 0.0f, -60.0f, 12.0f },
    };

    const auto plainText = [] (juce::AudioProcessorParameter& parameter, float normalised) {
        return parameter.getText (normalised, 16).getFloatValue();
    };

    for (const auto& e : expected)
    {
        auto* parameter = findParameter (e.name);
        ASSERT_NE (parameter, nullptr) << e.name;
        EXPECT_TRUE (parameter->isAutomatable()) << e.name;
        EXPECT_NEAR (plainText (*parameter, parameter->getDefaultValue()), e.defaultValue, 1e-3f) << e.name;
        EXPECT_NEAR (plainText (*parameter, parameter->getValue()), e.defaultValue, 1e-3f) << e.name;
        EXPECT_NEAR (plainText (*parameter, 0.0f), e.minimum, 1e-3f) << e.name;
        EXPECT_NEAR (plainText (*parameter, 1.0f), e.maximum, 1e-3f) << e.name;
    }

    // Nothing else a host would offer for automation, apart from the wrapper's own bypass.
    // (The VST3 wrapper also lists non-automatable MIDI CC mappings, so CC 120/123 reach us.)
    int automatable = 0;
    for (auto* parameter : plugin->getParameters())
        if (parameter->isAutomatable() && parameter != plugin->getBypassParameter())
            ++automatable;

    EXPECT_EQ (automatable, 5);
}

TEST_P (BundleHosting, ParameterIdsAreOurs)
{
    // LV2 hosts see each ID under the plug-in's URI; VST3 hosts see 31-bit hashes of them.
    juce::StringArray ids;
    for (auto* parameter : plugin->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            ids.add (hosted->getParameterID());

    for (const auto* id : { "transientAmount", "punchAmount", "lengthAmount", "toneAmount", "outputGainDb" })
    {
        const auto expectedId = juce::String (GetParam().name) == "LV2"
                                    ? "des:" + juce::String (DUVO_LV2_URI) + ":" + id
                                    : juce::String ((int) (juce::String (id).hashCode() & 0x7fffffff));
        EXPECT_TRUE (ids.contains (expectedId)) << id << " among " << ids.joinIntoString (",").substring (0, 300);
    }
}

TEST_P (BundleHosting, NoteOnPlaysTheFirstFactoryKick)
{
    // The factory folder sits beside the bundle, so a fresh instance starts with a kick.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);

    EXPECT_EQ (render ({}, 8), 0.0f);
    EXPECT_GT (render (midi, 8), 0.05f);
}

TEST_P (BundleHosting, StateRestoresIntoAFreshInstance)
{
    struct Setting
    {
        const char* name;
        float normalised;
    };
    const Setting settings[] = { { "Transient", 0.25f }, { "Punch", 0.5f }, { "Length", 0.4f }, { "Tone", 0.8f }, { "Output", 0.3f } };

    for (const auto& setting : settings)
    {
        auto* parameter = findParameter (setting.name);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (setting.normalised);
    }

    render ({}, 1); // hosts hand parameter changes to the processor with the next block

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    juce::String error;
    auto fresh = GetParam().load (error);
    ASSERT_NE (fresh, nullptr) << error;
    fresh->setStateInformation (state.getData(), (int) state.getSize());

    // JUCE's LV2 host does not refresh its parameter objects from a restored state (the ports
    // are restored, as the sound below shows), so the values are read back through VST3 only.
    if (juce::String (GetParam().name) == "VST3")
    {
        for (const auto& setting : settings)
        {
            juce::AudioProcessorParameter* restored = nullptr;
            for (auto* parameter : fresh->getParameters())
                if (parameter->getName (64) == setting.name)
                    restored = parameter;

            ASSERT_NE (restored, nullptr);
            // Output snaps to 0.1 dB steps, so compare as the host shows it.
            EXPECT_EQ (restored->getText (restored->getValue(), 16), findParameter (setting.name)->getText (setting.normalised, 16)) << setting.name;
        }
    }

    // The same kick through the same settings: both instances give the same samples.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
    const auto original = renderLeft (midi, 4);
    const auto unshaped = [&] { juce::String e; auto p = GetParam().load (e); std::swap (plugin, p); auto out = renderLeft (midi, 4); std::swap (plugin, p); return out; }();
    std::swap (plugin, fresh);
    const auto restored = renderLeft (midi, 4);

    ASSERT_EQ (restored.size(), original.size());
    float difference = 0.0f, differenceFromDefaults = 0.0f;
    for (size_t i = 0; i < original.size(); ++i)
    {
        difference = std::max (difference, std::abs (restored[i] - original[i]));
        differenceFromDefaults = std::max (differenceFromDefaults, std::abs (unshaped[i] - original[i]));
    }

    EXPECT_GT (differenceFromDefaults, 0.01f); // the settings do change the sound ...
    EXPECT_LT (difference, 1e-6f);             // ... and the restored instance has them all
}

TEST_P (BundleHosting, AKickWhoseDriveIsAwayIsKeptAndPlaysOnceItIsBack)
{
    // A kick of the producer's own, on a drive that will be unplugged.
    const auto drive = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("duvo-drive-", "");
    const auto kick = drive.getChildFile ("Deep 04.wav");
    ASSERT_TRUE (drive.createDirectory());
    {
        juce::AudioBuffer<float> audio (1, 24000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.8f * std::exp (-i / 6000.0f) * std::sin (juce::MathConstants<float>::twoPi * 52.0f * i / 48000.0f));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (kick.createOutputStream().release(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    const auto unplugged = drive.getSiblingFile (drive.getFileName() + " (unplugged)");
    const auto unplug = [&] { ASSERT_TRUE (drive.moveFileTo (unplugged)); };
    const auto plugIn = [&] { ASSERT_TRUE (unplugged.moveFileTo (drive)); };

    // The project: that kick, with PUNCH turned up.
    findParameter ("Punch")->setValueNotifyingHost (0.6f);
    render ({}, 1);
    juce::MemoryBlock ownState;
    plugin->getStateInformation (ownState);
    const auto project = withKickPath (ownState, kick.getFullPathName());
    ASSERT_EQ (kickPathIn (project), kick.getFullPathName());

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
    const auto peakOf = [] (const std::vector<float>& samples) {
        float peak = 0.0f;
        for (auto sample : samples)
            peak = std::max (peak, std::abs (sample));
        return peak;
    };

    juce::String error;
    auto opened = GetParam().load (error);
    ASSERT_NE (opened, nullptr) << error;
    opened->setStateInformation (project.getData(), (int) project.getSize());
    std::swap (plugin, opened);
    const auto asRecorded = renderLeft (note, 8);
    ASSERT_GT (peakOf (asRecorded), 0.05f);

    // The drive goes: a running instance restored to the project stops playing the kick it
    // had, and a fresh one plays nothing rather than the first factory kick.
    unplug();
    plugin->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (peakOf (renderLeft (note, 8)), 0.0f);

    auto reopened = GetParam().load (error);
    ASSERT_NE (reopened, nullptr) << error;
    reopened->setStateInformation (project.getData(), (int) project.getSize());
    std::swap (plugin, reopened);
    EXPECT_EQ (peakOf (renderLeft (note, 8)), 0.0f);

    // Saved while the drive is away, the project still names its kick ...
    juce::MemoryBlock savedWhileAway;
    plugin->getStateInformation (savedWhileAway);
    EXPECT_EQ (kickPathIn (savedWhileAway), kick.getFullPathName());

    // ... so with the drive back it plays that kick, sample for sample as before.
    plugIn();
    auto later = GetParam().load (error);
    ASSERT_NE (later, nullptr) << error;
    later->setStateInformation (savedWhileAway.getData(), (int) savedWhileAway.getSize());
    std::swap (plugin, later);
    const auto afterwards = renderLeft (note, 8);
    ASSERT_EQ (afterwards.size(), asRecorded.size());
    EXPECT_TRUE (afterwards == asRecorded);

    drive.deleteRecursively();
}

// Crafted projects whose kick path holds overlong UTF-8 forms, surrogates, cut sequences or code
// points above U+10FFFF (the first made JUCE write past a string's buffer inside the host): each
// restores without harm, names no kick, so the first factory kick plays on, and its knobs apply
// exactly as the same state without the path.
TEST_P (BundleHosting, ACraftedKickPathNamesNoKickAndTheRestOfTheStateApplies)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
    const auto defaults = renderLeft (midi, 4);

    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);

    const auto seeds = juce::File (DUVO_STATE_SEEDS_DIR);
    const char* const crafted[] = { "overlong-utf8-kick-path.xml", "overlong-4-byte-kick-path.xml", "surrogate-kick-path-single-quotes.xml",
                                    "cut-sequence-kick-path.xml", "above-10ffff-kick-path.xml" };

    const auto renderRestored = [&] (const std::string& text, bool knobsMovedFirst) {
        juce::String error;
        auto instance = GetParam().load (error);
        EXPECT_NE (instance, nullptr) << error;

        if (instance == nullptr)
            return std::vector<float>();

        // Knobs away from where any of the states puts them, so a state that applies shows.
        for (auto* parameter : instance->getParameters())
            if (knobsMovedFirst && juce::StringArray { "Transient", "Punch", "Length", "Tone", "Output" }.contains (parameter->getName (64)))
                parameter->setValueNotifyingHost (0.9f);

        const auto state = withPluginState (hostState, stateBlock (text));
        EXPECT_GT (state.getSize(), 0u);
        instance->setStateInformation (state.getData(), (int) state.getSize());

        if (juce::String (GetParam().name) == "VST3") // LV2: see StateRestoresIntoAFreshInstance
        {
            for (auto* parameter : instance->getParameters())
            {
                if (parameter->getName (64) == "Output")
                {
                    EXPECT_EQ (parameter->getText (parameter->getValue(), 16).retainCharacters ("-0123456789."),
                               text.find ("value=\"-6\"") != std::string::npos ? "-6.0" : "0.0");
                }
            }
        }

        std::swap (plugin, instance);
        auto out = renderLeft (midi, 4);
        std::swap (plugin, instance);
        return out;
    };

    for (const auto* name : crafted)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seeds.getChildFile (name).loadFileAsData (bytes));
        const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());

        // The same state with a path that names no kick either, in plain text.
        const std::regex path (R"(samplePath\s*=\s*("[^"]*"|'[^']*'))");
        const auto withoutPath = std::regex_replace (text, path, "samplePath=\"\"");
        ASSERT_NE (withoutPath, text);

        // JUCE's LV2 host pushes the knob values it last set back over a restored state, so there
        // the crafted state goes into a fresh instance too: it must still differ from the defaults.
        const auto restored = renderRestored (text, juce::String (GetParam().name) == "VST3");
        const auto expected = renderRestored (withoutPath, false);
        ASSERT_EQ (restored.size(), defaults.size());
        ASSERT_EQ (expected.size(), defaults.size());

        float peak = 0.0f, difference = 0.0f, differenceFromDefaults = 0.0f;

        for (size_t i = 0; i < restored.size(); ++i)
        {
            peak = std::max (peak, std::abs (restored[i]));
            difference = std::max (difference, std::abs (restored[i] - expected[i]));
            differenceFromDefaults = std::max (differenceFromDefaults, std::abs (expected[i] - defaults[i]));
        }

        EXPECT_GT (peak, 0.05f);      // the factory kick plays on
        EXPECT_EQ (difference, 0.0f); // with the state's knobs in place of the moved ones, as without the path

        if (text.find ("toneAmount") != std::string::npos)
        {
            EXPECT_GT (differenceFromDefaults, 0.01f); // which do change the sound
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Built, BundleHosting,
                          ::testing::Values (HostedFormat { "VST3", loadVst3 }, HostedFormat { "LV2", loadLv2 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
/** A state as DUVO saves it, naming `kick`, wrapped as JUCE's VST3 host keeps a plug-in's
    component state. Knobs are plain values. */
juce::MemoryBlock vst3StateNaming (const juce::File& kick, float transient, float punch, float tone, float outputDb)
{
    juce::XmlElement duvo ("PARAMETERS");
    duvo.setAttribute ("samplePath", kick.getFullPathName());
    duvo.setAttribute ("lengthCurve", 3);

    const std::pair<const char*, float> values[] = { { "transientAmount", transient }, { "punchAmount", punch }, { "lengthAmount", 1.0f }, { "toneAmount", tone }, { "outputGainDb", outputDb } };
    for (const auto& [id, value] : values)
    {
        auto* parameter = duvo.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
    }

    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (duvo, component);

    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (host, state);
    return state;
}

/** The kick a hosted instance's saved state names. */
juce::String kickNamedBy (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state, component;
    plugin.getStateInformation (state);
    const auto host = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto* chunk = host != nullptr ? host->getChildByName ("IComponent") : nullptr;

    if (chunk == nullptr || ! component.fromBase64Encoding (chunk->getAllSubText()))
        return {};

    const auto duvo = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    return duvo != nullptr ? duvo->getStringAttribute ("samplePath") : juce::String();
}

/** Plays `numSamples` in blocks of `blockSize` with a note at each of `notes` (sample positions)
    and returns what the plug-in wrote. The plug-in must be prepared. */
juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, int numSamples, int blockSize, std::vector<int> notes = {})
{
    juce::AudioBuffer<float> out (2, numSamples), block (2, blockSize);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, length);
        view.clear();
        juce::MidiBuffer midi;

        for (const auto note : notes)
            if (note >= start && note < start + length)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), note - start);

        plugin.processBlock (view, midi);

        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, view, c, 0, length);
    }

    return out;
}

int countNonFinite (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;

    return count;
}

float peakOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float peak = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            peak = std::max (peak, std::abs (buffer.getSample (c, i)));

    return peak;
}

constexpr double hostRate = 48000.0;

class HostedVst3 : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto plugin = loadVst3 (error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    static void prepare (juce::AudioPluginInstance& plugin, int blockSize)
    {
        plugin.setPlayConfigDetails (0, 2, hostRate, blockSize);
        plugin.prepareToPlay (hostRate, blockSize);
    }

    static void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    }

    KickFixtures::TemporaryFolder tmp;
};
} // namespace

// Kicks whose samples lie far outside any recording, in a project with TRANSIENT, PUNCH and TONE
// turned up: several notes, then the project's kick is changed to a good one. No sample the host
// gets is NaN or infinite, and the good kick sounds as in an instance that never met the bad one.
TEST_F (HostedVst3, DamagedKicksNeverPoisonTheOutput)
{
    const auto sineWith = [] (float value, int every) {
        std::vector<float> samples (48000);

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = i % (size_t) every == 1000 % (size_t) every ? value
                                                                     : (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * (double) i / hostRate));

        return KickFixtures::floatWords (samples);
    };

    struct Case
    {
        const char* name;
        std::vector<juce::uint32> words;
    };

    const Case cases[] = {
        { "32-bit integers under a float header", KickFixtures::integerSineWords (48000, hostRate) },
        { "one sample of 1e20", sineWith (1.0e20f, 48000) },
        { "one sample of the largest float", sineWith (std::numeric_limits<float>::max(), 48000) },
        { "every 100th sample 1.8e19, just short of what squares to infinity", sineWith (1.8e19f, 100) },
    };

    const auto good = tmp.file ("Good Kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (good, KickFixtures::sine (1, 24000, hostRate, 55.0), hostRate));
    const auto goodState = vst3StateNaming (good, 0.8f, 0.6f, 0.4f, 0.0f);
    constexpr int blockSize = 512;

    auto reference = load();
    ASSERT_NE (reference, nullptr);
    restore (*reference, goodState);
    ASSERT_EQ (kickNamedBy (*reference), good.getFullPathName());
    prepare (*reference, blockSize);
    const auto expected = play (*reference, 48000, blockSize, { 0 });
    ASSERT_GT (peakOf (expected, 0, 48000), 0.1f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto damaged = tmp.file ("Damaged.wav");
        ASSERT_TRUE (KickFixtures::writeFloatWavWords (damaged, c.words, (int) hostRate));

        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        restore (*plugin, vst3StateNaming (damaged, 0.8f, 0.6f, 0.4f, 0.0f));
        prepare (*plugin, blockSize);
        EXPECT_EQ (countNonFinite (play (*plugin, 3 * 48000, blockSize, { 0, 30000, 70000 })), 0);

        // The good kick, once the last note has died away.
        restore (*plugin, goodState);
        EXPECT_EQ (kickNamedBy (*plugin), good.getFullPathName());
        EXPECT_EQ (countNonFinite (play (*plugin, 4 * 48000, blockSize)), 0);
        const auto played = play (*plugin, 48000, blockSize, { 0 });
        EXPECT_EQ (countNonFinite (played), 0);

        float difference = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 48000; ++i)
                difference = std::max (difference, std::abs (played.getSample (ch, i) - expected.getSample (ch, i)));

        EXPECT_LT (difference, 1.0e-6f);
    }
}

// A project restored with OUTPUT at -12 dB and rendered at once: its first kick is as loud as
// the next, whatever the block size, whether the state came before prepareToPlay or while the
// plug-in ran, and after OUTPUT changed while it was stopped.
TEST_F (HostedVst3, TheFirstKickPlaysAtTheLevelTheProjectSet)
{
    // Loudest at its first sample, where the first block's gain would differ most.
    juce::AudioBuffer<float> click (1, 14400);
    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample (0, i, (float) (0.8 * std::exp (-i / 2400.0) * std::cos (juce::MathConstants<double>::twoPi * 55.0 * i / hostRate)));

    const auto kick = tmp.file ("Click Kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kick, click, hostRate));
    const auto quiet = vst3StateNaming (kick, 0.0f, 0.0f, 0.0f, -12.0f);
    const auto full = vst3StateNaming (kick, 0.0f, 0.0f, 0.0f, 0.0f);

    enum class Order
    {
        restoredThenPrepared,
        restoredWhileRunning,
        changedWhileStopped
    };
    struct Case
    {
        const char* name;
        Order order;
    };
    const Case orders[] = {
        { "restored, then prepared", Order::restoredThenPrepared },
        { "restored while running", Order::restoredWhileRunning },
        { "OUTPUT changed while stopped", Order::changedWhileStopped },
    };

    for (const int blockSize : { 64, 1024 })
    {
        for (const auto& c : orders)
        {
            SCOPED_TRACE (juce::String (c.name) + ", blocks of " + juce::String (blockSize));
            auto plugin = load();
            ASSERT_NE (plugin, nullptr);

            if (c.order == Order::restoredThenPrepared)
            {
                restore (*plugin, quiet);
                prepare (*plugin, blockSize);
            }
            else
            {
                restore (*plugin, full);
                prepare (*plugin, blockSize);
                play (*plugin, 4096, blockSize); // the gain settles at 0 dB

                if (c.order == Order::restoredWhileRunning)
                {
                    restore (*plugin, quiet);
                }
                else
                {
                    plugin->releaseResources();
                    auto* output = plugin->getParameters()[4];
                    ASSERT_EQ (output->getName (64), "Output");
                    output->setValueNotifyingHost (0.5f); // -12 dB, the middle of the travel
                    prepare (*plugin, blockSize);
                }
            }

            ASSERT_EQ (kickNamedBy (*plugin), kick.getFullPathName());
            const auto out = play (*plugin, 48000, blockSize, { 0, 24000 });
            const auto first = peakOf (out, 0, 24000), later = peakOf (out, 24000, 24000);
            EXPECT_NEAR (later, 0.8f * std::pow (10.0f, -12.0f / 20.0f), 1.0e-3f);
            EXPECT_NEAR (first, later, 1.0e-6f);
        }
    }
}
