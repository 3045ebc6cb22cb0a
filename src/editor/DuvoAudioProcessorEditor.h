#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class DuvoAudioProcessor;

/** The plug-in window: a fixed 400 x 710 logical space. */
class DuvoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int logicalWidth = 400;
    static constexpr int logicalHeight = 710;

    explicit DuvoAudioProcessorEditor (DuvoAudioProcessor& processorToEdit);
    ~DuvoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    DuvoAudioProcessor& duvoProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvoAudioProcessorEditor)
};
