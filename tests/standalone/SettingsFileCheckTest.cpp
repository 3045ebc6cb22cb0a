#include "standalone/SettingsFileCheck.h"

#include "support/KickFixtures.h"
#include "support/StrictUtf8Cases.h"
#include "LinuxOnly.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace
{
/** A settings file as JUCE writes it, around the given VALUE elements. */
std::string settingsWith (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

std::string value (const std::string& name, const std::string& escapedText)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + escapedText + "\"/>\n";
}

std::string deviceSetup (const std::string& attributes)
{
    return "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" " + attributes + "/>\n  </VALUE>\n";
}

const auto windowAt = value ("windowX", "120") + value ("windowY", "-40");

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "DUVO";
    options.filenameSuffix = ".settings";
    options.millisecondsBeforeSaving = -1; // saved only when the test says so
    return options;
}

/** What JUCE's own PropertiesFile loads from `file`. */
juce::StringPairArray loadedByJuce (const juce::File& file)
{
    return juce::PropertiesFile (file, settingsOptions()).getAllProperties();
}

juce::String keysOf (const juce::StringPairArray& values)
{
    return values.getAllKeys().joinIntoString (",");
}
} // namespace

// A file written by JUCE's PropertiesFile the way the standalone fills it: the device setup
// JUCE stores as an element, a window position, the plug-in state in JUCE's base64 and a state
// file's path full of characters XML escapes. It is used as it is, with exactly the values JUCE
// itself loads from it.
TEST (SettingsFileCheck, TakesTheFileJuceWrites)
{
    KickFixtures::TemporaryFolder folder;
    const auto file = folder.file ("DUVO.settings");

    // The attributes AudioDeviceManager writes, with its own number formatting.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", "Built-in Audio Analog Stereo");
    setup.setAttribute ("audioInputDeviceName", "");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.setAttribute ("audioDeviceBufferSize", 256);
    setup.setAttribute ("audioDeviceOutChans", juce::BigInteger (3).toString (2));
    auto* midi = setup.createNewChildElement ("MIDIINPUT");
    midi->setAttribute ("name", "Keystation 49 MIDI 1");
    midi->setAttribute ("identifier", "hw:2,0,0");

    juce::MemoryBlock state;

    for (int i = 0; i < 300; ++i)
        state.append (&i, 1);

    {
        juce::PropertiesFile written (file, settingsOptions());
        written.setValue ("audioSetup", &setup);
        written.setValue ("shouldMuteInput", false);
        written.setValue ("windowX", 120);
        written.setValue ("windowY", -40);
        written.setValue ("filterState", state.toBase64Encoding());
        written.setValue ("lastStateFile", "/home/someone/Kicks & \"Co\"/<b>.duvo");
        ASSERT_TRUE (written.save());
    }

    const auto check = checkSettingsFile (file);

    EXPECT_TRUE (check.usable);
    EXPECT_EQ (check.values.size(), 6);
    EXPECT_TRUE (check.values == loadedByJuce (file)) << keysOf (check.values);
    EXPECT_TRUE (check.values["audioSetup"].startsWith ("<DEVICESETUP")) << check.values["audioSetup"];
}

TEST (SettingsFileCheck, NoFileYetIsUsableButAFolderOrADanglingLinkIsNot)
{
    KickFixtures::TemporaryFolder folder;

    const auto missing = checkSettingsFile (folder.file ("DUVO.settings"));
    EXPECT_TRUE (missing.usable); // JUCE creates it when it first saves
    EXPECT_EQ (missing.values.size(), 0);

    const auto asFolder = folder.file ("folder.settings");
    ASSERT_TRUE (asFolder.createDirectory());
    EXPECT_FALSE (checkSettingsFile (asFolder).usable);

#if DUVO_LINUX_ONLY_TESTS
    const auto link = folder.file ("link.settings");
    ASSERT_TRUE (folder.file ("gone").createSymbolicLink (link, true));
    EXPECT_FALSE (checkSettingsFile (link).usable);
#endif
}

namespace
{
struct SettingsCase
{
    const char* what;
    std::string text;
    bool usable;
    const char* keptKeys; // the values this session may still use, in the file's order
};

const std::string longName (9000, 'x');

const SettingsCase settingsCases[] = {
    // Taken as they are.
    { "an empty file, which holds nothing to lose", "", true, "" },
    { "a file without values", settingsWith (""), true, "" },
    { "a byte-order mark", "\xef\xbb\xbf" + settingsWith (windowAt), true, "windowX,windowY" },
    { "a window position as far out as an int's nine digits go",
      settingsWith (value ("windowX", "-999999999") + value ("windowY", "999999999")), true, "windowX,windowY" },
    { "the device setup written as text, escaped",
      settingsWith (value ("audioSetup", "&lt;DEVICESETUP audioDeviceRate=&quot;44100.0&quot; audioDeviceInChans=&quot;&quot;/&gt;")),
      true, "audioSetup" },
    { "an empty plug-in state", settingsWith (value ("filterState", "0.")), true, "filterState" },
    { "a device setup JUCE would not take for one", settingsWith (value ("audioSetup", "nothing here")), true, "audioSetup" },
    // JUCE makes a line end in text "\n" and keeps one in an attribute as it is.
    { "line ends in a stored text and in a value",
      settingsWith ("  <VALUE name=\"note\"><NOTE>a\r\nb\rc&#13;</NOTE></VALUE>\n  <VALUE name=\"other\" val=\"a\r\nb\"/>\n"),
      true, "note,other" },
    { "a stored element whose text runs on past a comment",
      settingsWith ("  <VALUE name=\"note\"><NOTE>a<!--c--> </NOTE></VALUE>\n" + windowAt), true, "note,windowX,windowY" },

    // Nothing JUCE could read: it would load no value and then save over the file.
    { "&#x0 in the file", settingsWith (value ("windowX", "&#x0") + value ("windowY", "10")), false, "" },
    { "&#0; in the file", settingsWith (value ("lastStateFile", "/home/x&#0;")), false, "" },
    { "a byte that is not UTF-8", settingsWith (value ("lastStateFile", "/home/\xff")), false, "" },
    { "another root", "<?xml version=\"1.0\"?>\n<SETTINGS>" + windowAt + "</SETTINGS>", false, "" },
    { "a file cut short", settingsWith (windowAt).substr (0, 70), false, "" },
    { "JUCE's binary format", "PROP\x02\0\0\0windowX\0"
                              "120\0"s,
      false, "" },
    { "JUCE's gzipped binary format, however it goes on", "CPRP" + settingsWith (windowAt), false, "" },
    // JUCE skips one mark; the second, found by the fuzzer, leaves it without a root.
    { "two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf" + settingsWith (windowAt), false, "" },
    { "a line end written as a reference before the root",
      "<?xml version=\"1.0\"?>\n&#13;<PROPERTIES>" + windowAt + "</PROPERTIES>", false, "" },
    { "UTF-16", "\xff\xfe<\0P\0R\0O\0P\0/\0>\0"s, false, "" },
    // JUCE reads the first of two, where a juce::XmlElement holds one.
    { "an attribute named twice", settingsWith ("  <VALUE name=\"windowX\" val=\"99999999999\" val=\"10\"/>\n"), false, "" },

    // Values JUCE would misread are dropped; the rest stay for this session, and the file is
    // left alone.
    { "&#x0 inside the device setup",
      settingsWith (value ("audioSetup", "&lt;DEVICESETUP deviceType=&quot;&amp;#x0&quot;/&gt;") + windowAt), false,
      "windowX,windowY" },
    { "a sample rate with a long exponent", settingsWith (deviceSetup ("audioDeviceRate=\"1e99999999999\"") + windowAt),
      false, "windowX,windowY" },
    { "a sample rate beyond a double", settingsWith (deviceSetup ("audioDeviceRate=\"1e999\"") + windowAt), false,
      "windowX,windowY" },
    { "a buffer size beyond an int", settingsWith (deviceSetup ("audioDeviceBufferSize=\"99999999999\"") + windowAt),
      false, "windowX,windowY" },
    { "a channel mask of more digits than any interface has channels",
      settingsWith (deviceSetup ("audioDeviceOutChans=\"" + std::string (5000, '1') + "\"") + windowAt), false,
      "windowX,windowY" },
    { "a channel mask that is not binary", settingsWith (deviceSetup ("audioDeviceInChans=\"-11\"") + windowAt), false,
      "windowX,windowY" },
    { "a windowX of 99999999999", settingsWith (value ("windowX", "99999999999") + value ("windowY", "10")), false,
      "windowY" },
    { "a windowY that is not an integer", settingsWith (value ("windowX", "10") + value ("windowY", "1e3")), false,
      "windowX" },
    // PropertySet::getBoolValue reads an int, so a flag is held to an int's digits: a strict
    // number such as this one would do for a flag but not for getIntValue.
    { "shouldMuteInput of 99999999999", settingsWith (value ("shouldMuteInput", "99999999999") + windowAt), false,
      "windowX,windowY" },
    { "a plug-in state whose byte count overflows an int", settingsWith (value ("filterState", "99999999999.AAAA") + windowAt),
      false, "windowX,windowY" },
    { "a plug-in state of -1 bytes", settingsWith (value ("filterState", "-1.AAAA") + windowAt), false,
      "windowX,windowY" },
    { "a plug-in state claiming more bytes than its text holds",
      settingsWith (value ("filterState", "999999999.AAAA") + windowAt), false, "windowX,windowY" },
    // The text the fuzzer found, as a value: JUCE's save reads past its end.
    { "a value JUCE would parse as XML when it saves",
      settingsWith (value ("note", "&lt;VORIT--&gt;xx&#13;&amp;#x0") + windowAt), false, "windowX,windowY" },
    // JUCE writes the element back on one line to load it, and after a text node it wraps a
    // long attribute line with a null line ending: loading the file crashes the application.
    { "text before an element with a long attribute line in a stored element",
      settingsWith ("  <VALUE name=\"audioSetup\"><DEVICESETUP>text<MIDIINPUT name=\"" + std::string (70, 'x')
                    + "\" identifier=\"hw:2,0,0\"/></DEVICESETUP></VALUE>\n" + windowAt),
      false, "windowX,windowY" },
    { "the same, a level further down",
      settingsWith ("  <VALUE name=\"audioSetup\"><DEVICESETUP><GROUP>text<MIDIINPUT name=\"" + std::string (70, 'x')
                    + "\" identifier=\"hw:2,0,0\"/></GROUP></DEVICESETUP></VALUE>\n" + windowAt),
      false, "windowX,windowY" },
    // JUCE drops a text of white space by its own measure, a vertical tab included, so the
    // element after it is the stored one.
    { "the same, after a vertical tab",
      settingsWith ("  <VALUE name=\"audioSetup\">\v <DEVICESETUP>text<MIDIINPUT name=\"" + std::string (70, 'x')
                    + "\" identifier=\"hw:2,0,0\"/></DEVICESETUP></VALUE>\n" + windowAt),
      false, "windowX,windowY" },
    { "a later value of the same name, which is the one JUCE keeps",
      settingsWith (windowAt + value ("windowX", "99999999999")), false, "windowY" },
    { "a root tag running past the part JUCE reads first",
      "<?xml version=\"1.0\"?>\n<PROPERTIES pad=\"" + longName + "\">" + windowAt + "</PROPERTIES>", false,
      "windowX,windowY" },
    { "a comment before the root running past the part JUCE reads first",
      "<!-- " + longName + " -->\n<PROPERTIES>" + windowAt + "</PROPERTIES>", false, "windowX,windowY" },
};
} // namespace

TEST (SettingsFileCheck, DropsWhatJuceWouldMisread)
{
    KickFixtures::TemporaryFolder folder;

    for (const auto& c : settingsCases)
    {
        SCOPED_TRACE (c.what);

        const auto check = checkSettingsText (c.text);
        EXPECT_EQ (check.usable, c.usable);
        EXPECT_EQ (keysOf (check.values), juce::String (c.keptKeys));

        // What the check lets JUCE read, JUCE reads to the same values.
        if (c.usable)
        {
            const auto file = folder.file ("DUVO.settings");
            ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));
            EXPECT_TRUE (checkSettingsFile (file).values == loadedByJuce (file));
        }
    }
}

// A settings file that is not strict UTF-8 anywhere is one JUCE would misread: kept as it is.
TEST (SettingsFileCheck, TakesOnlyStrictUtf8)
{
    for (const auto& c : utf8cases::cases())
    {
        const auto check = checkSettingsText (settingsWith (windowAt + value ("lastStateFile", c.bytes)));
        EXPECT_EQ (check.usable, c.strict) << c.what;
        EXPECT_EQ (check.values["lastStateFile"], c.strict ? utf8cases::readable (c) : juce::String()) << c.what;
    }
}
