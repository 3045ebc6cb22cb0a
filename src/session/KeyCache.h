#pragma once

#include "library/SampleLoader.h"
#include "pitch/PitchDetection.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>

/** A measured kick and the file attributes it was measured with. */
struct KeyCacheEntry
{
    juce::int64 size = 0;     // bytes; 0 when the file system did not report it
    juce::int64 modified = 0; // last write, ms since 1970; 0 when not reported
    PitchInfo pitch;
};

/** Measures the recorded pitch of library kicks on a background thread.

    The browser asks for a kick's pitch while painting; unknown or changed files are queued and
    measured one at a time, and `onChange` tells the user interface to repaint when results come
    in. Results live in memory only.
*/
class KeyCache : public juce::Thread
{
public:
    /** Registers the decoders. The owner starts the worker, at low priority:
        `startThread (juce::Thread::Priority::low)`; until then lookups only queue. */
    KeyCache();

    /** Stops the worker (waiting at most 2 seconds); queued files are dropped. */
    ~KeyCache() override;

    /** Message thread. Fills `pitch` and returns true when the file was measured and has not
        changed since; otherwise queues it (once) and returns false, leaving `pitch` untouched.
        Empty paths, folders and missing files return false and are never queued. */
    bool lookup (const juce::String& path, PitchInfo& pitch);

    /** Worker thread. Decodes at most the first 1.5 seconds of a file and measures them. */
    PitchInfo analyseFile (const juce::String& path);

    /** What analyseFile does once the file is open: the first 1.5 seconds of an opened kick,
        measured. No pitch when openKickReader refused it. Any thread. */
    static PitchInfo analyseKick (const KickReader& kick);

    /** How many files are waiting, including the one being measured. */
    int getNumQueued() const;

    /** Called on the message thread when new results are available. */
    std::function<void()> onChange;

private:
    struct Link;

    void run() override;
    void postNotification (bool queueIsEmpty);

    juce::CriticalSection lock;
    std::map<juce::String, KeyCacheEntry> results;
    std::deque<juce::String> queue;
    juce::AudioFormatManager formatManager;
    std::atomic<bool> notificationPending { false };
    juce::uint32 lastNotificationMs = 0;

    // Shared with posted notifications, so one still in flight after destruction finds no owner.
    std::shared_ptr<Link> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyCache)
};
