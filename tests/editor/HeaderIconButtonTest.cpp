#include "editor/HeaderIconButton.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using widgettest::colourNear;

constexpr int size = 20; // the header buttons' size in the window

juce::Image paintIcon (int kind, bool dark, bool toggled = false, const juce::String& snapshot = {})
{
    HeaderIconButton button (kind);
    button.setSize (size, size);
    button.setToggleState (toggled, juce::dontSendNotification);
    return widgettest::paintComponent (button, dark, snapshot);
}

//==============================================================================
TEST (HeaderIconButton, ColourByStateFirstMatchingRowWins)
{
    enum class Enabled
    {
        yes,
        no,
        parentNo
    };

    struct Case
    {
        const char* what;
        Enabled enabled;
        bool toggled;
        juce::Button::ButtonState state;
        juce::uint32 dark, light;
    };

    const Case cases[] = {
        { "disabled, under the mouse", Enabled::no, false, juce::Button::buttonOver, 0x47b4ae9f, 0x4755534b },
        { "disabled and toggled on", Enabled::no, true, juce::Button::buttonNormal, 0x47b4ae9f, 0x4755534b },
        { "parent disabled", Enabled::parentNo, false, juce::Button::buttonNormal, 0x47b4ae9f, 0x4755534b },
        { "toggled on", Enabled::yes, true, juce::Button::buttonNormal, 0xffec6b21, 0xffec6b21 },
        { "toggled on, under the mouse", Enabled::yes, true, juce::Button::buttonOver, 0xffec6b21, 0xffec6b21 },
        { "held down", Enabled::yes, false, juce::Button::buttonDown, 0xffec6b21, 0xffec6b21 },
        { "under the mouse", Enabled::yes, false, juce::Button::buttonOver, 0xffff843d, 0xffff843d },
        { "idle", Enabled::yes, false, juce::Button::buttonNormal, 0xffb4ae9f, 0xff55534b },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component parent;
        parent.setSize (size, size);
        HeaderIconButton button (HeaderIconButton::compare);
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, size, size);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled != Enabled::no);
        parent.setEnabled (c.enabled != Enabled::parentNo);
        button.setState (c.state);

        for (const bool dark : { true, false })
        {
            // Pixel (5, 10) lies inside the compare circle's filled left half, on or off.
            const auto image = widgettest::paintComponent (button, dark);
            EXPECT_TRUE (colourNear (image.getPixelAt (5, 10), juce::Colour (dark ? c.dark : c.light), 2))
                << widgettest::themeName (dark);
        }
    }
}

TEST (HeaderIconButton, ConstructedWithItsNameAndIconKind)
{
    HeaderIconButton button (HeaderIconButton::redo);
    EXPECT_EQ (button.getName(), "HeaderIconButton");
    EXPECT_EQ (button.iconKind, 2);
}

//==============================================================================
TEST (HeaderIconButton, CompareCircleFillsItsSquareWhenOnAndHalfWhenOff)
{
    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));

        // On: a disc in the square (2.4, 2.4, 15.2, 15.2).
        const auto on = paintIcon (HeaderIconButton::compare, dark, true, "icon-compare-on");
        EXPECT_NEAR (widgettest::rowInk (on, 10, 0, size), 15.17f, 0.1f); // chord at y = 10.5
        EXPECT_NEAR (widgettest::rowInkCentre (on, 10, 0, size), 10.0f, 0.02f);
        EXPECT_NEAR (widgettest::columnInkCentre (on, 10, 0, size), 10.0f, 0.02f);
        EXPECT_NEAR (on.getPixelAt (2, 10).getFloatAlpha(), 0.57f, 0.05f); // the disc starts at x ≈ 2.43 there
        EXPECT_EQ (on.getPixelAt (1, 10).getAlpha(), 0);
        EXPECT_EQ (on.getPixelAt (14, 10).getAlpha(), 255);

        // Off: a 1.6 outline of the same circle with its left half filled.
        const auto off = paintIcon (HeaderIconButton::compare, dark, false, "icon-compare-off");
        EXPECT_EQ (off.getPixelAt (5, 10).getAlpha(), 255);
        EXPECT_EQ (off.getPixelAt (13, 10).getAlpha(), 0);
        EXPECT_NEAR (widgettest::rowInkCentre (off, 10, 15, size), 17.58f, 0.1f); // the outline's right side
        EXPECT_NEAR (widgettest::rowInk (off, 10, 15, size), 1.6f, 0.1f);
    }
}

TEST (HeaderIconButton, DieIsARoundedSquareShowingThree)
{
    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));
        const auto image = paintIcon (HeaderIconButton::randomize, dark, false, "icon-randomize");

        // The outline (2.5, 2.5, 15, 15), 1.6 thick.
        EXPECT_NEAR (widgettest::rowInkCentre (image, 10, 0, 5), 2.5f, 0.05f);
        EXPECT_NEAR (widgettest::rowInkCentre (image, 10, 15, size), 17.5f, 0.05f);
        EXPECT_NEAR (widgettest::columnInkCentre (image, 12, 0, 5), 2.5f, 0.05f);
        EXPECT_NEAR (widgettest::rowInk (image, 10, 0, 5), 1.6f, 0.05f);

        // Corner 3.3: at the top right the outline crosses the rising diagonal x + y = 20 at
        // y = 5.8 − 3.3 / √2 ≈ 3.47, well inside the square's corner, whose pixel stays nearly empty.
        auto weighted = 0.0f, total = 0.0f;
        for (int k = 0; k < 7; ++k)
        {
            const auto a = image.getPixelAt (size - 1 - k, k).getFloatAlpha();
            weighted += a * ((float) k + 0.5f);
            total += a;
        }
        EXPECT_NEAR (weighted / total, 3.47f, 0.15f);
        EXPECT_LT (image.getPixelAt (17, 2).getFloatAlpha(), 0.1f);

        // Pips on the falling diagonal only.
        for (const auto pip : { juce::Point<int> (5, 5), juce::Point<int> (9, 9), juce::Point<int> (13, 13) })
            EXPECT_EQ (image.getPixelAt (pip.x, pip.y).getAlpha(), 255) << pip.toString();
        for (const auto empty : { juce::Point<int> (13, 5), juce::Point<int> (5, 13), juce::Point<int> (11, 7) })
            EXPECT_EQ (image.getPixelAt (empty.x, empty.y).getAlpha(), 0) << empty.toString();
    }
}

TEST (HeaderIconButton, UndoArrowCirclesTheCentreAndRedoMirrorsIt)
{
    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));
        const auto undo = paintIcon (HeaderIconButton::undo, dark, false, "icon-undo");
        const auto redo = paintIcon (HeaderIconButton::redo, dark, false, "icon-redo");

        // Radius 6 about (10, 10): the arc lies at x ≈ 15.98 on rows 9 and 10, and at y ≈ 4.02 on
        // the middle columns; the centre is empty.
        for (const int row : { 9, 10 })
            EXPECT_NEAR (widgettest::rowInkCentre (undo, row, 12, size), 15.98f, 0.1f) << "row " << row;
        for (const int column : { 9, 10 })
            EXPECT_NEAR (widgettest::columnInkCentre (undo, column, 0, 8), 4.02f, 0.1f) << "column " << column;
        EXPECT_NEAR (widgettest::rowInk (undo, 10, 12, size), 1.9f, 0.1f);
        EXPECT_EQ (undo.getPixelAt (9, 9).getAlpha(), 0);

        // The open stretch at the bottom left, between the arc's start and the arrow head.
        EXPECT_EQ (undo.getPixelAt (8, 16).getAlpha(), 0);

        // The head: tip (5.57, 15.13), base corners (1.25, 10.71) and (5.71, 8.95). Below the
        // arc's end cap (y ≤ 13.16) only the triangle inks the left side: on average 1.63 px of
        // row 13 and 0.63 px of row 14, and nothing from row 16 down.
        EXPECT_NEAR (widgettest::rowInk (undo, 13, 0, 9), 1.63f, 0.15f);
        EXPECT_NEAR (widgettest::rowInk (undo, 14, 0, 9), 0.63f, 0.15f);
        EXPECT_EQ (widgettest::rowInk (undo, 16, 0, 9), 0.0f);

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_NEAR (undo.getPixelAt (x, y).getAlpha(), redo.getPixelAt (size - 1 - x, y).getAlpha(), 6)
                    << "pixel " << x << ", " << y;
    }
}
} // namespace
