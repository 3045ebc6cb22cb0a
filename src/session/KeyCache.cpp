#include "session/KeyCache.h"

#include "library/SampleLoader.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <limits>

namespace
{
constexpr double maxSecondsMeasured = 1.5;           // a kick's body is well inside this
constexpr juce::uint32 notificationIntervalMs = 149; // at most about one repaint per 150 ms
constexpr int stopTimeoutMs = 2000;                  // then the framework kills the worker

struct FileStamp
{
    juce::int64 size = 0;
    juce::int64 modified = 0;
};

// juce::File wants absolute paths; anything else names no kick.
juce::File fileForPath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// Both read as 0 when the file system cannot report them.
FileStamp stampOf (const juce::File& file)
{
    return { file.getSize(), file.getLastModificationTime().toMilliseconds() };
}
} // namespace

struct KeyCache::Link
{
    juce::CriticalSection lock;
    KeyCache* owner = nullptr;
};

KeyCache::KeyCache()
    : juce::Thread ("DUVO key detect"),
      link (std::make_shared<Link>())
{
    // The same readers as the processor's, but our own: the worker shares no decoder.
    registerKickFormats (formatManager);
    link->owner = this;
}

KeyCache::~KeyCache()
{
    {
        const juce::ScopedLock sl (link->lock);
        link->owner = nullptr;
    }

    stopThread (stopTimeoutMs);
}

bool KeyCache::lookup (const juce::String& path, PitchInfo& pitch)
{
    const auto file = fileForPath (path);

    if (! file.existsAsFile())
        return false;

    const auto stamp = stampOf (file);

    {
        const juce::ScopedLock sl (lock);

        if (const auto found = results.find (path);
            found != results.end() && found->second.size == stamp.size && found->second.modified == stamp.modified)
        {
            pitch = found->second.pitch;
            return true;
        }

        const auto alreadyQueued = std::any_of (queue.begin(), queue.end(),
                                                [&path] (const juce::String& queued) { return queued.equalsIgnoreCase (path); });

        if (! alreadyQueued)
            queue.push_back (path);
    }

    notify();
    return false;
}

int KeyCache::getNumQueued() const
{
    const juce::ScopedLock sl (lock);
    return (int) queue.size();
}

void KeyCache::run()
{
    while (! threadShouldExit())
    {
        juce::String path;

        {
            const juce::ScopedLock sl (lock);

            // The path stays at the front while it is measured, so a lookup meanwhile does not queue it again.
            if (! queue.empty())
                path = queue.front();
        }

        if (path.isEmpty())
        {
            wait (-1);
            continue;
        }

        const auto stamp = stampOf (fileForPath (path));
        const auto pitch = analyseFile (path);

        if (threadShouldExit())
            return;

        bool queueIsEmpty = false;

        {
            const juce::ScopedLock sl (lock);
            results[path] = { stamp.size, stamp.modified, pitch };
            queue.pop_front();
            queueIsEmpty = queue.empty();
        }

        postNotification (queueIsEmpty);
    }
}

void KeyCache::postNotification (bool queueIsEmpty)
{
    const auto now = juce::Time::getMillisecondCounter();

    // The last file of a run always notifies, so the final results are never left unpainted.
    if (! queueIsEmpty && now - lastNotificationMs <= notificationIntervalMs)
        return;

    lastNotificationMs = now;

    bool expected = false;
    if (! notificationPending.compare_exchange_strong (expected, true))
        return; // one is already waiting and will show these results too

    const auto posted = juce::MessageManager::callAsync ([target = link] {
        const juce::ScopedLock sl (target->lock);

        if (auto* owner = target->owner)
        {
            owner->notificationPending = false;

            if (owner->onChange)
                owner->onChange();
        }
    });

    // Without a running message loop nothing arrives; don't block every later notification.
    if (! posted)
        notificationPending = false;
}

PitchInfo KeyCache::analyseFile (const juce::String& path)
{
    const auto file = fileForPath (path);

    // Opened as a kick is loaded: only a regular file, never blocking on a FIFO, and a kick
    // whose header promises more than a minute gets no pitch, as it would not load either.
    return analyseKick (openKickReader (formatManager, file));
}

PitchInfo KeyCache::analyseKick (const KickReader& kick)
{
    if (kick.reader == nullptr || kick.reader->numChannels == 0)
        return {};

    const auto& reader = *kick.reader;
    const auto limit = (juce::int64) (reader.sampleRate * maxSecondsMeasured);
    const auto numSamples = (int) std::min ({ limit, kick.numFrames, (juce::int64) std::numeric_limits<int>::max() });

    // A rate of 0 leaves nothing to read; detection reports no pitch for it.
    if (numSamples <= 0)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader.numChannels, numSamples);

    // A damaged kick would not load, so it shows no pitch either.
    if (! kick.reader->read (&buffer, 0, numSamples, 0, true, true) || checkDecodedSamples (buffer).isNotEmpty())
        return {};

    return detectPitch (buffer, reader.sampleRate);
}
