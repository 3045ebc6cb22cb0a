/*
 * Checks undo and redo of the session's state, which is the parameters together with the loaded
 * kick. pushUndoSnapshot() is called before a change and records the state to return to; undo()
 * and redo() then move steps between two histories. A snapshot taken after the change would hold
 * the new values, and undoing it would change nothing. The tests drive a real DuvoAudioProcessor
 * through session() and read the outcome from its parameters, its kick path and the events a host
 * receives.
 */
#include "session/History.h"

#include "engine/ParameterIds.h"
#include "support/KickFixtures.h"
#include "plugin/DuvoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Gives the value in the parameter's own units, such as -12 for the gain in dB, not in the host's
// range of 0 to 1.
float plain (DuvoAudioProcessor& p, const char* id)
{
    return p.parameters().getRawParameterValue (id)->load();
}

/** A user's knob move: recorded for undo first, as the editor does. */
void userSets (DuvoAudioProcessor& p, const char* id, float value)
{
    p.session().pushUndoSnapshot();
    auto* parameter = p.parameters().getParameter (id);
    // The setter expects 0 to 1, so the plain value is converted first. It also tells listeners,
    // but opens no gesture around the change.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** What a host sees of parameter changes, in order. */
struct HostRecorder : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.add ("value " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }

    // Left empty because such a notice belongs to no single parameter and would upset the exact
    // comparison of events.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::StringArray events;
};

/** begin, value, end for each of the first `count` parameters, in parameter order. */
juce::StringArray gesturesForParameters (int count)
{
    // For a count of 2: begin 0, value 0, end 0, begin 1, value 1, end 1. One gesture is closed
    // before the next opens.
    juce::StringArray expected;
    for (int i = 0; i < count; ++i)
        expected.addArray ({ "begin " + juce::String (i), "value " + juce::String (i), "end " + juce::String (i) });
    return expected;
}

// GoogleTest builds a new fixture for each test, so no history, kick or knob setting carries over
// from one to the next.
struct HistoryTest : public ::testing::Test
{
    HistoryTest()
    {
        // From here on the session's preferences lie in the temporary folder, away from those of
        // whoever runs the tests.
        processor.session().setUiPrefsLocation (folder.file ("prefs/ui.xml"));
        kickA = folder.file ("Kicks/Kick A.wav");
        kickB = folder.file ("Kicks/Kick B.wav");
        KickFixtures::writeWav (kickA, KickFixtures::sine (1, 2000, 44100.0, 60.0), 44100.0);
        KickFixtures::writeWav (kickB, KickFixtures::sine (1, 3000, 44100.0, 50.0), 44100.0);
    }

    // The order matters: members are destroyed from last to first, so the processor goes while the
    // folder it was pointed at still exists.
    KickFixtures::TemporaryFolder folder;
    juce::File kickA, kickB;
    DuvoAudioProcessor processor;
};
} // namespace

TEST_F (HistoryTest, EmptyHistoriesDoNothing)
{
    userSets (processor, ParameterIds::punchAmount, 0.5f);
    // Drops the step just recorded but not the knob's value, which gives a wrongly successful undo
    // something to change.
    processor.session().undoHistory().clear();

    EXPECT_FALSE (processor.session().canUndo());
    EXPECT_FALSE (processor.session().canRedo());
    EXPECT_FALSE (processor.session().undo());
    EXPECT_FALSE (processor.session().redo());
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::punchAmount), 0.5f);
}

TEST_F (HistoryTest, UndoAndRedoStepThroughChanges)
{
    int applied = 0;
    // Runs once for each undo or redo that succeeds: two of each below make 4.
    processor.session().onHistoryApplied = [&] { ++applied; };

    userSets (processor, ParameterIds::toneAmount, -0.5f);
    userSets (processor, ParameterIds::outputGainDb, -12.0f);

    ASSERT_TRUE (processor.session().undo());
    // One undo takes back the latest change alone: the gain returns to 0 while the tone keeps its
    // -0.5.
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::outputGainDb), 0.0f);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), -0.5f);
    ASSERT_TRUE (processor.session().undo());
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), 0.0f);
    EXPECT_FALSE (processor.session().canUndo());

    ASSERT_TRUE (processor.session().redo());
    ASSERT_TRUE (processor.session().redo());
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), -0.5f);
    // Compared loosely, because the gain has been converted to 0 to 1 and back, which can cost the
    // last digits.
    EXPECT_NEAR (plain (processor, ParameterIds::outputGainDb), -12.0f, 1.0e-4);
    EXPECT_FALSE (processor.session().canRedo());
    EXPECT_EQ (applied, 4);
}

TEST_F (HistoryTest, KeepsTheNewest64Steps)
{
    // Snapshot i holds the value from before change i, so snapshot 7 holds 0.06. Of the 70 taken,
    // the oldest 6 are dropped and 7 to 70 remain.
    for (int i = 1; i <= 70; ++i)
        userSets (processor, ParameterIds::lengthAmount, (float) i / 100.0f);

    EXPECT_EQ (processor.session().undoHistory().size(), 64u);

    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (processor.session().undo()) << i;

    EXPECT_FALSE (processor.session().undo());
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::lengthAmount), 0.06f); // the value before change 7
    // Undoing moves steps across without losing one, so both histories together still hold 64.
    EXPECT_EQ (processor.session().undoHistory().size() + processor.session().redoHistory().size(), 64u);

    // The condition does the work: redo() steps forward until it returns false.
    while (processor.session().redo())
    {}
    EXPECT_EQ (processor.session().undoHistory().size(), 64u);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::lengthAmount), 0.7f);
}

TEST_F (HistoryTest, ANewChangeClearsRedo)
{
    userSets (processor, ParameterIds::transientAmount, 0.25f);
    userSets (processor, ParameterIds::transientAmount, 0.5f);
    ASSERT_TRUE (processor.session().undo());
    EXPECT_TRUE (processor.session().canRedo());

    // A different knob from the one undone, as redo is dropped for the session as a whole and not
    // per parameter.
    userSets (processor, ParameterIds::punchAmount, 0.75f);
    EXPECT_FALSE (processor.session().canRedo());
    EXPECT_FALSE (processor.session().redo());
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::transientAmount), 0.25f);
}

TEST_F (HistoryTest, UndoBringsBackTheKickUnlessItsFileIsGone)
{
    ASSERT_TRUE (processor.session().loadSample (kickA));
    // Neither loadSample() nor setParameterPlain() records a step. The single snapshot below
    // therefore covers both the kick and the knob, and one undo brings both back.
    processor.session().setParameterPlain (ParameterIds::toneAmount, -0.25f);
    processor.session().pushUndoSnapshot(); // the user picks kick B and turns TONE
    ASSERT_TRUE (processor.session().loadSample (kickB));
    processor.session().setParameterPlain (ParameterIds::toneAmount, 0.25f);

    ASSERT_TRUE (processor.session().undo());
    EXPECT_EQ (processor.session().kickPath(), kickA.getFullPathName());
    EXPECT_EQ (processor.session().loadedSample().fileName, "Kick A.wav");
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), -0.25f);

    ASSERT_TRUE (processor.session().redo());
    EXPECT_EQ (processor.session().kickPath(), kickB.getFullPathName());
    EXPECT_EQ (processor.session().loadedSample().fileName, "Kick B.wav");
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), 0.25f);

    ASSERT_TRUE (kickA.deleteFile());
    // Still succeeds with the file gone: the tone goes back to -0.25, while kick B stays loaded
    // and keeps its path, so the path never names a kick that is not the one playing.
    ASSERT_TRUE (processor.session().undo());
    EXPECT_EQ (processor.session().kickPath(), kickB.getFullPathName());
    EXPECT_EQ (processor.session().loadedSample().fileName, "Kick B.wav");
    EXPECT_FLOAT_EQ (plain (processor, ParameterIds::toneAmount), -0.25f);
}

TEST_F (HistoryTest, RandomizeStaysInItsRangesAndIsOneStep)
{
    const struct
    {
        const char* id;
        // The start lies outside low to high where there is room, as 0.9 is above 0.7, so putting
        // it back cannot be mistaken for a random draw. The length's range is the full 0 to 1, so
        // it starts at the end.
        float low, high, start;
    } ranges[] = {
        { ParameterIds::transientAmount, 0.0f, 0.7f, 0.9f },
        { ParameterIds::punchAmount, 0.0f, 0.75f, 0.95f },
        { ParameterIds::lengthAmount, 0.0f, 1.0f, 1.0f },
        { ParameterIds::toneAmount, -0.55f, 0.55f, -0.9f },
    };

    ASSERT_TRUE (processor.session().loadSample (kickA));

    for (const auto& r : ranges)
        processor.session().setParameterPlain (r.id, r.start);
    processor.session().setParameterPlain (ParameterIds::outputGainDb, -6.0f);

    processor.session().randomizeKnobs();
    // Four knobs were drawn but one step was recorded, so a single undo restores them all.
    ASSERT_EQ (processor.session().undoHistory().size(), 1u);
    ASSERT_TRUE (processor.session().undo());

    for (const auto& r : ranges)
        EXPECT_FLOAT_EQ (plain (processor, r.id), r.start) << r.id;

    juce::Range<float> seen[4];

    for (int round = 0; round < 200; ++round)
    {
        processor.session().randomizeKnobs();

        for (size_t i = 0; i < 4; ++i)
        {
            const auto value = plain (processor, ranges[i].id);
            ASSERT_GE (value, ranges[i].low) << ranges[i].id;
            ASSERT_LE (value, ranges[i].high) << ranges[i].id;
            // The first round sets the range to the value drawn. A default Range spans 0 to 0, and
            // a union with it would count a 0 that was never drawn.
            seen[i] = round == 0 ? juce::Range<float> (value, value) : seen[i].getUnionWith (value);
        }

        // The gain and the kick are not randomized and must hold through all 200 rounds.
        ASSERT_NEAR (plain (processor, ParameterIds::outputGainDb), -6.0f, 1.0e-4);
        ASSERT_EQ (processor.session().kickPath(), kickA.getFullPathName());
    }

    // The tone, for example, has to spread over more than 0.8 * 1.1 = 0.88. Among 200 even draws a
    // narrower spread is next to impossible.
    for (size_t i = 0; i < 4; ++i) // spread over most of each range, not stuck on one value
        EXPECT_GT (seen[i].getLength(), 0.8f * (ranges[i].high - ranges[i].low)) << ranges[i].id;
}

TEST_F (HistoryTest, HostsSeeACompleteGesturePerParameter)
{
    HostRecorder host;
    processor.addListener (&host);

    userSets (processor, ParameterIds::toneAmount, 0.5f);
    // The knob move above has sent a value event of its own, which is not part of what is
    // compared.
    host.events.clear();

    processor.session().undo();
    // Five gestures although the tone alone differs: undo writes parameters back whether or not
    // their value changes.
    EXPECT_EQ (host.events, gesturesForParameters (5)) << host.events.joinIntoString (", ");

    host.events.clear();
    processor.session().redo();
    EXPECT_EQ (host.events, gesturesForParameters (5)) << host.events.joinIntoString (", ");

    host.events.clear();
    processor.session().randomizeKnobs();
    // Four and not five: randomizing sends just the knobs it draws, where undo and redo restore
    // the whole state.
    EXPECT_EQ (host.events, gesturesForParameters (4)) << host.events.joinIntoString (", ");

    // The recorder is a local and the processor a fixture member that outlives it, so it has to be
    // taken off before the test returns.
    processor.removeListener (&host);
}
