#pragma once

#include "engine/LoadedSample.h"

#include <atomic>
#include <memory>
#include <vector>

/** Hands a newly loaded kick from the message thread to the audio thread.

    The message thread owns every kick record. It publishes a new one with `publish`; the audio
    thread picks it up with `acquireForAudio` at the start of a block and keeps using the record
    it holds until it sees a newer one. The audio thread announces the record it holds in a
    hazard pointer, so the message thread frees an old record only once the audio thread has
    moved past it; records still held are freed by a later `publish` or `collectGarbage`, or by
    the destructor.

    The audio side never locks, never allocates and never frees; the message side never waits
    for the audio thread.
*/
class KickHandOver
{
public:
    KickHandOver();
    ~KickHandOver();

    /** Message thread: the newest kick (what the editor draws and the offline render plays). */
    const LoadedSample& current() const noexcept { return *live.load(); }

    /** Message thread: makes `next` the current kick. */
    void publish (std::unique_ptr<LoadedSample> next);

    /** Message thread: frees the old records the audio thread has let go of. */
    void collectGarbage();

    /** Message thread: how many old records still wait to be freed (for tests). */
    size_t numRetired() const noexcept { return retired.size(); }

    /** Audio thread: the record to play from now on. It stays valid until the next call. */
    const LoadedSample* acquireForAudio() noexcept;

    /** Audio thread, or whoever stands in for it while it is stopped (prepareToPlay): lets go
        of the held record, so nothing keeps an old kick alive. */
    void releaseForAudio() noexcept;

private:
    std::atomic<LoadedSample*> live;
    std::atomic<const LoadedSample*> hazard { nullptr };
    std::vector<std::unique_ptr<LoadedSample>> retired;
    std::unique_ptr<LoadedSample> owned; // the record `live` points to

    KickHandOver (const KickHandOver&) = delete;
    KickHandOver& operator= (const KickHandOver&) = delete;
};
