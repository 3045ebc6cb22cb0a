/*
 * Sends made-up mouse events straight to a catcher's handlers and checks what its callbacks
 * record. The fixture counts clicks and logs hover changes in order; the tests compare those
 * records, then clear both callbacks and check that nothing is painted.
 */
#include "editor/ClickCatcher.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct ClickCatcherTest : public ::testing::Test
{
    ClickCatcherTest()
    {
        catcher.setSize (120, 30);
        catcher.onClick = [this] { ++clicks; };
        catcher.onHover = [this] (bool over) { hovers.add (over ? "enter" : "exit"); };
    }

    // Takes the release point first, while Case lists the press first, so the loop below swaps
    // them.
    void release (juce::Point<float> at, juce::Point<float> pressedAt)
    {
        catcher.mouseUp (widgettest::mouseEvent (catcher, at, pressedAt));
    }

    ClickCatcher catcher;
    int clicks = 0;
    juce::StringArray hovers;
};

TEST_F (ClickCatcherTest, FiresWhenReleasedInsideWhereverThePressBegan)
{
    struct Case
    {
        const char* what;
        juce::Point<float> pressedAt, releasedAt;
        int expectedClicks;
    };

    // At 120 by 30 the last pixel inside is (119, 29); x = 120 or y = 30 is already outside, so
    // those releases expect no click.
    const Case cases[] = {
        { "press and release inside", { 10, 10 }, { 20, 15 }, 1 },
        { "pressed elsewhere, released inside", { -40, 80 }, { 60, 15 }, 1 },
        { "released on the last pixel", { 10, 10 }, { 119, 29 }, 1 },
        { "pressed inside, released to the right", { 10, 10 }, { 120, 15 }, 0 },
        { "pressed inside, released below", { 10, 10 }, { 60, 30 }, 0 },
        { "pressed inside, released above and left", { 10, 10 }, { -1, -1 }, 0 },
    };

    for (const auto& c : cases)
    {
        // All cases share one catcher, so a count left over would add to the next.
        clicks = 0;
        release (c.releasedAt, c.pressedAt);
        EXPECT_EQ (clicks, c.expectedClicks) << c.what;
    }
}

TEST_F (ClickCatcherTest, ReportsTheMouseEnteringAndLeaving)
{
    catcher.mouseEnter (widgettest::mouseEvent (catcher, { 5, 5 }));
    catcher.mouseExit (widgettest::mouseEvent (catcher, { 130, 5 }));
    EXPECT_EQ (hovers, juce::StringArray ({ "enter", "exit" }));
    EXPECT_EQ (clicks, 0);
}

TEST_F (ClickCatcherTest, WithoutCallbacksNothingHappensAndNothingIsDrawn)
{
    // Both callbacks are unset before enter, release and exit are sent, so each handler must cope
    // with having nobody to tell.
    catcher.onClick = nullptr;
    catcher.onHover = nullptr;
    catcher.mouseEnter (widgettest::mouseEvent (catcher, { 5, 5 }));
    release ({ 5, 5 }, { 5, 5 });
    catcher.mouseExit (widgettest::mouseEvent (catcher, { 130, 5 }));

    const auto image = widgettest::paintComponent (catcher, true);
    for (int y = 0; y < image.getHeight(); ++y)
        EXPECT_EQ (widgettest::rowInk (image, y, 0, image.getWidth()), 0.0f);
}
} // namespace
