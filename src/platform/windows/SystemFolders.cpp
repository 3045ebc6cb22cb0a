#include "platform/SystemFolders.h"

juce::File machineWideDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory); // C:\ProgramData
}

juce::String standaloneSettingsFolderName()
{
    return {}; // JUCE's own place: %APPDATA%\DUVO
}
