/*
 * Builds a rotary slider with a name and a value text, and keeps the text in step with the slider.
 * A parameter change moves the slider through the attachment, and the slider's callback then
 * rewrites the value text. The three parts are added to the parent, so the parent must be there
 * before the unit, and setBoundsFor has to run before they have a place on screen.
 */
#include "editor/KnobUnit.h"

#include "editor/MainLayout.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
namespace palette = qfx::palette;

// Colours the knob gives its labels; the same when made and after a theme switch.
juce::Colour knobNameColour (bool dark) { return palette::headlineText (dark); }
juce::Colour knobValueColour (bool dark) { return palette::backgroundText (dark); }
} // namespace

KnobUnit::KnobUnit (juce::Component& parent, int index, const juce::String& name,
                    juce::RangedAudioParameter* parameter, bool dark)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    parent.addAndMakeVisible (slider);
    slider.setColour (juce::Slider::rotarySliderFillColourId, palette::accent());
    slider.setColour (juce::Slider::thumbColourId, palette::accent());

    if (parameter != nullptr)
    {
        // getDefaultValue is normalised to 0..1 while the slider works in the parameter's own
        // range, so the default is converted before it becomes the double-click value.
        const auto defaultNormalised = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        slider.setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (defaultNormalised));
    }

    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (qfx::Fonts::bold (13.0f).withExtraKerningFactor (qfx::Fonts::kerningForSpacing (0.3f, 13.0f)));
    nameLabel.setColour (juce::Label::textColourId, knobNameColour (dark));
    nameLabel.setBorderSize ({ 0, 0, 0, 0 });
    nameLabel.setMinimumHorizontalScale (0.92f);
    parent.addAndMakeVisible (nameLabel);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (qfx::Fonts::regular (14.0f));
    valueLabel.setColour (juce::Label::textColourId, knobValueColour (dark));
    valueLabel.setBorderSize ({ 0, 0, 0, 0 });
    valueLabel.setMinimumHorizontalScale (1.0f);
    parent.addAndMakeVisible (valueLabel);

    // The callback holds this, so the unit must stay at one address; it is neither copyable nor
    // movable.
    slider.onValueChange = [this, index] {
        valueLabel.setText (knobValueText (index, slider.getValue()), juce::dontSendNotification);
    };

    // Attached after the callback is set, so the value the attachment puts in the slider already
    // reaches the text.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);

    // The slider calls back only when its value changes, so the text is set once here for a knob
    // with no parameter or one whose value did not move.
    valueLabel.setText (knobValueText (index, slider.getValue()), juce::dontSendNotification);
}

void KnobUnit::setBoundsFor (int index)
{
    slider.setBounds (MainLayout::knob (index));
    nameLabel.setBounds (MainLayout::knobName (index));
    valueLabel.setBounds (MainLayout::knobValue (index));
}

void KnobUnit::applyColours (bool dark)
{
    slider.setColour (juce::Slider::rotarySliderFillColourId, palette::accent());
    slider.setColour (juce::Slider::thumbColourId, palette::accent());
    nameLabel.setColour (juce::Label::textColourId, knobNameColour (dark));
    valueLabel.setColour (juce::Label::textColourId, knobValueColour (dark));
}

juce::String KnobUnit::knobValueText (int knobIndex, double value)
{
    const auto percent = juce::roundToInt (value * 100.0);

    // Only knob 3 is signed; on the others 0.25 reads "25%".
    if (knobIndex != 3)
        return juce::String (percent) + "%";

    // Tested after rounding, so 0.004 and -0.004 both read "0", with no sign or percent.
    if (percent == 0)
        return "0";

    // Only the plus is added by hand, as a negative number brings its own minus: 0.25 gives
    // "+25%", -0.25 gives "-25%".
    return (percent > 0 ? "+" : "") + juce::String (percent) + "%";
}
