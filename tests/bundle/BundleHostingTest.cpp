// Loads the built bundles the way a DAW does and checks what a host sees.

#include "persistence/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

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
juce::File lv2Bundle()  { return bundleUnderTest ("DUVO_TEST_LV2_BUNDLE", DUVO_LV2_BUNDLE); }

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
    EXPECT_LE (plugin->getNumPrograms(), 1);
    EXPECT_TRUE (plugin->getProgramName (0).isEmpty());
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
    struct Setting { const char* name; float normalised; };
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

namespace
{
/** `hostState` (what a host saved of one instance) with the plug-in's own state inside it
    replaced by `pluginState`, as a crafted project file would hold it. VST3: base64 in the
    "IComponent" element; LV2: JUCE's base64 text as a literal of the Turtle state. */
juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginState)
{
    juce::MemoryBlock result;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (pluginState.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
        }

        return result;
    }

    auto turtle = hostState.toString();

    for (int quote = turtle.indexOfChar ('"'); quote >= 0; quote = turtle.indexOfChar (quote + 1, '"'))
    {
        const auto end = turtle.indexOfChar (quote + 1, '"');
        juce::MemoryBlock decoded;

        if (end > quote && decoded.fromBase64Encoding (turtle.substring (quote + 1, end)) && decoded.getSize() > 4
            && decoded.toString().startsWith ("VC2!"))
        {
            turtle = turtle.replaceSection (quote + 1, end - quote - 1, pluginState.toBase64Encoding());
            result.append (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
            return result;
        }

        quote = end;
    }

    return result;
}
} // namespace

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

    const auto renderRestored = [&] (const std::string& text, bool knobsMovedFirst)
    {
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
