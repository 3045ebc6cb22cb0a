/*
 * Sets up the output slider, its decibel text and the meter. A gain change moves the slider
 * through the attachment, and the slider's callback refreshes the text; the meter reads its own
 * level source. addTo sets no colours, so applyColours has to be called as well.
 */
#include "editor/OutputUnit.h"

#include "editor/MainLayout.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
namespace palette = qfx::palette;

constexpr float outputSilenceDb = -59.9f; // the parameter's floor reads as silence
} // namespace

OutputUnit::OutputUnit (std::function<float()> levelSource)
    : meter (std::move (levelSource))
{
}

void OutputUnit::addTo (juce::Component& parent, juce::RangedAudioParameter* gain)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.onValueChange = [this] { updateLabel(); };
    // Double click returns to 0 dB, whatever the parameter's own default is.
    slider.setDoubleClickReturnValue (true, 0.0);
    if (gain != nullptr)
        attachment = std::make_unique<juce::SliderParameterAttachment> (*gain, slider, nullptr);
    parent.addAndMakeVisible (slider);

    valueLabel.setJustificationType (juce::Justification::centredLeft);
    valueLabel.setFont (qfx::Fonts::regular (16.0f));
    valueLabel.setBorderSize ({ 0, 0, 0, 0 });
    valueLabel.setInterceptsMouseClicks (false, false);
    // Fills the text even when there is no gain or attaching left the slider's value unchanged, as
    // no callback comes then.
    updateLabel();
    parent.addAndMakeVisible (valueLabel);

    parent.addAndMakeVisible (meter);
}

void OutputUnit::resized()
{
    valueLabel.setBounds (MainLayout::outputValue);
    slider.setBounds (MainLayout::outputSlider);
    meter.setBounds (MainLayout::outputMeter);
}

void OutputUnit::applyColours (bool dark)
{
    slider.setColour (juce::Slider::trackColourId, palette::accent());
    slider.setColour (juce::Slider::backgroundColourId, palette::accentDeep());
    slider.setColour (juce::Slider::thumbColourId, palette::panelText (dark));
    valueLabel.setColour (juce::Label::textColourId, palette::panelText (dark));
}

void OutputUnit::updateLabel()
{
    valueLabel.setText (outputValueText (slider.getValue()), juce::dontSendNotification);
}

juce::String OutputUnit::outputValueText (double decibels)
{
    // The cast makes both sides floats: -59.9 as a double lies just above -59.9f and would
    // otherwise read "-59.9 dB". A value of -59.8 reads "-59.8 dB".
    if ((float) decibels <= outputSilenceDb)
        return "-INF";

    return juce::String (decibels, 1) + " dB";
}
