/*
 * Names the folders for machine-wide data and for the standalone's settings.
 */
#include "platform/SystemFolders.h"

juce::File machineWideDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory); // /opt
}

juce::String standaloneSettingsFolderName()
{
    return "~/.config";
}
