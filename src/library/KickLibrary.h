#pragma once

#include <juce_core/juce_core.h>

/** One kick of the list: the factory kicks first, then the user's own. */
struct KickEntry
{
    juce::File path;
    juce::String displayName;
    juce::String fileName; // name with extension; also the kick's favourite id
    bool isUser = false;
};

/** The read-only folder of factory kicks: "DUVO Presets" beside the plug-in bundle or the
    executable, else inside an LV2 bundle (DUVO.lv2/DUVO Presets), else the machine-wide
    Quillfen/DUVO/Presets. May not exist. */
juce::File factoryKicksFolder();

/** The same search, starting from a given module file (the plug-in library or executable). */
juce::File factoryKicksFolder (const juce::File& moduleFile);

/** The same search with the machine-wide application-data folder given too. */
juce::File factoryKicksFolder (const juce::File& moduleFile, const juce::File& machineWideDataFolder);

/** Quillfen/DUVO/User Kicks under the per-user application-data folder. Never created here. */
juce::File userKicksFolder();

/** The kick file extensions, lower case with the dot: .wav .aif .aiff .flac .mp3 .ogg */
juce::StringArray kickFileExtensions();

/** The kick files directly inside a folder, sorted by name in natural order without regard to
    case: regular files only (links followed), so no FIFO or device is ever listed. Empty when
    the folder does not exist. */
juce::Array<juce::File> scanKickFolder (const juce::File& folder);

/** True when the file lies anywhere inside the user kick folder. */
bool isUserKick (const juce::File& file);

/** The name shown for a kick: a user kick's file name upper-cased without its extension, a
    factory kick's name cleaned by cleanFactoryKickName. */
juce::String kickDisplayName (const juce::File& file);

/** Turns a factory file name such as "QFX_Kick_Deep_03.wav" into "KICK DEEP 03". */
juce::String cleanFactoryKickName (const juce::String& fileName);

/** A list entry for a kick file. */
KickEntry makeKickEntry (const juce::File& file);
