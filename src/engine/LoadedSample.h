#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The current kick as decoded audio: the whole file at the file's own rate. */
struct LoadedSample
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0; // never 0 or negative: 44100 stands in
    juce::String fileName;
};
