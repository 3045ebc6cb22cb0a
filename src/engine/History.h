#pragma once

#include <juce_core/juce_core.h>

/** One step of the knob history: the four macro knobs, the output gain and the kick. */
struct StateSnapshot
{
    float transient = 0.0f;
    float punch = 0.0f;
    float length = 1.0f;
    float tone = 0.0f;
    float output = 0.0f; // dB
    juce::String path;
};

/** How many steps undo can go back. */
inline constexpr size_t maxUndoSteps = 64;
