#include "session/KeyCache.h"
#include "kickgen/KickSynth.h"
#include "support/KickFixtures.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr int patienceMs = 20000; // generous: the machine may be busy with other builds

const auto& kickA = kickgen::factoryKicks[0]; // settles on A1 (33)
const auto& kickB = kickgen::factoryKicks[1]; // settles on C2 (36), shorter and stereo

void writeKick (const juce::File& file, const kickgen::KickRecipe& recipe)
{
    ASSERT_TRUE (KickFixtures::writeWav (file, kickgen::renderKick (recipe), recipe.sampleRate, 16)) << file.getFullPathName();
}

struct KeyCacheTest : ::testing::Test
{
    void SetUp() override
    {
        cache->onChange = [this] { ++notifications; };
    }

    // Until the worker starts, lookups only queue, so tests can look at the queue without racing it.
    void start() { cache->startThread (juce::Thread::Priority::low); }

    // Delivers notifications until `file` has a result; false on time-out.
    bool measured (const juce::File& file, PitchInfo& pitch)
    {
        return testpump::until ([&] { return cache->lookup (file.getFullPathName(), pitch); }, patienceMs);
    }

    KickFixtures::TemporaryFolder temp;
    std::unique_ptr<KeyCache> cache = std::make_unique<KeyCache>();
    int notifications = 0;
};
} // namespace

TEST_F (KeyCacheTest, QueuesOnceWhateverTheLetterCaseThenReturnsTheMeasuredPitch)
{
    const auto upper = temp.file ("Kick.wav");
    const auto lower = temp.file ("kick.wav");
    writeKick (upper, kickA);
    // A different file where the disk tells letter case apart (Linux's), the same file where it
    // does not (Windows'): either way the cache asks the disk, not the name.
    const auto sameFile = lower.existsAsFile();
    const auto& lowerKick = sameFile ? kickA : kickB;

    if (! sameFile)
        writeKick (lower, kickB);

    PitchInfo pitch;
    pitch.hz = -1.0; // untouched until there is a result

    EXPECT_FALSE (cache->lookup (upper.getFullPathName(), pitch));
    EXPECT_FALSE (cache->lookup (upper.getFullPathName(), pitch));
    EXPECT_FALSE (cache->lookup (lower.getFullPathName(), pitch)); // same path but for case: not queued
    EXPECT_EQ (cache->getNumQueued(), 1);
    EXPECT_EQ (pitch.hz, -1.0);

    start();
    ASSERT_TRUE (testpump::until ([&] { return notifications > 0 && cache->getNumQueued() == 0; }, patienceMs));

    ASSERT_TRUE (cache->lookup (upper.getFullPathName(), pitch));
    EXPECT_TRUE (pitch.valid);
    EXPECT_EQ (pitch.note, kickA.midiNote);

    // The lower-case file was never queued, so it has no result; it is queued now.
    PitchInfo other;
    EXPECT_FALSE (cache->lookup (lower.getFullPathName(), other));
    ASSERT_TRUE (measured (lower, other));
    EXPECT_EQ (other.note, lowerKick.midiNote);
}

TEST_F (KeyCacheTest, ChangedFileIsMeasuredAgain)
{
    struct Case
    {
        const char* name;
        bool rewrite; // new content and size; otherwise only the modification time moves
        int expectedNote;
    };

    const Case cases[] = { { "rewritten with another kick", true, kickB.midiNote },
                           { "only touched", false, kickA.midiNote } };
    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file (juce::String (c.name) + ".wav");
        writeKick (file, kickA);

        PitchInfo pitch;
        EXPECT_FALSE (cache->lookup (file.getFullPathName(), pitch));
        ASSERT_TRUE (measured (file, pitch));
        EXPECT_EQ (pitch.note, kickA.midiNote);

        const auto before = file.getLastModificationTime();

        if (c.rewrite)
            writeKick (file, kickB);

        file.setLastModificationTime (before + juce::RelativeTime::seconds (10.0));

        PitchInfo again;
        EXPECT_FALSE (cache->lookup (file.getFullPathName(), again));
        ASSERT_TRUE (measured (file, again));
        EXPECT_TRUE (again.valid);
        EXPECT_EQ (again.note, c.expectedNote);
    }
}

TEST_F (KeyCacheTest, PathsThatNameNoFileAreNeverQueued)
{
    const auto deleted = temp.file ("Gone.wav");
    writeKick (deleted, kickA);
    deleted.deleteFile();

    const juce::String paths[] = { {}, temp.folder.getFullPathName(), deleted.getFullPathName(), "Kick.wav" };
    start();

    for (const auto& path : paths)
    {
        PitchInfo pitch;
        EXPECT_FALSE (cache->lookup (path, pitch)) << path;
    }

    EXPECT_EQ (cache->getNumQueued(), 0);
    testpump::forMs (300);
    EXPECT_EQ (notifications, 0);
}

TEST_F (KeyCacheTest, UndecodableFileIsStoredWithoutPitchAndNotMeasuredAgain)
{
    const auto file = temp.file ("Not Audio.wav");
    ASSERT_TRUE (file.replaceWithText ("just text"));

    start();
    PitchInfo pitch;
    pitch.valid = true;
    ASSERT_TRUE (measured (file, pitch));
    EXPECT_FALSE (pitch.valid);
    EXPECT_EQ (cache->getNumQueued(), 0);
}

TEST_F (KeyCacheTest, MeasuresOnlyTheFirstSecondAndAHalf)
{
    // A quiet 55 Hz tone, then from 1.6 s a loud 82.4 Hz one: measured whole, the loud part wins.
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> audio (1, (int) (rate * 2.5));

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        const auto late = t >= 1.6;
        const auto hz = late ? kickgen::noteHz (40) : kickgen::noteHz (33);
        audio.setSample (0, i, (float) ((late ? 0.9 : 0.3) * std::sin (juce::MathConstants<double>::twoPi * hz * t)));
    }

    ASSERT_EQ (detectPitch (audio, rate).note, 40);

    const auto file = temp.file ("Long.wav");
    ASSERT_TRUE (KickFixtures::writeWav (file, audio, rate));
    start();

    PitchInfo pitch;
    ASSERT_TRUE (measured (file, pitch));
    EXPECT_TRUE (pitch.valid);
    EXPECT_EQ (pitch.note, 33);
}

TEST_F (KeyCacheTest, ThrottlesNotificationsOverAHundredFiles)
{
    constexpr int numFiles = 100;
    const auto kick = kickgen::renderKick (kickA);
    juce::StringArray paths;

    for (int i = 0; i < numFiles; ++i)
    {
        const auto file = temp.file ("Kick " + juce::String (i) + ".wav");
        ASSERT_TRUE (KickFixtures::writeWav (file, kick, kickA.sampleRate, 16));
        paths.add (file.getFullPathName());
    }

    const auto countReady = [&] {
        int ready = 0;
        PitchInfo pitch;

        for (const auto& path : paths)
            ready += cache->lookup (path, pitch) ? 1 : 0;

        return ready;
    };

    struct Notification
    {
        double ms;
        int ready;
    };

    std::vector<Notification> seen;
    cache->onChange = [&] { seen.push_back ({ juce::Time::getMillisecondCounterHiRes(), countReady() }); };

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (countReady(), 0);
    EXPECT_EQ (cache->getNumQueued(), numFiles);
    start();

    ASSERT_TRUE (testpump::until ([&] { return ! seen.empty() && seen.back().ready == numFiles; }, 60000));

    const auto numSeen = seen.size();
    testpump::forMs (300);
    EXPECT_EQ (seen.size(), numSeen) << "nothing more once everything is measured";

    EXPECT_GE (seen.front().ready, 1);
    EXPECT_EQ (seen.back().ready, numFiles);

    // Posts are at least 150 ms apart except the final one, and one waits at a time, so a gap
    // between deliveries can only shrink by a delivery's delay. Generous margin for a busy machine.
    for (size_t i = 1; i + 1 < seen.size(); ++i)
        EXPECT_GT (seen[i].ms - seen[i - 1].ms, 75.0) << "notification " << i;

    const auto elapsed = seen.back().ms - startMs;
    EXPECT_LE ((double) seen.size(), elapsed / 150.0 + 2.0) << seen.size() << " notifications in " << elapsed << " ms";
}

TEST_F (KeyCacheTest, DestroyingWithFilesQueuedStopsPromptly)
{
    const auto kick = kickgen::renderKick (kickB);
    PitchInfo pitch;
    start();

    for (int i = 0; i < 100; ++i)
    {
        const auto file = temp.file ("Kick " + juce::String (i) + ".wav");
        ASSERT_TRUE (KickFixtures::writeWav (file, kick, kickB.sampleRate, 16));
        cache->lookup (file.getFullPathName(), pitch);
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    cache.reset();
    // The worker finishes its current file and leaves; two seconds is when it would be killed.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
}

TEST (KeyCacheLifetime, NotificationInFlightNeverReachesADestroyedCache)
{
    const KickFixtures::TemporaryFolder temp;
    const auto file = temp.file ("Kick.wav");
    writeKick (file, kickA);

    // Built in storage we keep, so that a successor takes the exact address: a message meant for
    // the first cache must not arrive at the second.
    alignas (KeyCache) unsigned char storage[sizeof (KeyCache)];
    auto* first = new (storage) KeyCache();
    first->startThread (juce::Thread::Priority::low);
    int calls = 0;
    first->onChange = [&calls] { ++calls; };

    PitchInfo pitch;
    first->lookup (file.getFullPathName(), pitch);

    // Let the worker measure and post, delivering nothing.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) patienceMs;
    while (first->getNumQueued() > 0 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);

    EXPECT_EQ (first->getNumQueued(), 0);
    juce::Thread::sleep (200);
    first->~KeyCache();

    auto* second = new (storage) KeyCache();
    second->startThread (juce::Thread::Priority::low);
    second->onChange = [&calls] { ++calls; };
    testpump::forMs (300);
    second->~KeyCache();

    EXPECT_EQ (calls, 0);
}
