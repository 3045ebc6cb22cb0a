#include "engine/KickHandOver.h"

#include <algorithm>

KickHandOver::KickHandOver()
    : live (nullptr),
      owned (std::make_unique<LoadedSample>())
{
    live.store (owned.get());
}

KickHandOver::~KickHandOver() = default;

void KickHandOver::publish (std::unique_ptr<LoadedSample> next)
{
    if (next == nullptr)
        return;

    // Sequentially consistent: pairs with the hazard store and re-check in acquireForAudio.
    live.store (next.get());
    retired.push_back (std::move (owned));
    owned = std::move (next);
    collectGarbage();
}

void KickHandOver::collectGarbage()
{
    const auto* held = hazard.load();

    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [held] (const auto& record) { return record.get() != held; }),
                   retired.end());
}

const LoadedSample* KickHandOver::acquireForAudio() noexcept
{
    // Announce the record we are about to use, then confirm it is still the live one: once
    // confirmed, the message thread is certain to see the announcement before freeing it.
    for (;;)
    {
        auto* candidate = live.load();
        hazard.store (candidate);

        if (live.load() == candidate)
            return candidate;
    }
}

void KickHandOver::releaseForAudio() noexcept
{
    hazard.store (nullptr);
}
