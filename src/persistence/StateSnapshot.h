#pragma once

#include <juce_core/juce_core.h>

/** The instance's knobs and kick at one moment: the four macro knobs, the output gain (plain
    parameter values) and the kick's path. A step of the undo history, and what a saved project
    holds of the knobs. */
struct StateSnapshot
{
    float transient = 0.0f;
    float punch = 0.0f;
    float length = 1.0f;
    float tone = 0.0f;
    float output = 0.0f; // dB
    juce::String path;
};
