#pragma once

#include "ui/FineSlider.h"
#include "ui/SegmentedMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The OUTPUT footer's controls: the level slider attached to the output gain, its value text
    and the output meter. The parts are children of the content. */
struct OutputUnit
{
    /** The meter shows what `levelSource` reads. */
    explicit OutputUnit (std::function<float()> levelSource);

    /** Sets the slider up on `gain` (when there is one) and adds the slider, the value text and
        the meter to `parent` in that order. */
    void addTo (juce::Component& parent, juce::RangedAudioParameter* gain);

    /** Puts the parts where the main layout has them. */
    void resized();

    /** Re-colours the slider and the value text for this theme. */
    void applyColours (bool dark);

    /** The value text follows the slider. */
    void updateLabel();

    /** OUTPUT as "-INF" at or below -59.9 dB, else one decimal and " dB". */
    static juce::String outputValueText (double decibels);

    qfx::FineSlider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    juce::Label valueLabel;
    qfx::SegmentedMeter meter;

    JUCE_DECLARE_NON_COPYABLE (OutputUnit)
};
