#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Every test, and every plug-in instance a test creates, reads and writes per-user files
    // (favourites, preferences, user kicks): keep them in a private home, never the real one.
    const auto home = juce::File::createTempFile ("duvo-test-home");
    home.createDirectory();
#if ! defined(_WIN32)
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
#else
    // Windows' %APPDATA% comes from the shell, which these variables do not move (under Wine it is
    // the prefix's own user folder): tests that share it clear what they wrote.
#endif

    int result = 0;
    {
        // JUCE needs its message manager (and, for editors, its GUI singletons) alive for the whole run.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
