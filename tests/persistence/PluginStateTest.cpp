#include "persistence/PluginState.h"

#include "engine/ApproximatelyEqual.h"
#include "engine/LengthCurve.h"
#include "engine/ParameterIds.h"
#include "support/KickFixtures.h"
#include "support/StateBlock.h"
#include "support/StrictUtf8Cases.h"
#include "plugin/DuvoAudioProcessor.h"
#include "support/ProcessorTestHelpers.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace std::string_literals;
using processortest::setPlain;

namespace
{
const juce::File stateFixtures = juce::File (DUVO_TEST_DATA_DIR).getChildFile ("state");

// Drives the loops over parameters below. A new parameter also needs an entry in `stored` and in
// the joined id list of the last test.
const char* const parameterIds[] = { ParameterIds::transientAmount, ParameterIds::punchAmount, ParameterIds::lengthAmount,
                                     ParameterIds::toneAmount, ParameterIds::outputGainDb };

float plain (DuvoAudioProcessor& p, const char* id)
{
    return p.parameters().getRawParameterValue (id)->load();
}

juce::MemoryBlock wrap (const std::string& text)
{
    return stateBlock (text);
}

juce::MemoryBlock wrap (const juce::String& xmlText)
{
    return wrap (xmlText.toStdString());
}

// Without this overload a string literal would convert equally well to std::string and
// juce::String, and the call would be ambiguous. Going through std::string also keeps invalid
// UTF-8 bytes as they are, which the rejection cases need.
juce::MemoryBlock wrap (const char* xmlText)
{
    return wrap (std::string (xmlText));
}

void restore (DuvoAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock save (DuvoAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A processor with a kick of our own and every value away from its default, so a restore
    that changes anything shows. */
struct StateFixture : public ::testing::Test
{
    StateFixture()
    {
        kickA = folder.file ("Kicks/Kick A.wav");
        kickB = folder.file ("Kicks/Kick B.wav");
        KickFixtures::writeWav (kickA, KickFixtures::sine (1, 2000, 44100.0, 60.0), 44100.0);
        KickFixtures::writeWav (kickB, KickFixtures::sine (2, 3000, 48000.0, 50.0), 48000.0);

        processor.session().setUiPrefsLocation (folder.file ("prefs/ui.xml"));
        setCurrentState();
    }

    void setCurrentState()
    {
        ASSERT_TRUE (processor.session().loadSample (kickB));
        setPlain (processor, ParameterIds::transientAmount, 0.875f);
        setPlain (processor, ParameterIds::punchAmount, 0.625f);
        setPlain (processor, ParameterIds::lengthAmount, 0.3125f);
        setPlain (processor, ParameterIds::toneAmount, 0.75f);
        setPlain (processor, ParameterIds::outputGainDb, -3.0f);
        processor.session().useUiScale (1.0f);
        processor.session().useUiDarkMode (false);
    }

    /** True when nothing a restore can touch differs from what `before` holds. */
    bool unchangedSince (const juce::MemoryBlock& before, const LoadedSample* kickBefore)
    {
        return save (processor) == before && &processor.session().loadedSample() == kickBefore;
    }

    // Declared before the processor, so the processor is destroyed first, while the folder object
    // with its kicks still exists.
    KickFixtures::TemporaryFolder folder;
    juce::File kickA, kickB;
    DuvoAudioProcessor processor;
};

using PluginStateTest = StateFixture;
} // namespace

//==============================================================================
TEST (SnapUiScale, KeepsOnlyTheTwoScalesThatExist)
{
    const struct
    {
        float requested, expected;
    } cases[] = {
        { 0.75f, 0.75f },
        { 1.0f, 1.0f },
        { 0.5f, 1.0f },
        { 2.0f, 1.0f },
        { 0.8f, 1.0f },
        { 0.0f, 1.0f },
        { -0.75f, 1.0f },
        { std::nanf (""), 1.0f },
        { 0.75f + 1e-8f, 0.75f + 1e-8f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (snapUiScale (c.requested), c.expected) << c.requested;
}

TEST (MigrateLengthCurve, KeepsTheFadeLengthOfOlderCurves)
{
    // `version` null: no lengthCurve attribute. `stored` null: PARAM without a value.
    const struct
    {
        const char* version;
        const char* stored;
        float expected;
    } cases[] = {
        { nullptr, "0.5", 0.4847f },  // old factor 1
        { nullptr, "0.75", 0.7516f }, // old factor 3
        { nullptr, "0.9995", 1.0f },
        { nullptr, nullptr, 1.0f },
        { nullptr, "0.0", 0.0f },
        { nullptr, "-0.3", 0.0f },
        { nullptr, "nan", 1.0f }, // not a number: as if missing
        { nullptr, "0.5e3333333333333333333", 1.0f },
        { nullptr, "0.5x", 1.0f },
        { "0", "0.5", 0.4847f }, // anything below 2 is curve 1
        { "1", "0.75", 0.7516f },
        { "2", "0.9", 0.4847f },  // old factor 1
        { "2", "0.95", 0.6531f }, // old factor 2
        { "2", "0.0", 0.0f },
        { "2", "1.0", 1.0f },
        { "3", "0.5", 0.5f }, // the current curve is left alone
        { "7", "0.5", 0.5f },
    };

    for (const auto& c : cases)
    {
        juce::XmlElement root ("PARAMETERS");
        if (c.version != nullptr)
            root.setAttribute ("lengthCurve", c.version);

        auto* length = root.createNewChildElement ("PARAM");
        length->setAttribute ("id", ParameterIds::lengthAmount);
        if (c.stored != nullptr)
            length->setAttribute ("value", c.stored);

        auto* punch = root.createNewChildElement ("param"); // the tag is matched without regard to case
        punch->setAttribute ("id", ParameterIds::punchAmount);
        punch->setAttribute ("value", "0.5");

        migrateLengthCurve (root);

        const auto where = juce::String (c.version == nullptr ? "none" : c.version) + " / " + (c.stored == nullptr ? "none" : c.stored);
        EXPECT_NEAR (length->getDoubleAttribute ("value"), c.expected, 1.0e-4) << where;
        EXPECT_EQ (punch->getStringAttribute ("value"), "0.5") << where;
        EXPECT_EQ (root.getStringAttribute ("lengthCurve"), juce::String (c.version == nullptr ? "" : c.version)) << where;
    }
}

TEST (MigrateLengthCurve, ConvertsLowerCaseParamTags)
{
    // The table above uses the lower-case tag only for a parameter that stays as it is; here the
    // length itself has it. There is no version attribute, so the value counts as curve 1.
    juce::XmlElement root ("PARAMETERS");
    auto* length = root.createNewChildElement ("param");
    length->setAttribute ("id", ParameterIds::lengthAmount);
    length->setAttribute ("value", 0.5);

    migrateLengthCurve (root);
    EXPECT_NEAR (length->getDoubleAttribute ("value"), 0.4847, 1.0e-4);
}

//==============================================================================
TEST_F (PluginStateTest, SavesTheWrapperByteForByte)
{
    ASSERT_TRUE (processor.session().loadSample (kickA));
    setPlain (processor, ParameterIds::transientAmount, 0.25f);
    setPlain (processor, ParameterIds::punchAmount, 0.5f);
    setPlain (processor, ParameterIds::lengthAmount, 0.75f);
    setPlain (processor, ParameterIds::toneAmount, -0.5f);
    setPlain (processor, ParameterIds::outputGainDb, -12.0f);
    processor.session().useUiScale (0.75f);
    processor.session().useUiDarkMode (true);

    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS samplePath=\"" + kickA.getFullPathName()
                      + "\" uiScale=\"0.75\" uiDarkMode=\"1\" lengthCurve=\"3\">"
                        "<PARAM id=\"lengthAmount\" value=\"0.75\"/>"
                        "<PARAM id=\"outputGainDb\" value=\"-12.0\"/>"
                        "<PARAM id=\"punchAmount\" value=\"0.5\"/>"
                        "<PARAM id=\"toneAmount\" value=\"-0.5\"/>"
                        "<PARAM id=\"transientAmount\" value=\"0.25\"/>"
                        "</PARAMETERS>";

    const auto block = save (processor);
    const auto textBytes = text.getNumBytesAsUTF8();
    ASSERT_EQ (block.getSize(), textBytes + 9);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ ((size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24), textBytes);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 8, (int) textBytes), text);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST_F (PluginStateTest, RoundTripChangesNothing)
{
    processor.session().useUiScale (0.75f);
    processor.session().useUiDarkMode (true);
    const auto saved = save (processor);

    setPlain (processor, ParameterIds::lengthAmount, 0.0f);
    processor.session().useUiScale (1.0f);
    processor.session().useUiDarkMode (false);
    ASSERT_TRUE (processor.session().loadSample (kickA));
    restore (processor, saved);

    EXPECT_EQ (save (processor), saved);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::lengthAmount), 0.3125f);
    EXPECT_EQ (processor.session().kickPath(), kickB.getFullPathName());
    EXPECT_EQ (processor.session().loadedSample().fileName, "Kick B.wav");
    EXPECT_FLOAT_EQ (processor.session().uiScale(), 0.75f);
    EXPECT_TRUE (processor.session().uiDarkMode());
}

TEST_F (PluginStateTest, WritesNoKickPathWithoutAKick)
{
    processor.engine().replaceLoadedSample (std::make_unique<LoadedSample>());
    const auto xml = xmlFromStateBlock (save (processor).getData(), (int) save (processor).getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("samplePath"));
}

TEST_F (PluginStateTest, AKickThatCouldNotBeRestoredIsSavedAgainUnchanged)
{
    // The kick's drive is not mounted, or the project was made on the other system (whose paths
    // this one does not call absolute): the project's choice outlives any number of saves.
    for (const juce::String path : { "/Kicks that moved/Gone.wav", "D:\\Kicks that moved\\Gone.wav" })
    {
        SCOPED_TRACE (path);
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS samplePath=\"" + path + "\""
                                                                                                          " uiScale=\"1.0\" uiDarkMode=\"0\" lengthCurve=\"3\">"
                                                                                                          "<PARAM id=\"lengthAmount\" value=\"0.25\"/>"
                                                                                                          "<PARAM id=\"outputGainDb\" value=\"-12.0\"/>"
                                                                                                          "<PARAM id=\"punchAmount\" value=\"0.5\"/>"
                                                                                                          "<PARAM id=\"toneAmount\" value=\"-0.5\"/>"
                                                                                                          "<PARAM id=\"transientAmount\" value=\"0.75\"/>"
                                                                                                          "</PARAMETERS>";
        setCurrentState();
        restore (processor, wrap (text));

        EXPECT_EQ (processor.session().kickPath(), path);
        EXPECT_TRUE (processor.session().kickIsMissing());
        EXPECT_EQ (processor.session().missingKickMessage(), "Kick not found: Gone.wav; connect its drive or choose another kick");
        EXPECT_EQ (processor.session().loadedSample().buffer.getNumSamples(), 0); // silence, not the kick before
        EXPECT_FALSE (processor.session().kickPitch().valid);

        const auto again = save (processor);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) again.getData() + 8, (int) again.getSize() - 9), text);

        DuvoAudioProcessor next;
        next.session().setUiPrefsLocation (folder.file ("prefs/ui.xml"));
        restore (next, again);
        EXPECT_EQ (save (next), again);
    }
}

TEST_F (PluginStateTest, RestoresSavedStatesOfEveryCurveVersion)
{
    // Set DUVO_REGENERATE_FIXTURES=1 to write the current version's fixture afresh from this
    // state (only when the format changes on purpose; older projects must keep loading).
    if (std::getenv ("DUVO_REGENERATE_FIXTURES") != nullptr)
    {
        DuvoAudioProcessor fresh;
        fresh.engine().replaceLoadedSample (std::make_unique<LoadedSample>());
        setPlain (fresh, ParameterIds::transientAmount, 0.5f);
        setPlain (fresh, ParameterIds::punchAmount, 0.25f);
        setPlain (fresh, ParameterIds::lengthAmount, 0.5f);
        setPlain (fresh, ParameterIds::toneAmount, -0.75f);
        setPlain (fresh, ParameterIds::outputGainDb, -24.0f);
        fresh.session().useUiScale (0.75f);
        fresh.session().useUiDarkMode (true);
        const auto block = save (fresh);
        stateFixtures.getChildFile ("curve3.bin").replaceWithData (block.getData(), block.getSize());
    }

    const struct
    {
        const char* file;
        float transient, punch, length, tone, output, scale;
        bool dark;
    } cases[] = {
        { "curve1.xml", 0.25f, 0.5f, 0.7516f, -0.25f, -6.0f, 0.75f, true },
        { "curve2.xml", 0.125f, 0.375f, 0.6531f, 0.5f, -12.0f, 1.0f, false },
        { "curve3.bin", 0.5f, 0.25f, 0.5f, -0.75f, -24.0f, 0.75f, true },
    };

    for (const auto& c : cases)
    {
        setCurrentState();
        processor.session().useUiScale (0.75f - c.scale + 1.0f); // the other scale
        processor.session().useUiDarkMode (! c.dark);

        const auto fixture = stateFixtures.getChildFile (c.file);
        juce::MemoryBlock block;
        ASSERT_TRUE (fixture.loadFileAsData (block)) << c.file;

        if (fixture.hasFileExtension ("xml"))
            block = wrap (block.toString());

        restore (processor, block);

        EXPECT_NEAR (plain (processor, ParameterIds::transientAmount), c.transient, 1.0e-6) << c.file;
        EXPECT_NEAR (plain (processor, ParameterIds::punchAmount), c.punch, 1.0e-6) << c.file;
        EXPECT_NEAR (plain (processor, ParameterIds::lengthAmount), c.length, 1.0e-4) << c.file;
        EXPECT_NEAR (plain (processor, ParameterIds::toneAmount), c.tone, 1.0e-6) << c.file;
        EXPECT_NEAR (plain (processor, ParameterIds::outputGainDb), c.output, 1.0e-4) << c.file;
        EXPECT_FLOAT_EQ (processor.session().uiScale(), c.scale) << c.file;
        EXPECT_EQ (processor.session().uiDarkMode(), c.dark) << c.file;

        // The kicks these projects named are not on this machine: their paths are kept, and
        // nothing else plays in their place. A project without a path keeps the current kick.
        const auto stored = xmlFromStateBlock (block.getData(), (int) block.getSize())->getStringAttribute ("samplePath");
        EXPECT_EQ (processor.session().kickPath(), stored.isNotEmpty() ? stored : kickB.getFullPathName()) << c.file;
        EXPECT_EQ (processor.session().kickIsMissing(), stored.isNotEmpty()) << c.file;
        EXPECT_EQ (processor.session().loadedSample().fileName, stored.isNotEmpty() ? juce::String() : "Kick B.wav") << c.file;
    }
}

TEST_F (PluginStateTest, RestoresTheScaleAndThemeOnlyWhenStoredAndSnapsTheScale)
{
    const struct
    {
        const char* attributes;
        float scale;
        bool dark;
    } cases[] = {
        { "uiScale=\"0.5\"", 1.0f, true },
        { "uiScale=\"2.0\"", 1.0f, true },
        { "uiScale=\"0.75\"", 0.75f, true },
        { "uiScale=\"1e999\" uiDarkMode=\"0\"", 0.75f, false }, // no finite number: as if missing
        { "uiScale=\"loud\"", 0.75f, true },                    // not a number: as if missing
        { "uiScale=\"1.0x\" uiDarkMode=\"0x\"", 0.75f, true },
        { "uiScale=\" 1.0\"", 0.75f, true },
        { "uiDarkMode=\"yes\"", 0.75f, true },
        { "uiDarkMode=\"0\"", 0.75f, false },
        { "uiDarkMode=\"false\"", 0.75f, false },
        { "", 0.75f, true },
    };

    for (const auto& c : cases)
    {
        processor.session().useUiScale (0.75f);
        processor.session().useUiDarkMode (true);
        restore (processor, wrap (juce::String ("<PARAMETERS ") + c.attributes + "/>"));

        EXPECT_FLOAT_EQ (processor.session().uiScale(), c.scale) << c.attributes;
        EXPECT_EQ (processor.session().uiDarkMode(), c.dark) << c.attributes;
    }

    EXPECT_FALSE (processor.session().uiPrefsLocation().exists()); // a restore never writes the preferences
}

// Every number in a state reaches JUCE's readers only as strict decimal text; any other text counts
// as missing. JUCE 7.0.5 alone reads the leading number of any text, and overflows an int on a
// long exponent (caught by the sanitizer build).
TEST_F (PluginStateTest, NumbersThatAreNotStrictDecimalTextCountAsMissing)
{
    // A block the fuzzer found, byte for byte: its count reaches past the end (so the wrapper's
    // zero byte is inside the text) and its scale has a 19-digit exponent.
    const auto found = "VC2!\x31\x01\x00\x00"s
                       + "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS uiScale=\"33333333333333333333e"
                         "3333333333333333333utGainDb\" value=\"-24.n5\"/></PARAMETERS>"
                       + '\0';
    ASSERT_EQ (found.size(), 148u);
    processor.session().useUiScale (0.75f);
    restore (processor, juce::MemoryBlock (found.data(), found.size()));
    EXPECT_FLOAT_EQ (processor.session().uiScale(), 0.75f) << "the block the fuzzer found";
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::outputGainDb), 0.0f); // applied: no PARAM, defaults

    // A parameter's value, read by JUCE's parameter tree. `gain` is what OUTPUT restores to; its
    // default is 0 dB.
    const struct
    {
        const char* value;
        float gain;
    } values[] = {
        { "-6.0", -6.0f },
        { "-0.6e1", -6.0f },
        { "+6", 6.0f },
        { "-6.0abc", 0.0f },
        { "-6e0001", 0.0f },
        { " -6", 0.0f },
        { "-6 ", 0.0f },
        { "-1e999", 0.0f },
        { "nan", 0.0f },
        { "33333333333333333333e33333333333333333333333333", 0.0f },
    };

    for (const auto& c : values)
    {
        setCurrentState();
        restore (processor, wrap (juce::String ("<PARAMETERS lengthCurve=\"3\"><PARAM id=\"outputGainDb\" value=\"")
                                  + c.value + "\"/></PARAMETERS>"));
        EXPECT_FLOAT_EQ (plain (processor, ParameterIds::outputGainDb), c.gain) << c.value;
    }

    // The first value that is not strict goes, and the one behind it counts only if it is strict;
    // binary data (which JUCE's tree reads as 0) is no value either, so LENGTH keeps its default 1.
    const struct
    {
        juce::String child;
        const char* id;
        float value;
    } children[] = {
        { "<PARAM id=\"outputGainDb\" value=\"-6.0abc\" value=\"-3\"/>", ParameterIds::outputGainDb, -3.0f },
        { "<PARAM id=\"outputGainDb\" value=\"-6.0abc\" value=\"-3x\"/>", ParameterIds::outputGainDb, 0.0f },
        { "<other id=\"outputGainDb\" value=\"-6e9999\"/>", ParameterIds::outputGainDb, 0.0f }, // any tag is read
        { "<PARAM id=\"lengthAmount\" base64:value=\"" + juce::MemoryBlock ("\0\0\0\0", 4).toBase64Encoding() + "\"/>",
          ParameterIds::lengthAmount, 1.0f },
    };

    for (const auto& c : children)
    {
        setCurrentState();
        restore (processor, wrap ("<PARAMETERS lengthCurve=\"3\">" + c.child + "</PARAMETERS>"));
        EXPECT_FLOAT_EQ (plain (processor, c.id), c.value) << c.child;
    }

    // The curve version: one that is not a short digit run counts as missing, so LENGTH 0.5 is
    // taken as written under curve 1 and converts to about 0.4847.
    const struct
    {
        const char* version;
        float length;
    } versions[] = {
        { "3", 0.5f },
        { "+3", 0.5f },
        { "0003", 0.5f },
        { "3.0", 0.4847f },
        { "3x", 0.4847f },
        { "4294967299", 0.4847f }, // JUCE alone reads 3 from this on a 64-bit machine
    };

    for (const auto& c : versions)
    {
        setCurrentState();
        restore (processor, wrap (juce::String ("<PARAMETERS lengthCurve=\"") + c.version
                                  + "\"><PARAM id=\"lengthAmount\" value=\"0.5\"/></PARAMETERS>"));
        EXPECT_NEAR (plain (processor, ParameterIds::lengthAmount), c.length, 1.0e-4) << c.version;
    }
}

// JUCE writes a character that is not plain ASCII, control characters included, as a character
// reference; a kick whose file name holds one must restore like any other.
TEST_F (PluginStateTest, KickPathsWithAnyCharacterRoundTrip)
{
    // Windows' names hold no control characters.
    const auto controls = DUVO_LINUX_ONLY_TESTS ? juce::String::charToString (1) + "\t" : juce::String();
    const auto name = juce::String ("Kick ") + controls + juce::String::charToString (0xe9)
                      + juce::String::charToString (0x1f941) + ".wav";
    const auto kick = folder.file ("Kicks/" + name);
    ASSERT_TRUE (kickA.copyFileTo (kick));
    ASSERT_TRUE (processor.session().loadSample (kick));
    const auto saved = save (processor);

    DuvoAudioProcessor restored;
    restore (restored, saved);
    EXPECT_EQ (restored.session().kickPath(), kick.getFullPathName());
    EXPECT_EQ (restored.session().loadedSample().fileName, name);
}

TEST_F (PluginStateTest, LoadsTheStoredKickOrKeepsItsPathUntilItLoads)
{
    const auto stateNaming = [] (const juce::String& path) {
        juce::XmlElement root ("PARAMETERS");
        root.setAttribute ("samplePath", path);
        return wrap (root.toString (juce::XmlElement::TextFormat().singleLine()));
    };

    restore (processor, stateNaming (kickA.getFullPathName()));
    EXPECT_EQ (processor.session().kickPath(), kickA.getFullPathName());
    EXPECT_EQ (processor.session().loadedSample().fileName, "Kick A.wav");

    const auto notAKick = folder.file ("Kicks/notes.txt");
    notAKick.replaceWithText ("not audio");
    const auto moved = folder.file ("Elsewhere/Kick A.wav");
    ASSERT_TRUE (moved.getParentDirectory().createDirectory());
    ASSERT_TRUE (kickA.moveFileTo (moved));

    // A path that cannot be loaded stays the instance's kick, which plays nothing meanwhile.
    const struct
    {
        juce::String path, message;
    } unloadable[] = {
        { kickA.getFullPathName(), "Kick not found: Kick A.wav; connect its drive or choose another kick" },
        { folder.file ("Kicks").getFullPathName(), "Kick not loaded: Kicks (is a folder); choose another kick" },
        { notAKick.getFullPathName(), "Kick not loaded: notes.txt (not a readable audio file); choose another kick" },
    };

    for (const auto& c : unloadable)
    {
        ASSERT_TRUE (processor.session().loadSample (kickB));
        restore (processor, stateNaming (c.path));
        EXPECT_EQ (processor.session().kickPath(), c.path);
        EXPECT_EQ (processor.session().missingKickMessage(), c.message);
        EXPECT_EQ (processor.session().loadedSample().buffer.getNumSamples(), 0) << c.path;
    }

    // Back in its place, it loads at the next try, and choosing a kick also ends the wait.
    restore (processor, stateNaming (kickA.getFullPathName()));
    ASSERT_TRUE (moved.moveFileTo (kickA));
    EXPECT_TRUE (processor.session().retryMissingKick());
    EXPECT_FALSE (processor.session().kickIsMissing());
    EXPECT_EQ (processor.session().loadedSample().fileName, "Kick A.wav");

    restore (processor, stateNaming (notAKick.getFullPathName()));
    ASSERT_TRUE (processor.session().loadSample (kickB));
    EXPECT_FALSE (processor.session().kickIsMissing());

    // A state that names no kick keeps the one in use. An empty path is what the reader leaves of
    // one that is not valid text, which the window is told about.
    const auto* current = &processor.session().loadedSample();
    for (const auto& path : { juce::String ("Kick A.wav"), juce::String() })
    {
        processor.session().kickNotice().clear();
        restore (processor, stateNaming (path));
        EXPECT_EQ (processor.session().kickPath(), kickB.getFullPathName()) << path;
        EXPECT_EQ (&processor.session().loadedSample(), current) << path;
        EXPECT_EQ (processor.session().kickNotice().isNotEmpty(), path.isEmpty()) << path;
    }

    processor.session().kickNotice().clear();
    restore (processor, wrap ("<PARAMETERS samplePath=\"/Kicks/\xe0\x96\xa7.wav\"/>"));
    EXPECT_EQ (processor.session().kickNotice(), "This project's kick path is not valid text; the kick in use was kept");
    EXPECT_EQ (&processor.session().loadedSample(), current);
}

// A kick path that is not strict UTF-8 names no kick: the current kick stays, and the knobs,
// the scale and the rest of the state apply. The same bytes anywhere else refuse the state.
TEST_F (PluginStateTest, AKickPathThatIsNotStrictUtf8NamesNoKickAndTheRestApplies)
{
    const auto kickPath = kickA.getFullPathName().toStdString();
    const std::string knobs = "<PARAM id=\"toneAmount\" value=\"-0.5\"/><PARAM id=\"outputGainDb\" value=\"-12\"/>";
    const auto* kick = &processor.session().loadedSample();

    for (const auto& c : utf8cases::cases())
    {
        SCOPED_TRACE (c.what);

        // The bytes as the path, in a kick's name, and with the attribute spelled the other ways
        // XML allows.
        const struct
        {
            std::string path, root;
        } states[] = {
            { c.bytes, "<PARAMETERS samplePath=\"" + c.bytes + "\" uiScale=\"0.75\">" },
            { kickPath + c.bytes, "<PARAMETERS uiScale=\"0.75\" samplePath=\"" + kickPath + c.bytes + "\">" },
            { c.bytes, "<PARAMETERS uiScale='0.75'\n samplePath = '" + c.bytes + "'>" },
        };

        for (const auto& state : states)
        {
            setCurrentState();
            kick = &processor.session().loadedSample();
            const auto block = wrap (state.root + knobs + "</PARAMETERS>");
            const auto xml = xmlFromStateBlock (block.getData(), (int) block.getSize());

            ASSERT_NE (xml, nullptr) << state.root;
            EXPECT_TRUE (xml->hasAttribute ("samplePath"));
            EXPECT_EQ (xml->getStringAttribute ("samplePath"), c.strict ? juce::String::fromUTF8 (state.path.data(), (int) state.path.size()) : juce::String())
                << state.root;

            restore (processor, block);
            EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), -0.5f) << state.root;
            EXPECT_FLOAT_EQ (plain (processor, ParameterIds::outputGainDb), -12.0f) << state.root;
            EXPECT_FLOAT_EQ (processor.session().uiScale(), 0.75f) << state.root;

            if (! c.strict) // an empty path, as if the state named no kick: the current one stays
            {
                EXPECT_EQ (&processor.session().loadedSample(), kick) << state.root;
            }
        }

        if (c.strict)
            continue;

        setCurrentState();
        const auto before = save (processor);
        kick = &processor.session().loadedSample();

        for (const auto& text : { "<PARAMETERS uiScale=\"0.75\"><PARAM id=\"toneAmount" + c.bytes + "\" value=\"-0.5\"/></PARAMETERS>",
                                  "<PARAMETERS uiScale=\"0.75\" name=\"" + c.bytes + "\"/>",
                                  "<PARAMETERS uiScale=\"0.75\"><PARAM id=\"x\" samplePath=\"" + c.bytes + "\"/></PARAMETERS>",
                                  "<PARAMETERS uiScale=\"0.75\">" + c.bytes + "</PARAMETERS>" })
        {
            restore (processor, wrap (text));
            EXPECT_TRUE (unchangedSince (before, kick)) << text;
        }
    }

    // The crafted project itself, as the fuzzer found it: its knob applies, the kick stays.
    // (Under AddressSanitizer, this is the restore that wrote past the end of a string.)
    juce::MemoryBlock crafted;
    ASSERT_TRUE (juce::File (DUVO_STATE_SEEDS_DIR).getChildFile ("overlong-utf8-kick-path.xml").loadFileAsData (crafted));
    setCurrentState();
    kick = &processor.session().loadedSample();
    restore (processor, wrap (std::string (static_cast<const char*> (crafted.getData()), crafted.getSize())));
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::outputGainDb), 0.0f);
    EXPECT_EQ (&processor.session().loadedSample(), kick);
    EXPECT_EQ (processor.session().kickPath(), kickB.getFullPathName());
}

TEST_F (PluginStateTest, ParametersMissingFromTheStateTakeTheirDefaults)
{
    // The fixture set all five parameters away from their defaults, so one that merely kept its
    // value would fail here. The tone, for example, stands at 0.75 before and must be 0
    // afterwards.
    restore (processor, wrap ("<PARAMETERS><PARAM id=\"transientAmount\" value=\"0.5\"/>"
                              "<PARAM id=\"outputGainDb\" value=\"nan\"/>"
                              "<PARAM id=\"punchAmount\"/></PARAMETERS>"));

    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::transientAmount), 0.5f);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), 0.0f);   // no child
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::punchAmount), 0.0f);  // no value
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::outputGainDb), 0.0f); // not a number
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::lengthAmount), 1.0f); // curve 1, no child
}

TEST_F (PluginStateTest, RejectsBlocksThatAreNotStatesWithoutChangingAnything)
{
    const auto valid = save (processor);
    const auto text = juce::String ("<PARAMETERS uiScale=\"0.75\"><PARAM id=\"toneAmount\" value=\"-1.0\"/></PARAMETERS>");

    const auto withCount = [&] (juce::uint32 count) {
        auto block = wrap (text);
        block.copyFrom (&count, 4, 4); // the machines we build for are little-endian, as the format
        return block;
    };

    auto wrongMagic = wrap (text);
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "header only", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "count 0", withCount (0) },
        { "count -1", withCount (0xffffffffu) },
        { "count above the signed range", withCount (0x80000000u) },
        { "not XML", wrap ("PARAMETERS uiScale=0.75") },
        { "cut inside a child", wrap (text.dropLastCharacters (20)) },
        { "cut inside the root's tag", wrap ("<PARAMETERS uiScale=\"0.75\"") },
        { "not UTF-8", wrap ("<PARAMETERS uiScale=\"0.75\"><PARAM id=\"\xc8\"/>\xc8</PARAMETERS>") },
        { "overlong UTF-8", wrap ("<PARAMETERS uiScale=\"0.75\"><a>\xc0\x80</a></PARAMETERS>") },
        { "instruction inside an element", wrap ("<PARAMETERS uiScale=\"0.75\"><?x?>text</PARAMETERS>") },
        { "nested without end", wrap (juce::String::repeatedString ("<a>", 200000)) },
        { "nested and closed", wrap (juce::String::repeatedString ("<a>", 5000) + juce::String::repeatedString ("</a>", 5000)) },
        { "zero byte inside the text", wrap ("<PARAMETERS uiScale=\"0.75\"/>\0<PARAMETERS/>"s) },
        { "reference to U+0000", wrap ("<PARAMETERS uiScale=\"0.75\" samplePath=\"&#0;\"/>") },
    };

    const auto* kickBefore = &processor.session().loadedSample();

    for (const auto& c : cases)
    {
        restore (processor, c.block);
        EXPECT_TRUE (unchangedSince (valid, kickBefore)) << c.what;
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_TRUE (unchangedSince (valid, kickBefore));

    // A count beyond the block reads what is there, the wrapper's zero byte at its end is no part
    // of the text, and it applies.
    restore (processor, withCount (0x7fffffffu));
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), -1.0f);
    EXPECT_FLOAT_EQ (processor.session().uiScale(), 0.75f);
}

TEST_F (PluginStateTest, DamagedBlocksNeverCrashNorApplyHalfway)
{
    ASSERT_TRUE (processor.session().loadSample (kickA));
    for (const auto* id : parameterIds)
        setPlain (processor, id, 0.125f);
    processor.session().useUiScale (0.75f);
    processor.session().useUiDarkMode (true);
    const auto source = save (processor);
    const auto* original = static_cast<const char*> (source.getData());
    const auto size = source.getSize();

    // The processor holds different values, so a block that applies shows, and one that is
    // refused must leave everything as it was.
    setCurrentState();
    auto current = save (processor);
    const auto* kick = &processor.session().loadedSample();

    const auto check = [&] (const juce::MemoryBlock& block, const juce::String& what) {
        const auto accepted = xmlFromStateBlock (block.getData(), (int) block.getSize()) != nullptr;
        restore (processor, block);

        if (! accepted)
        {
            ASSERT_TRUE (unchangedSince (current, kick)) << what;
            return;
        }

        for (const auto* id : parameterIds)
        {
            const auto range = processor.parameters().getParameterRange (id);
            const auto value = plain (processor, id);
            ASSERT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end) << what << " " << id;
        }

        ASSERT_TRUE (approximatelyEqual (processor.session().uiScale(), 0.75f) || approximatelyEqual (processor.session().uiScale(), 1.0f)) << what;
        // An accepted block may leave its own tag, attributes and children in the tree.
        setCurrentState();
        current = save (processor);
        kick = &processor.session().loadedSample();
    };

    // Every truncation is refused, down to one that cuts the root's opening tag (which JUCE's
    // parser alone would take as a root without children), except the one that only drops the
    // final zero byte: that applies as a whole.
    for (size_t length = 0; length < size; ++length)
    {
        restore (processor, juce::MemoryBlock (original, length));

        if (length + 1 < size)
            ASSERT_TRUE (unchangedSince (current, kick)) << "truncated to " << length;
        else
            EXPECT_EQ (save (processor), source);
    }

    setCurrentState();
    current = save (processor);
    kick = &processor.session().loadedSample();

    juce::Random random (20240611); // fixed, so a failure can be replayed

    for (int i = 0; i < 3000; ++i)
    {
        juce::MemoryBlock block (original, size);
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        switch (i % 3)
        {
            case 0: // a few bytes anywhere, header included
                for (int n = 1 + random.nextInt (4); --n >= 0;)
                    bytes[random.nextInt ((int) size)] = (juce::uint8) random.nextInt (256);
                break;

            case 1: // any count at all, the block cut anywhere
            {
                const auto count = (juce::uint32) random.nextInt();
                block.copyFrom (&count, 4, 4);
                block.setSize ((size_t) 8 + (size_t) random.nextInt ((int) size - 7));
                break;
            }

            default: // pure noise behind a valid header
                for (size_t b = 8; b < size; ++b)
                    bytes[b] = (juce::uint8) random.nextInt (256);
                break;
        }

        check (block, "case " + juce::String (i));
    }
}

TEST (PluginStateCompleteness, EverySavedStateCarriesEveryParameterValue)
{
    // An older or hand-made project may lack any one parameter, or give its child no value. JUCE
    // re-creates such a child without a value, and a later save must still write one for it.
    const std::pair<const char*, const char*> stored[] = {
        { ParameterIds::transientAmount, "0.5" },
        { ParameterIds::punchAmount, "0.25" },
        { ParameterIds::lengthAmount, "0.75" },
        { ParameterIds::toneAmount, "-0.5" },
        { ParameterIds::outputGainDb, "-6.0" },
    };

    for (const auto* missing : parameterIds)
    {
        for (const auto keepEmptyChild : { false, true })
        {
            juce::String text ("<PARAMETERS lengthCurve=\"3\">");

            for (const auto& [id, value] : stored)
            {
                if (juce::String (id) != missing)
                    text << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
                else if (keepEmptyChild)
                    text << "<PARAM id=\"" << id << "\"/>";
            }

            text << "</PARAMETERS>";

            // A fresh instance, as when a host opens the project: the missing parameter keeps the
            // default it already had.
            DuvoAudioProcessor processor;
            restore (processor, wrap (text));

            const auto block = save (processor);
            const auto xml = xmlFromStateBlock (block.getData(), (int) block.getSize());
            ASSERT_NE (xml, nullptr);

            const auto where = juce::String (missing) + (keepEmptyChild ? " (child without value)" : " (no child)");
            juce::StringArray ids;

            for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            {
                const auto id = child->getStringAttribute ("id");
                ids.add (id);
                ASSERT_TRUE (child->hasAttribute ("value")) << id << ", " << where;
                EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), plain (processor, id.toRawUTF8())) << id << ", " << where;
            }

            ids.sort (false);
            EXPECT_EQ (ids.joinIntoString (","), "lengthAmount,outputGainDb,punchAmount,toneAmount,transientAmount") << where;

            auto* parameter = processor.parameters().getParameter (missing);
            EXPECT_FLOAT_EQ (plain (processor, missing), parameter->convertFrom0to1 (parameter->getDefaultValue())) << where;

            // The saved state gives the same values to the next instance.
            DuvoAudioProcessor next;
            setPlain (next, missing, parameter->convertFrom0to1 (0.5f)); // away from the default
            restore (next, block);

            for (const auto* id : parameterIds)
                EXPECT_FLOAT_EQ (plain (next, id), plain (processor, id)) << id << ", " << where;
        }
    }
}

TEST (StateCodec, ABlockGoesToBytesAndBackWithoutAProcessor)
{
    // A tree of the host's shape, with a child of its own the codec keeps and a stale kick path
    // the values in force replace.
    juce::ValueTree tree ("PARAMETERS");
    tree.setProperty ("samplePath", "/Old/Kick.wav", nullptr);
    juce::ValueTree extra ("EXTRA");
    extra.setProperty ("note", "kept", nullptr);
    tree.appendChild (extra, nullptr);

    const StateSnapshot values { 0.25f, 0.5f, 0.75f, -0.5f, -6.0f, "/Kicks/Deep 04.wav" };
    juce::MemoryBlock block;
    encodeState ({ tree, values, 0.75f, true }, block);

    const auto restored = decodeState (block.getData(), (int) block.getSize());
    ASSERT_TRUE (restored.has_value());
    EXPECT_TRUE (restored->namesKick);
    EXPECT_EQ (restored->kickPath, values.path);
    EXPECT_EQ (restored->uiScale, std::optional<float> (0.75f));
    EXPECT_EQ (restored->uiDarkMode, std::optional<bool> (true));
    EXPECT_EQ (restored->parameterTree.getChildWithName ("EXTRA").getProperty ("note").toString(), "kept");

    const float stored[] = { values.transient, values.punch, values.length, values.tone, values.output };

    for (size_t i = 0; i < std::size (parameterIds); ++i)
    {
        const auto child = restored->parameterTree.getChildWithProperty ("id", parameterIds[i]);
        EXPECT_EQ ((float) (double) child.getProperty ("value"), stored[i]) << parameterIds[i];
    }

    // Without a kick to name, the block names none.
    juce::MemoryBlock noKick;
    encodeState ({ tree, StateSnapshot {}, 1.0f, false }, noKick);
    const auto withoutKick = decodeState (noKick.getData(), (int) noKick.getSize());
    ASSERT_TRUE (withoutKick.has_value());
    EXPECT_FALSE (withoutKick->namesKick);
    EXPECT_EQ (withoutKick->uiDarkMode, std::optional<bool> (false));
}
