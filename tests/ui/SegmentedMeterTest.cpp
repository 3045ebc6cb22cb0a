/*
 * Drives a 28-segment level meter by hand and compares both its reported state and its painted
 * pixels with expected values. The meter reads a linear level from a source function, places it on
 * a decibel scale from 0 to 1, and moves its displayed level towards that on every timer tick. The
 * lit count is the displayed level times 28, rounded. Tests that use the fixture's meter set
 * `level` first and tick afterwards. A meter that has gone dark on a silent source comes to rest,
 * and needs `wakeOnLevel` to start again.
 */
#include "ui/SegmentedMeter.h"

#include "support/AllocationCounter.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qfx::SegmentedMeter;
using widgettest::colourNear;

// The meter's size in the window.
constexpr int width = 246;
constexpr int height = 9;
constexpr float pitch = 246.0f / 28.0f;
// Segments start every 8.79 pixels and are 5.80 wide, which leaves a bare gap of 2.99 pixels.
constexpr float segmentWidth = 0.66f * pitch;

void tick (SegmentedMeter& meter, int times)
{
    // Calling the callback directly gives an exact number of smoothing steps without waiting for
    // the timer.
    for (int i = 0; i < times; ++i)
        meter.timerCallback();
}

/** Lit segments seen in the painted image: accent at each segment's centre, counted from the left. */
int paintedLitCount (SegmentedMeter& meter, bool dark)
{
    const auto image = widgettest::paintComponent (meter, dark);
    auto lit = 0;
    for (int i = 0; i < SegmentedMeter::numSegments; ++i)
    {
        // The position is truncated to a whole pixel: segment 1 gives 8.79 + 2.90 = 11.68, so x =
        // 11, well inside its ink.
        const auto pixel = image.getPixelAt ((int) ((float) i * pitch + segmentWidth / 2.0f), height / 2);
        if (colourNear (pixel, juce::Colour (0xffec6b21)))
            ++lit;
        else
            EXPECT_TRUE (colourNear (pixel, juce::Colour (dark ? 0xff5f5952 : 0xff585853))) << "segment " << i;
    }
    return lit;
}

struct SegmentedMeterTest : public ::testing::Test
{
    SegmentedMeterTest() { meter.setSize (width, height); }

    // Declared before `meter`, whose source reads it, so it is initialised first and destroyed
    // last.
    float level = 0.0f;
    SegmentedMeter meter { [this] { return level; } };
};

//==============================================================================
TEST_F (SegmentedMeterTest, LitSegmentsFollowTheSmoothedLevel)
{
    struct Case
    {
        const char* what;
        float level;
        int ticks;
        int expectedLit;
    };

    // Each rising tick covers 0.6 of the remaining distance, so one tick gives 0.6 * 28 = 16.8,
    // shown as 17, and five give 0.98976 * 28 = 27.7, shown as 28. The settled cases fit a scale
    // with its floor at -48 dBFS: -12 dBFS is 36 / 48 = 0.75, or 21 segments.
    const Case cases[] = {
        { "full scale, one tick: 0.6", 1.0f, 1, 17 },
        { "full scale, four ticks: 0.9744", 1.0f, 4, 27 },
        { "full scale, five ticks: past 27.5 / 28", 1.0f, 5, 28 },
        { "-24 dBFS settles half way", 0.0630957f, 200, 14 },
        { "-12 dBFS settles three quarters of the way", 0.2511886f, 200, 21 },
        { "at the gate", 1.0e-6f, 50, 0 },
        { "below the floor", 0.0035f, 50, 0 }, // about -49 dBFS
        { "silence", 0.0f, 50, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new meter per case starts from zero, so the tick counts do not depend on the case
        // before.
        SegmentedMeter fresh ([&c] { return c.level; });
        fresh.setSize (width, height);
        tick (fresh, c.ticks);

        EXPECT_EQ (fresh.getLitSegmentCount(), c.expectedLit);
        for (const bool dark : { true, false })
            EXPECT_EQ (paintedLitCount (fresh, dark), c.expectedLit) << widgettest::themeName (dark);
    }
}

TEST_F (SegmentedMeterTest, RisesFastAndFallsSlowlyThenSnapsToZero)
{
    level = 1.0f;
    const float rise[] = { 0.6f, 0.84f, 0.936f };
    for (const auto expected : rise)
    {
        meter.timerCallback();
        EXPECT_NEAR (meter.getDisplayLevel(), expected, 1.0e-6f);
    }

    tick (meter, 40);
    // The fall below is compared with plain powers of 0.88, which holds only when it starts from
    // exactly 1.
    ASSERT_EQ (meter.getDisplayLevel(), 1.0f);

    // Silence: 0.88 per tick; 0.88^50 ≈ 0.00168 is still shown, 0.88^51 ≈ 0.00148 snaps to 0.
    level = 0.0f;
    meter.timerCallback();
    EXPECT_NEAR (meter.getDisplayLevel(), 0.88f, 1.0e-6f);
    tick (meter, 49);
    EXPECT_NEAR (meter.getDisplayLevel(), std::pow (0.88f, 50.0f), 1.0e-5f);
    EXPECT_GT (meter.getDisplayLevel(), 0.0f);
    meter.timerCallback();
    EXPECT_EQ (meter.getDisplayLevel(), 0.0f);
}

TEST_F (SegmentedMeterTest, EmptySourceIsPermanentSilence)
{
    SegmentedMeter empty ({});
    EXPECT_EQ (empty.getTimerInterval(), 33); // started with the meter; the first tick finds it at rest
    tick (empty, 10);
    EXPECT_EQ (empty.getDisplayLevel(), 0.0f);
    EXPECT_TRUE (empty.isAtRest());
    empty.wakeOnLevel();
    EXPECT_TRUE (empty.isAtRest());
}

TEST_F (SegmentedMeterTest, SegmentsAreEvenlySpacedWithBareGaps)
{
    level = 1.0f;
    tick (meter, 3); // 0.936: 26 lit, so both colours are on the row

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));
        const auto image = widgettest::paintComponent (meter, dark, "meter-26");

        // 28 runs of ink along a row, each 5.8 px wide and 8.79 px apart, with nothing between.
        auto runs = 0;
        auto wasInk = false;
        for (int x = 0; x < width; ++x)
        {
            const auto ink = image.getPixelAt (x, 4).getAlpha() > 0;
            // Only a step from bare to ink counts, so a run is counted once however wide it is.
            runs += (ink && ! wasInk) ? 1 : 0;
            wasInk = ink;
        }
        EXPECT_EQ (runs, 28);

        for (const int segment : { 0, 13, 27 })
        {
            // For segment 13 the ink spans 114.21 to 120.01, so eight pixels from 114 hold all of
            // it and none of segment 14, which starts at 123.
            const auto x0 = (int) std::floor ((float) segment * pitch);
            EXPECT_NEAR (widgettest::rowInk (image, 4, x0, x0 + 8), segmentWidth, 0.02f) << "segment " << segment;
            EXPECT_NEAR (widgettest::rowInkCentre (image, 4, x0, x0 + 8), (float) segment * pitch + segmentWidth / 2.0f, 0.02f);
        }

        EXPECT_EQ (image.getPixelAt (7, 4).getAlpha(), 0); // the first gap
        for (int y = 0; y < height; ++y)
            EXPECT_EQ (image.getPixelAt (2, y).getAlpha(), 255); // segments fill the full height
    }
}

TEST_F (SegmentedMeterTest, ClicksReachTheComponentBehind)
{
    juce::Component parent, behind;
    parent.setSize (300, 50);
    parent.setVisible (true);
    parent.addAndMakeVisible (behind);
    parent.addAndMakeVisible (meter);
    behind.setBounds (0, 0, 300, 50);
    meter.setBounds (10, 10, width, height);

    // The meter was added last and lies on top here, so finding `behind` means that the meter
    // declines the hit.
    EXPECT_EQ (parent.getComponentAt (juce::Point<int> (20, 14)), &behind);
    EXPECT_EQ (parent.getComponentAt (juce::Point<int> (200, 14)), &behind);
}

TEST_F (SegmentedMeterTest, TicksDoNotAllocate)
{
    level = 0.5f;
    // One tick before counting keeps first-time work out of the measurement.
    meter.timerCallback();

    const allocationcounter::Scope counting;
    const auto before = allocationcounter::count();
    for (int i = 0; i < 200; ++i)
    {
        // Blocks of 20 ticks alternate between rising and falling. Twenty silent ticks leave about
        // 0.078 of the display, so it never reaches zero and the meter stays awake throughout.
        level = (i / 20) % 2 == 0 ? 0.7f : 0.0f;
        meter.timerCallback();
    }
    EXPECT_EQ (allocationcounter::count() - before, 0);
}
} // namespace

TEST_F (SegmentedMeterTest, RestsWhenDarkAndSilentAndWakesForALevel)
{
    // The timer stops only once nothing is lit and the source is silent.
    level = 1.0f;
    tick (meter, 5);
    EXPECT_FALSE (meter.isAtRest());

    level = 0.0f;
    // The fall starts from 0.98976 here: 50 ticks leave about 0.00166, still shown, and the next
    // gives 0.00146, which snaps to zero.
    tick (meter, 50);
    EXPECT_FALSE (meter.isAtRest()) << "still falling: " << meter.getDisplayLevel();
    tick (meter, 1);
    EXPECT_EQ (meter.getLitSegmentCount(), 0);
    EXPECT_TRUE (meter.isAtRest());

    // At rest, the refresh's look at a silent or sub-floor source changes nothing ...
    for (const auto quiet : { 0.0f, 1.0e-6f, 0.0035f })
    {
        level = quiet;
        meter.wakeOnLevel();
        EXPECT_TRUE (meter.isAtRest()) << quiet;
    }

    // ... and a level starts it again, the first step already taken.
    level = 0.5f;
    meter.wakeOnLevel();
    EXPECT_FALSE (meter.isAtRest());
    EXPECT_GT (meter.getLitSegmentCount(), 0);
}
