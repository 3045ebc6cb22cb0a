#pragma once

#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qfx
{
/** The metal knob face, decoded from the compiled-in PNG on the first call and kept for the rest of
    the process. Invalid if the resource cannot be decoded; knobs are then drawn without a face. */
juce::Image knobImage();

/*  The window's look: colours the stock widgets from the palette, gives them the embedded fonts,
    and draws the two slider kinds the instrument uses, the metal knob and the horizontal OUTPUT
    slider. Installed on the editor content, it carries that editor's theme: every component of
    the editor finds it through `isDarkTheme`. Message thread only.
*/
class QFXLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QFXLookAndFeel();
    ~QFXLookAndFeel() override;

    /** Takes this theme and writes its colour table; without one, the default `darkTheme`. */
    void applyPalette (bool dark = darkTheme);
    bool isDark() const noexcept { return themeIsDark; }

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

    /** The knob exactly as drawRotarySlider draws it in the given theme, with the given face
        image (none drawn when the image is invalid). Angles in radians, clockwise from 12 o'clock. */
    static void drawKnob (juce::Graphics&, juce::Rectangle<int> area, float position,
                          float startAngle, float endAngle, const juce::Image& face, bool dark = darkTheme);

private:
    bool themeIsDark = false;
    // Keeps the embedded typefaces parsed for as long as this look and feel (and so the editor) lives.
    std::shared_ptr<Fonts::TypefaceCache> typefaceCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QFXLookAndFeel)
};
} // namespace qfx
