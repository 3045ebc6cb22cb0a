/*
 * Matches a drag start against the remembered one by slider, history revision and time gap.
 */
#include "editor/WheelTurn.h"

namespace
{
constexpr juce::int64 wheelTurnGapMs = 500; // notches closer than this on one control are one undo step
} // namespace

bool WheelTurn::goesOn (const qfx::FineSlider& slider, std::uint64_t historyRevision) const
{
    const auto notch = slider.wheelNotchTime();
    const auto sinceLastNotch = notch ? (*notch - lastNotch).inMilliseconds() : -1;
    // 499 ms still passes, 500 fails; so does a negative gap after the clock is set back.
    return notch && control == &slider && revision == historyRevision
           && sinceLastNotch >= 0 && sinceLastNotch < wheelTurnGapMs;
}

void WheelTurn::follow (const qfx::FineSlider& slider, std::uint64_t historyRevision)
{
    const auto notch = slider.wheelNotchTime();
    *this = {};

    // Without a notch, control stays null and the next goesOn returns false.
    if (notch)
    {
        control = &slider;
        lastNotch = *notch;
        revision = historyRevision;
    }
}
