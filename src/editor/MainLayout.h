/*
 * Holds the screen's geometry as constants, plus small functions that compute the rectangles of
 * repeated controls from an index. Most rows are centred on x = 200, and several rectangles share
 * edges, so moving one usually means moving its neighbours. The index functions do no range check.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything sits on the main screen, in the content's fixed logical 400 x 710 space. */
namespace MainLayout
{
inline constexpr int width = 400;
inline constexpr int height = 710;

inline const juce::Rectangle<int> chooserBar { 20, 123, 360, 37 };
inline const juce::Rectangle<int> prevArrow { 20, 123, 45, 37 };
inline const juce::Rectangle<int> nextArrow { 335, 123, 45, 37 };
// Shares its centre (81.5, 141.5) with the star below, leaving a click margin of 4 around it.
inline const juce::Rectangle<int> favouriteCatcher { 69, 129, 25, 25 };
inline const juce::Rectangle<float> favouriteStar { 73.0f, 133.0f, 17.0f, 17.0f };
inline const juce::Rectangle<int> kickName { 107, 123, 186, 37 };
// Spans the name and the pitch text, and ends at x = 335, exactly where the next arrow begins, so
// the two click areas do not overlap.
inline const juce::Rectangle<int> browserCatcher { 107, 123, 228, 37 };
inline const juce::Rectangle<float> pitchText { 293.0f, 123.0f, 36.0f, 37.0f };

inline constexpr int knobCount = 4;
inline constexpr int firstKnobCentreX = 65;
inline constexpr int knobSpacing = 90;
inline constexpr int knobCentreY = 246;
inline constexpr int knobSize = 68;
// Equal to knobSpacing, so neighbouring labels touch without overlapping.
inline constexpr int knobLabelWidth = 90;
inline constexpr int knobNameY = 182, knobNameHeight = 16;
// The knob's bottom edge is 246 + 34 = 280, so the value text starts right beneath it.
inline constexpr int knobValueY = 280, knobValueHeight = 17;

// Indices 0 to 3 give 65, 155, 245 and 335, symmetric about the middle of the screen.
inline constexpr int knobCentreXFor (int index) { return firstKnobCentreX + knobSpacing * index; }
inline juce::Rectangle<int> knob (int index) { return { knobCentreXFor (index) - knobSize / 2, knobCentreY - knobSize / 2, knobSize, knobSize }; }
inline juce::Rectangle<int> knobName (int index) { return { knobCentreXFor (index) - knobLabelWidth / 2, knobNameY, knobLabelWidth, knobNameHeight }; }
inline juce::Rectangle<int> knobValue (int index) { return { knobCentreXFor (index) - knobLabelWidth / 2, knobValueY, knobLabelWidth, knobValueHeight }; }

inline const juce::Rectangle<int> waveform { 78, 317, 244, 247 };
inline const juce::Rectangle<int> outputValue { 35, 612, 62, 20 };
inline const juce::Rectangle<int> outputSlider { 116, 596, 246, 20 };
// Same left edge and width as the slider, and its bottom at 632 lines up with that of the value
// text.
inline const juce::Rectangle<int> outputMeter { 116, 623, 246, 9 };
inline const juce::Rectangle<float> outputCaption { 35.0f, 594.0f, 62.0f, 14.0f };

inline constexpr int headerButtonCount = 4;
// A pitch of 26 with 20-wide buttons leaves gaps of 6; the left edges are 26, 52, 78 and 104.
inline juce::Rectangle<int> headerButton (int index) { return { 26 + 26 * index, 22, 20, 20 }; }
inline const juce::Rectangle<int> gearButton { 352, 22, 20, 20 };

inline const juce::Rectangle<float> logo { 63.0f, 16.0f, 274.0f, 68.0f };
inline constexpr float logoAngleDegrees = -2.5f;
inline const juce::Rectangle<int> tagLine { 40, 93, 320, 22 };
inline constexpr float headerRuleY = 117.0f;
inline const juce::Rectangle<float> footer { 20.0f, 583.0f, 360.0f, 65.0f };
inline constexpr float footerDividerX = 102.0f, footerDividerTop = 595.0f, footerDividerBottom = 636.0f;
inline constexpr float creditsRuleY = 656.0f;
inline const juce::Rectangle<int> credits { 20, 675, 360, 16 };
inline constexpr float arrowSeparatorTop = 130.0f, arrowSeparatorBottom = 153.0f;
inline constexpr float panelCorner = 7.0f;
inline constexpr float screwInset = 16.0f, screwDiameter = 11.0f;
// Lies inside the waveform area, centred across it.
inline const juce::Rectangle<float> toast { 105.0f, 423.0f, 190.0f, 34.0f };
} // namespace MainLayout
