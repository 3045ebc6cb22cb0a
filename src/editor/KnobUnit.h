#pragma once

#include "ui/FineSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One of the main screen's four shaping knobs: the rotary slider, its name above and its value
    text below, attached to its parameter. The parts are children of the content. */
struct KnobUnit
{
    /** Makes knob `index`, attached to `parameter` when there is one (double click returns to its
        default), and adds the slider, the name and the value text to `parent` in that order. */
    KnobUnit (juce::Component& parent, int index, const juce::String& name, juce::RangedAudioParameter* parameter, bool dark);

    /** Puts the three parts where the main layout has knob `index`. */
    void setBoundsFor (int index);

    /** Re-colours the parts for this theme. */
    void applyColours (bool dark);

    /** The knob value texts: TRANSIENT, PUNCH and LENGTH as "n%", TONE signed ("+25%", "0"). */
    static juce::String knobValueText (int knobIndex, double value);

    qfx::FineSlider slider;
    juce::Label nameLabel, valueLabel;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (KnobUnit)
};
