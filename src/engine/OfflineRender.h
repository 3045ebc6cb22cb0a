#pragma once

#include "engine/LoadedSample.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** The control values an offline render reads, as plain parameter values. */
struct OfflineRenderSettings
{
    float transient = 0.0f;
    float punch = 0.0f;
    float length = 1.0f;
    float tone = 0.0f;
    float outputDb = 0.0f;
};

/** Renders `kick` through a private voice and chain at the kick's own rate, as the drag-out does:
    the kick plus its tail, trimmed after the last audible sample, mono when both channels match.
    Shares nothing with any other render, so renders may run on several threads at once. False,
    with the reason for people in `whyNot` when given, when the kick holds no audio or the render
    went out of range (a stage's state or a sample became infinite or NaN): a render is never
    cut short and passed off as whole. */
bool renderKickOffline (const LoadedSample& kick, const OfflineRenderSettings& settings,
                        juce::AudioBuffer<float>& buffer, double& sampleRateOut, juce::String* whyNot = nullptr);
