#pragma once

#include <juce_core/juce_core.h>

/*  Where the system keeps what DUVO reads and writes outside the user's own folder
    (juce::File::userApplicationDataDirectory: ~/.config on Linux, %APPDATA% on Windows). */

/** The folder machine-wide data goes below, for every user (the factory kicks in
    Quillfen/DUVO/Presets): /opt on Linux, C:\ProgramData on Windows. */
juce::File machineWideDataFolder();

/** The standalone's settings folder, as juce::PropertiesFile::Options::folderName: "~/.config"
    on Linux, where the desktop's programs keep theirs; empty on Windows, where JUCE's own place
    (%APPDATA%\DUVO) is the usual one and "~" means nothing. */
juce::String standaloneSettingsFolderName();
