#include "engine/KickHandOver.h"
#include "support/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

TEST (KickHandOver, KeepsTheHeldKickAliveUntilTheAudioThreadMovesOn)
{
    KickHandOver handOver;
    handOver.publish (testkicks::constant (0.1f, 10));
    const auto* held = handOver.acquireForAudio();
    EXPECT_EQ (held, &handOver.current());

    handOver.publish (testkicks::constant (0.2f, 20));
    EXPECT_EQ (handOver.current().buffer.getNumSamples(), 20);
    EXPECT_EQ (handOver.numRetired(), 1u);           // still held: not freed
    EXPECT_EQ (held->buffer.getSample (0, 0), 0.1f); // and still readable

    EXPECT_EQ (handOver.acquireForAudio(), &handOver.current());
    handOver.collectGarbage();
    EXPECT_EQ (handOver.numRetired(), 0u);

    // Kicks never seen by the audio thread are freed at once.
    handOver.publish (testkicks::constant (0.3f, 30));
    handOver.publish (testkicks::constant (0.4f, 40));
    EXPECT_EQ (handOver.numRetired(), 1u); // only the one the audio thread holds
}

TEST (ConcurrencyKickHandOver, ReplacingTheKickWhileTheAudioThreadPlays)
{
    // One thread plays continuously, retriggering often; this one replaces the kick a thousand
    // times. Under the sanitizers this proves no read of a freed or half-built buffer.
    auto p = processortest::makeProcessor (testkicks::sineKick (0.8f, 2000), 48000.0, 64);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (256);

        while (running.load())
        {
            midi.clear();
            if (blocks.load() % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 17);

            p->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        finite = false;

            ++blocks;
        }
    });

    for (int i = 0; i < 1000; ++i)
    {
        const auto length = 500 + (i * 37) % 3000;
        const auto channels = 1 + i % 2;
        p->engine().replaceLoadedSample (testkicks::sineKick (0.5f + 0.0004f * (float) i, length, 44100.0 + i, channels));
    }

    while (blocks.load() < 200)
        std::this_thread::yield();

    running = false;
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_EQ (p->session().loadedSample().buffer.getNumChannels(), 2); // the last kick (i = 999) is stereo
    EXPECT_EQ (p->session().loadedSample().buffer.getNumSamples(), 500 + (999 * 37) % 3000);
}
