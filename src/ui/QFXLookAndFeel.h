#pragma once

#include "ui/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qfx
{
/** The metal knob face, decoded from the compiled-in PNG on the first call and kept for the rest of
    the process. Invalid if the resource cannot be decoded; knobs are then drawn without a face. */
juce::Image knobImage();

/*  The window's look: colours the stock widgets from the palette, gives them the embedded fonts,
    and draws the two slider kinds the instrument uses, the metal knob and the horizontal OUTPUT
    slider. Installed on the editor content; message thread only, like the theme flag it reads.
*/
class QFXLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QFXLookAndFeel();
    ~QFXLookAndFeel() override;

    /** Writes the colour table for the current `darkTheme`; call again after a theme change. */
    void applyPalette();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    /** Regular 17 for every label, whatever font the label itself holds. */
    juce::Font getLabelFont (juce::Label&) override;

    /** Draws the horizontal style; every other style is LookAndFeel_V4's. */
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    /** The knob exactly as drawRotarySlider draws it, with the given face image (none drawn when
        the image is invalid). Angles in radians, clockwise from 12 o'clock. */
    static void drawKnob (juce::Graphics&, juce::Rectangle<int> area, float position,
                          float startAngle, float endAngle, const juce::Image& face);

private:
    // Keeps the embedded typefaces parsed for as long as this look and feel (and so the editor) lives.
    std::shared_ptr<Fonts::TypefaceCache> typefaceCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QFXLookAndFeel)
};
} // namespace qfx
