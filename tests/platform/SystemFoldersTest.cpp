#include "platform/SystemFolders.h"

#include "LinuxOnly.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

// The standalone's settings lie where the desktop's programs keep theirs (JUCE takes "~/.config"
// literally on Windows, below %APPDATA%), and the factory kicks in a folder of the machine's,
// not the user's.
TEST (SystemFolders, SettingsAndFactoryKicksLieWhereTheSystemKeepsThem)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "DUVO";
    options.filenameSuffix = ".settings";
    options.folderName = standaloneSettingsFolderName();
    const auto settings = options.getDefaultFile();
    const auto user = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    EXPECT_EQ (settings.getFileName(), "DUVO.settings");
    EXPECT_FALSE (settings.getFullPathName().contains ("~")) << settings.getFullPathName();
#if DUVO_LINUX_ONLY_TESTS
    EXPECT_EQ (settings.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config"));
    EXPECT_EQ (machineWideDataFolder(), juce::File ("/opt"));
#else
    EXPECT_EQ (settings.getParentDirectory(), user.getChildFile ("DUVO"));
    EXPECT_TRUE (machineWideDataFolder().isDirectory());
#endif
    EXPECT_FALSE (machineWideDataFolder().isAChildOf (user));
    EXPECT_FALSE (machineWideDataFolder().isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
}
