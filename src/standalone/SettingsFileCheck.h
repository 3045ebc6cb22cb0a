#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

/*  The standalone keeps its settings in a juce::PropertiesFile, which JUCE 7.0.5 reads and
    converts without any of our checks:

    - the file itself: tried as JUCE's binary format first, then parsed as XML twice, once from
      its first 8 KiB only (for the root's name) and then whole; each VALUE element gives a
      value, its first child element written back to text or else its "val" attribute;
    - "audioSetup": that text is parsed as XML again (PropertySet::getXmlValue), and
      AudioDeviceManager reads "audioDeviceBufferSize" with getIntAttribute,
      "audioDeviceRate" with getDoubleAttribute and "audioDeviceInChans" /
      "audioDeviceOutChans" as binary digits (BigInteger::parseString);
    - "shouldMuteInput" (getBoolValue, which is getIntValue), "windowX" and "windowY"
      (getIntValue);
    - "filterState": MemoryBlock::fromBase64Encoding reads the byte count before its "." with
      getIntValue and allocates that many bytes, before our own state reader sees the data;
    - every value, each time the file is saved: PropertiesFile parses it as XML to decide
      whether to store it as an element.

    "lastStateFile" and the device and MIDI names are only ever used as text. */

/** What the standalone may do with its settings file. */
struct SettingsFileCheck
{
    /** True when JUCE may read the file and save over it: there is nothing there yet (or an
        empty file), or a file JUCE reads whole whose every value it reads safely. Otherwise
        the session keeps its settings in memory and the file is left as it is: it is never
        written over by a session that could not read it. */
    bool usable = false;

    /** The values as JUCE would load them, less those it would misread. */
    juce::StringPairArray values { false };
};

/** What the window says when a session keeps its settings in memory. */
inline constexpr const char* settingsKeptAsTheyWereMessage =
    "Could not read DUVO.settings; it was kept as it was, and this session's settings are not saved";

/** Checks the file at `file`: only a regular file, read once with a byte limit. */
SettingsFileCheck checkSettingsFile (const juce::File& file);

/** Checks the bytes of a settings file. */
SettingsFileCheck checkSettingsText (std::string_view fileBytes);

/** True when JUCE can be given `value` under the name `key`: text it would parse as XML passes
    isSafeForJuceXmlParser, and each number it converts is strict text (readStrictInteger,
    readStrictNumber) that cannot overflow what it is read into. */
bool isSafeSettingsValue (const juce::String& key, const juce::String& value);
