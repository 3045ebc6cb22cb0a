#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

/* Runs one piece of work per kick on several threads and hands the results back in the order of
   the list, so the output of a run does not depend on how many threads did it. */

/** Kicks taken ahead of the next one to hand back, per thread. A kick's file is open and its
    audio decoded only inside `work`, so each thread holds one kick at a time whatever this is;
    what waits here is results, a line of text each, never audio. Room for many keeps a long kick
    from holding up the other threads while its result is awaited, and still bounds what is held
    however long the list. */
constexpr int kicksAheadPerJob = 64;

/** Calls `work (context, i)` for every i in 0 .. count-1 on `jobs` threads, each with its own
    `Context` (made on that thread, so nothing in it is shared), and `deliver (i, result)` on the
    calling thread in increasing i. With one job everything runs on the calling thread, one kick
    after the other. `work` must not throw. */
template <typename Context, typename Result, typename Work, typename Deliver>
void runInOrder (int count, int jobs, Work&& work, Deliver&& deliver)
{
    jobs = std::max (1, std::min (jobs, count));

    if (jobs == 1)
    {
        Context context;

        for (int i = 0; i < count; ++i)
            deliver (i, work (context, i));

        return;
    }

    const auto window = jobs * kicksAheadPerJob;
    std::vector<std::optional<Result>> slots ((size_t) window); // result of kick i in slot i % window
    std::mutex lock;
    std::condition_variable changed;
    int nextToTake = 0, nextToDeliver = 0;

    const auto worker = [&] {
        Context context;

        for (;;)
        {
            int index = 0;

            {
                std::unique_lock<std::mutex> l (lock);
                changed.wait (l, [&] { return nextToTake >= count || nextToTake < nextToDeliver + window; });

                if (nextToTake >= count)
                    return;

                index = nextToTake++;
            }

            auto result = work (context, index);

            {
                const std::lock_guard<std::mutex> l (lock);
                slots[(size_t) (index % window)].emplace (std::move (result));
            }

            changed.notify_all();
        }
    };

    std::vector<std::thread> threads;

    for (int t = 0; t < jobs; ++t)
        threads.emplace_back (worker);

    for (int i = 0; i < count; ++i)
    {
        std::optional<Result> ready;

        {
            std::unique_lock<std::mutex> l (lock);
            auto& slot = slots[(size_t) (i % window)];
            changed.wait (l, [&] { return slot.has_value(); });
            ready.swap (slot);
            ++nextToDeliver;
        }

        changed.notify_all(); // room for one more kick
        deliver (i, std::move (*ready));
    }

    for (auto& t : threads)
        t.join();
}
