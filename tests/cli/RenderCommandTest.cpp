#include "CliRunner.h"
#include "WavContents.h"
#include "engine/DuvoAudioProcessor.h"
#include "engine/ParameterIds.h"
#include "library/KickFixtures.h"

#include <gtest/gtest.h>

using KickFixtures::TemporaryFolder;

namespace
{
/** duvo-cli render with `args`, stdout and stderr together. */
cli::Run runCli (const juce::StringArray& args)
{
    juce::StringArray all { "render" };
    all.addArray (args);
    return cli::runCli (all, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}

/** A decaying 50 Hz kick with different channels, 0.4 s at 44.1 kHz. */
juce::AudioBuffer<float> stereoKick()
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> kick (2, 17640);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kick.getNumSamples(); ++i)
            kick.setSample (c, i, (float) ((0.8 - 0.1 * c) * std::exp (-i / (rate * 0.08)) * std::sin (juce::MathConstants<double>::twoPi * 50.0 * i / rate)));

    return kick;
}

} // namespace

TEST (RenderCommand, WritesWhatTheInstrumentRendersForTheSameSettings)
{
    TemporaryFolder tmp;
    const auto kickFile = tmp.file ("Deep Kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kickFile, stereoKick(), 44100.0));
    const auto out = tmp.file ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("an older file, to be replaced"));

    const auto run = runCli ({ kickFile.getFullPathName(), "-o", out.getFullPathName(), "--transient", "0.6", "--punch", "0.7",
                               "--length", "0.5", "--tone", "0.4", "--output-db", "-3" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The same settings on an instrument in this process.
    DuvoAudioProcessor processor;
    ASSERT_TRUE (processor.loadSample (kickFile));
    const std::pair<const char*, float> settings[] = { { ParameterIds::transientAmount, 0.6f }, { ParameterIds::punchAmount, 0.7f },
                                                       { ParameterIds::lengthAmount, 0.5f }, { ParameterIds::toneAmount, 0.4f },
                                                       { ParameterIds::outputGainDb, -3.0f } };
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::AudioBuffer<float> expected;
    double expectedRate = 0.0;
    ASSERT_TRUE (processor.renderProcessedKick (expected, expectedRate));

    const auto written = readWav (out);
    EXPECT_EQ (written.sampleRate, 44100.0);
    EXPECT_EQ (written.bitsPerSample, 24u);
    ASSERT_EQ (written.audio.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (written.audio.getNumSamples(), expected.getNumSamples());
    EXPECT_LT (expected.getNumSamples(), 17640); // LENGTH 0.5 really shortened it

    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (written.audio.getSample (c, i), expected.getSample (c, i), 1.0f / 8388608.0f) << c << ", " << i;

    // Nothing else is left beside it.
    EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (RenderCommand, BadUsageIsRefusedWithoutWritingAnything)
{
    TemporaryFolder tmp;
    const auto kickFile = tmp.file ("kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (kickFile, stereoKick(), 44100.0));
    const auto out = tmp.file ("out.wav").getFullPathName();
    const auto kick = kickFile.getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* expectedText;
    };

    const Case cases[] = {
        { { kick, "-o", out, "--punch", "1.5" }, "--punch 1.5 is out of range" },
        { { kick, "-o", out, "--transient", "-0.1" }, "out of range" },
        { { kick, "-o", out, "--tone", "-1.01" }, "out of range" },
        { { kick, "-o", out, "--length", "2" }, "out of range" },
        { { kick, "-o", out, "--output-db", "12.5" }, "out of range" },
        { { kick, "-o", out, "--output-db", "-61" }, "out of range" },
        { { kick, "-o", out, "--tone", "bright" }, "wants a number" },
        { { kick, "-o", out, "--tone", "nan" }, "wants a number" },
        { { kick, "-o", out, "--punch" }, "needs a value" },
        { { kick, "-o", out, "--drive", "1" }, "unknown option" },
        { { kick }, "no output file" },
        { { "-o", out }, "no kick" },
        { { kick, kick, "-o", out }, "only one kick" },
    };

    for (const auto& c : cases)
    {
        const auto run = runCli (c.args);
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.expectedText)) << run.output;
        EXPECT_FALSE (juce::File (out).exists()) << c.args.joinIntoString (" ");
    }
}

TEST (RenderCommand, MissingOrUndecodableKickFailsCleanly)
{
    TemporaryFolder tmp;
    const auto broken = tmp.file ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    const auto out = tmp.file ("out.wav");

    for (const auto& kick : { tmp.folder.getChildFile ("missing.wav"), broken })
    {
        const auto run = runCli ({ kick.getFullPathName(), "-o", out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("cannot read kick")) << run.output;
        EXPECT_TRUE (run.output.contains (kick.getFullPathName())) << run.output;
        EXPECT_FALSE (out.exists());
    }

    EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // only the broken kick
}
