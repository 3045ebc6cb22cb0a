#include "editor/GearButton.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using widgettest::colourNear;

constexpr int size = 20; // the gear's size in the window

struct GearButtonTest : public ::testing::Test
{
    GearButtonTest() { gear.setSize (size, size); }

    GearButton gear;
};

TEST_F (GearButtonTest, EightTeethAroundAnOpenCentre)
{
    EXPECT_EQ (gear.getName(), "GearButton");

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));
        const auto image = widgettest::paintComponent (gear, dark, "gear");

        // R = 9, body 5.58, hole 2.34 about (10, 10): even-odd leaves the hole empty.
        for (const auto p : { juce::Point<int> (9, 9), juce::Point<int> (10, 9), juce::Point<int> (9, 10), juce::Point<int> (10, 10) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();

        // The body ring between hole and teeth is solid.
        EXPECT_GT (image.getPixelAt (13, 9).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (13, 9).getAlpha(), image.getPixelAt (6, 10).getAlpha());

        // Walking round a circle of radius 7.3 (teeth only) meets eight separate teeth.
        auto teeth = 0;
        auto wasInk = false, firstInk = false;
        for (int step = 0; step < 720; ++step)
        {
            const auto angle = (float) step * juce::MathConstants<float>::twoPi / 720.0f;
            const auto x = (int) std::floor (10.0f + 7.3f * std::sin (angle));
            const auto y = (int) std::floor (10.0f - 7.3f * std::cos (angle));
            const auto ink = image.getPixelAt (x, y).getAlpha() > 128;
            if (step == 0)
                firstInk = ink;
            teeth += (ink && ! wasInk) ? 1 : 0;
            wasInk = ink;
        }
        if (firstInk && wasInk)
            --teeth; // the tooth at twelve o'clock was counted at both ends of the walk

        EXPECT_EQ (teeth, 8);
    }
}

TEST_F (GearButtonTest, ColourByState)
{
    struct Case
    {
        const char* what;
        juce::Button::ButtonState state;
        juce::uint32 dark, light;
    };

    const Case cases[] = {
        { "idle", juce::Button::buttonNormal, 0xb2b4ae9f, 0xb255534b },
        { "under the mouse", juce::Button::buttonOver, 0xffec6b21, 0xffec6b21 },
        { "held down", juce::Button::buttonDown, 0xffec6b21, 0xffec6b21 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        gear.setState (c.state);

        for (const bool dark : { true, false })
        {
            // Pixel (13, 9) lies wholly inside the body ring (3.5 from the centre, ring 2.34 … 5.58).
            const auto image = widgettest::paintComponent (gear, dark);
            EXPECT_TRUE (colourNear (image.getPixelAt (13, 9), juce::Colour (dark ? c.dark : c.light), 2))
                << widgettest::themeName (dark);
        }
    }
}
} // namespace
