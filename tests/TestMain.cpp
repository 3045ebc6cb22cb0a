#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// JUCE needs its message manager (and, for editors, its GUI singletons) alive for the whole run.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
