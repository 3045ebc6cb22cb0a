#pragma once

#include "ui/FineSlider.h"

#include <cstdint>

/** Tells which drag starts of a knob or OUTPUT begin an undo step. JUCE raises a drag start for
    every wheel notch; a quick run of them on one control, with nothing recorded or undone in
    between, is one gesture to the user, so only its first notch is an undo point. */
class WheelTurn
{
public:
    /** Whether this drag start of `slider`, with the history at `historyRevision`, goes on the
        wheel turn the last undo point was recorded for. */
    bool goesOn (const qfx::FineSlider& slider, std::uint64_t historyRevision) const;

    /** Remembers this drag start (with the history as it is now) for the next one. */
    void follow (const qfx::FineSlider& slider, std::uint64_t historyRevision);

private:
    const juce::Component* control = nullptr;
    juce::Time lastNotch;
    std::uint64_t revision = 0;
};
