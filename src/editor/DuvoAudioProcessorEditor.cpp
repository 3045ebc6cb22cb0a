#include "editor/DuvoAudioProcessorEditor.h"

#include "engine/DuvoAudioProcessor.h"
#include "ui/Theme.h"

DuvoAudioProcessorEditor::DuvoAudioProcessorEditor (DuvoAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      duvoProcessor (processorToEdit)
{
    setSize (logicalWidth, logicalHeight);
}

DuvoAudioProcessorEditor::~DuvoAudioProcessorEditor() = default;

void DuvoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (qfx::darkTheme ? juce::Colour (0xff1b1c1f) : juce::Colour (0xffeceae6));
}
