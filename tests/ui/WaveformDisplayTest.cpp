/*
 * Checks a round kick display from three sides: the min/max columns it derives from an audio
 * buffer, the pixels it paints in the dark and light themes, and the notes its mouse handling
 * sends. The base fixture sizes the display first, because the column count follows from that
 * size. Tests then load a buffer and read the peaks back, or paint into an image and sample chosen
 * pixels. The mouse fixture adds a keyboard state with a recorder listening to it, so presses,
 * drags and releases can be compared with the resulting list of note events.
 */
#include "ui/WaveformDisplay.h"

#include "ui/Palette.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qfx::WaveformDisplay;
using widgettest::colourNear;

// The trigger's size in the window.
constexpr int width = 244;
constexpr int height = 247;
// The circle's diameter is the smaller side, so its radius is 122: it touches the left and right
// edges and leaves 1.5 pixels above and below.
constexpr float d = 244.0f;
constexpr float cx = 122.0f;
constexpr float cy = 123.5f;

juce::AudioBuffer<float> constantKick (int channels, int samples, float value)
{
    // A new AudioBuffer does not initialise its samples, so each channel has to be filled.
    juce::AudioBuffer<float> kick (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (kick.getWritePointer (c), value, samples);
    return kick;
}

struct WaveformDisplayTest : public ::testing::Test
{
    // The size must be set before a test loads a kick: 244 pixels of width give the 224 columns
    // that the expectations below count on.
    WaveformDisplayTest() { display.setSize (width, height); }

    WaveformDisplay display;
};

//==============================================================================
TEST_F (WaveformDisplayTest, OneSampleKickGivesEveryColumnTheSamePair)
{
    juce::AudioBuffer<float> kick (1, 1);
    kick.setSample (0, 0, -0.3f);
    display.setBuffer (kick);

    // floor (244 × 0.92) columns, each covering the one sample and spanning zero.
    const auto& peaks = display.getPeaks();
    // Asserted rather than expected, since the loop below would pass without checking anything if
    // there were no peaks.
    ASSERT_EQ (peaks.size(), 224u);
    for (const auto& peak : peaks)
    {
        EXPECT_FLOAT_EQ (peak.first, -0.3f);
        EXPECT_FLOAT_EQ (peak.second, 0.0f);
    }
}

TEST_F (WaveformDisplayTest, ColumnsCoverTheirShareOfSamplesAndAlwaysSpanZero)
{
    // One column of one kick. For the last row, column 223 of 100 samples starts at floor (223 ×
    // 100 / 224) = 99, the final sample, which holds 0.1.
    struct Case
    {
        int samples;
        int column;
        float expectedMin, expectedMax;
    };

    // Sample i holds (i + 1) / 1000, all positive, so each column is (0, its last sample).
    const Case cases[] = {
        { 448, 0, 0.0f, 0.002f },   // two samples per column: 0 and 1
        { 448, 100, 0.0f, 0.202f }, // samples 200 and 201
        { 448, 223, 0.0f, 0.448f },
        { 100, 0, 0.0f, 0.001f }, // fewer samples than columns: one sample each, repeated
        { 100, 3, 0.0f, 0.002f }, // floor (3 × 100 / 224) = 1
        { 100, 223, 0.0f, 0.1f },
    };

    // The same display takes all the cases in turn, so each load must fully replace the columns of
    // the one before.
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> kick (1, c.samples);
        for (int i = 0; i < c.samples; ++i)
            kick.setSample (0, i, (float) (i + 1) / 1000.0f);

        display.setBuffer (kick);
        // Stops the test before the lookup below could index past the end.
        ASSERT_EQ (display.getPeaks().size(), 224u);
        const auto peak = display.getPeaks()[(size_t) c.column];
        EXPECT_FLOAT_EQ (peak.first, c.expectedMin) << c.samples << " samples, column " << c.column;
        EXPECT_FLOAT_EQ (peak.second, c.expectedMax) << c.samples << " samples, column " << c.column;
    }
}

TEST_F (WaveformDisplayTest, LongKickPlacesPeaksWithoutOverflow)
{
    // k × N passes 2^31 for the last columns of a kick this long.
    constexpr int samples = 10'000'000;
    // In 32-bit arithmetic the product overflows from column 215 on: 215 × 10,000,000 =
    // 2,150,000,000, above the limit of 2,147,483,647.
    juce::AudioBuffer<float> kick (1, samples);
    kick.clear();
    // Column 112 starts exactly on this sample, so a boundary that is off by one would move the
    // peak into column 111.
    kick.setSample (0, 5'000'000, 0.5f);    // column floor (5e6 × 224 / 1e7) = 112
    kick.setSample (0, samples - 1, -0.7f); // the last column

    display.setBuffer (kick);
    const auto& peaks = display.getPeaks();
    ASSERT_EQ (peaks.size(), 224u);

    // Looks at all the columns, not just the two with peaks, so a sample that is counted twice or
    // lands in the wrong column shows up.
    for (size_t k = 0; k < peaks.size(); ++k)
    {
        const auto expectedMax = k == 112 ? 0.5f : 0.0f;
        const auto expectedMin = k == 223 ? -0.7f : 0.0f;
        EXPECT_EQ (peaks[k].second, expectedMax) << "column " << k;
        EXPECT_EQ (peaks[k].first, expectedMin) << "column " << k;
    }
}

TEST_F (WaveformDisplayTest, ShowsTheAverageOfTheChannels)
{
    juce::AudioBuffer<float> stereo (2, 300);
    for (int i = 0; i < 300; ++i)
    {
        // The two channels are exact negatives, so their sum is exactly zero and the checks below
        // need no tolerance.
        const auto v = std::sin ((float) i * 0.1f);
        stereo.setSample (0, i, v);
        stereo.setSample (1, i, -v); // cancels the left channel
    }

    display.setBuffer (stereo);
    ASSERT_EQ (display.getMonoBuffer().getNumChannels(), 1);
    EXPECT_EQ (display.getMonoBuffer().getMagnitude (0, 300), 0.0f);
    for (const auto& peak : display.getPeaks())
        EXPECT_TRUE (peak.first == 0.0f && peak.second == 0.0f);

    // Averaging 0.8 and 0.2 gives 0.5, while a plain sum would give 1.0 and the louder channel
    // alone 0.8.
    auto uneven = constantKick (2, 50, 0.8f);
    juce::FloatVectorOperations::fill (uneven.getWritePointer (1), 0.2f, 50);
    display.setBuffer (uneven);
    EXPECT_FLOAT_EQ (display.getPeaks()[0].second, 0.5f);
    EXPECT_FLOAT_EQ (display.getMonoBuffer().getSample (0, 49), 0.5f);
}

TEST_F (WaveformDisplayTest, EmptySourceAndClearShowNoKick)
{
    // Something has to be loaded first, or the empty state checked below could simply be the
    // initial one.
    display.setBuffer (constantKick (2, 100, 0.5f));
    ASSERT_FALSE (display.getPeaks().empty());

    // Two channels without samples count as no kick: the mono buffer ends up with no channels at
    // all, not one empty channel.
    display.setBuffer (juce::AudioBuffer<float> (2, 0));
    EXPECT_TRUE (display.getPeaks().empty());
    EXPECT_EQ (display.getMonoBuffer().getNumChannels(), 0);
    EXPECT_EQ (display.getMonoBuffer().getNumSamples(), 0);

    display.setBuffer (constantKick (1, 100, 0.5f));
    display.clear();
    EXPECT_TRUE (display.getPeaks().empty());
    EXPECT_EQ (display.getMonoBuffer().getNumChannels(), 0);
    EXPECT_EQ (display.getMonoBuffer().getNumSamples(), 0);
}

TEST_F (WaveformDisplayTest, ResizeRebuildsColumnsForTheNewSize)
{
    display.setBuffer (constantKick (1, 1000, 0.5f));

    // No buffer is set again here, so the new columns must come from the kick already held: floor
    // (100 × 0.92) = 92.
    display.setSize (100, 300);
    EXPECT_EQ (display.getPeaks().size(), 92u);

    // Under two pixels there is still one column.
    display.setSize (1, 50);
    EXPECT_EQ (display.getPeaks().size(), 1u);
}

//==============================================================================
TEST_F (WaveformDisplayTest, CircleFillZeroLineAndCornersPerTheme)
{
    // The point (122, 221), well below the centre but inside the radius of 122, away from the zero
    // line and the label.
    const juce::Point<int> inside ((int) cx, (int) (cy + 0.4f * d));

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));
        const auto image = widgettest::paintComponent (display, dark, "waveform-empty");

        EXPECT_TRUE (colourNear (image.getPixelAt (inside.x, inside.y), juce::Colour (dark ? 0xff161513 : 0xff20211d)));
        // The zero line, one pixel thick on row 123, brightened panel outline.
        EXPECT_TRUE (colourNear (image.getPixelAt ((int) cx, 123), juce::Colour (dark ? 0xff68635c : 0xff61625d)));
        // A one-pixel line centred on y = 123.5 covers 123 to 124, so the next row must already
        // show the plain panel colour.
        EXPECT_TRUE (colourNear (image.getPixelAt ((int) cx, 124), juce::Colour (dark ? 0xff161513 : 0xff20211d)));
        // The zero line stops at ±0.46 d.
        EXPECT_TRUE (colourNear (image.getPixelAt (6, 123), juce::Colour (dark ? 0xff161513 : 0xff20211d)));
        // Outside the circle nothing is drawn.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (width - 3, height - 3).getAlpha(), 0);
    }
}

TEST_F (WaveformDisplayTest, KickLabelIsCentredInItsBox)
{
    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));
        const auto image = widgettest::paintComponent (display, dark);
        const auto panel = juce::Colour (dark ? 0xff161513 : 0xff20211d);

        // Ink in the upper middle of the circle, away from the rim and its highlight arc.
        juce::Rectangle<int> ink;
        auto labelColoured = 0;
        // The scan ends above the zero line on row 123 and no kick is loaded, so whatever differs
        // from the panel here belongs to the label.
        for (int y = 30; y < 110; ++y)
            for (int x = 80; x < 164; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Grows a bounding box around the pixels that differ from the panel colour.
                if (! colourNear (pixel, panel, 8))
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
                if (colourNear (pixel, juce::Colour (0xffaea79f), 3))
                    ++labelColoured;
            }

        // The box is (cx − r, cy − r + 0.2 d, d, 16.5) = y 50.3 … 66.8.
        EXPECT_GE (ink.getY(), 50);
        // getBottom() is exclusive, so 67 still allows ink in row 66, which the box covers in
        // part.
        EXPECT_LE (ink.getBottom(), 67);
        EXPECT_GT (ink.getHeight(), 6);
        EXPECT_NEAR ((float) (ink.getX() + ink.getRight()) / 2.0f, cx, 1.5f);
        // Antialiased edges blend with the panel, so this asks for enough pixels in the label
        // colour itself.
        EXPECT_GT (labelColoured, 10);
    }
}

TEST_F (WaveformDisplayTest, FlashWashAndOutlineColour)
{
    // Samples of 0.8428 put the top outline at y = 48.5, filling pixel row 48 exactly.
    display.setBuffer (constantKick (1, 2000, 0.8428f));
    // At y = 221 this lies below the lower outline, which mirrors the upper one 75 pixels under
    // the centre at 198.5, so it shows the panel and the wash without the waveform.
    const juce::Point<int> wash ((int) cx, (int) (cy + 0.4f * d));
    const juce::Point<int> outline ((int) cx, 48);

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));
        const auto panel = juce::Colour (dark ? 0xff161513 : 0xff20211d);

        // Phase 1 is the end of the flash: no wash is left and the outline is back to plain
        // accent.
        display.flashPhase = 1.0f;
        auto image = widgettest::paintComponent (display, dark, "waveform-kick");
        EXPECT_TRUE (colourNear (image.getPixelAt (wash.x, wash.y), panel));
        EXPECT_TRUE (colourNear (image.getPixelAt (outline.x, outline.y), juce::Colour (0xffec6b21)));

        // At 0.2 the wash is accent at 0.16 × 0.4 = 0.064 (alpha 16) over the panel, and the
        // outline is 80 % of the way from accent to accentBright.
        display.flashPhase = 0.2f;
        image = widgettest::paintComponent (display, dark, "waveform-flash");
        // Blends one colour channel at alpha 16 of 255. For the dark panel's red, 22 + (236 − 22)
        // × 16 / 255 = 35.4, which rounds to 35.
        const auto washed = [] (int p, int a) { return juce::roundToInt ((float) p + (float) (a - p) * 16.0f / 255.0f); };
        const juce::Colour expectedWash ((juce::uint8) washed (panel.getRed(), 0xec), (juce::uint8) washed (panel.getGreen(), 0x6b),
                                         (juce::uint8) washed (panel.getBlue(), 0x21));
        EXPECT_TRUE (colourNear (image.getPixelAt (wash.x, wash.y), expectedWash, 1));
        EXPECT_TRUE (colourNear (image.getPixelAt (outline.x, outline.y), juce::Colour (0xfffb7f37), 1));

        // From a third of the way on only the outline still shows the flash.
        display.flashPhase = 0.5f;
        image = widgettest::paintComponent (display, dark);
        EXPECT_TRUE (colourNear (image.getPixelAt (wash.x, wash.y), panel));
        // Halfway through the flash the outline is halfway between accentBright and accent.
        EXPECT_TRUE (colourNear (image.getPixelAt (outline.x, outline.y), juce::Colour (0xfff5772f), 1));
    }
}

TEST_F (WaveformDisplayTest, LouderThanPointEightFiveIsClippedToFullHeight)
{
    // Returns one full pixel column of the painted image at x = 30, so outline and fill are
    // compared together.
    const auto column = [this] (float level) {
        display.setBuffer (constantKick (1, 500, level));
        const auto image = widgettest::paintComponent (display, true);
        juce::Array<juce::uint32> pixels;
        for (int y = 0; y < height; ++y)
            pixels.add (image.getPixelAt (30, y).getARGB());
        return pixels;
    };

    const auto atFullHeight = column (0.85f);
    EXPECT_EQ (column (4.0f), atFullHeight);
    // Shows that the comparison can tell levels apart; without it, a display that ignored the
    // level would pass.
    EXPECT_NE (column (0.6f), atFullHeight);
}

TEST_F (WaveformDisplayTest, PressedCircleIsDarker)
{
    const juce::Point<int> inside ((int) cx, (int) (cy + 0.4f * d));

    // A decaying sine, like a real kick; its outline stays above the sampled point.
    juce::AudioBuffer<float> kick (2, 20000);
    auto phase = 0.0f;
    for (int i = 0; i < kick.getNumSamples(); ++i)
    {
        const auto t = (float) i / 44100.0f;
        // Adding up the phase step by step keeps the sine continuous while its frequency falls
        // from 170 Hz towards 50 Hz.
        phase += juce::MathConstants<float>::twoPi * (50.0f + 120.0f * std::exp (-t * 40.0f)) / 44100.0f;
        const auto v = 0.95f * std::exp (-t * 9.0f) * std::sin (phase);
        kick.setSample (0, i, v);
        kick.setSample (1, i, v);
    }
    display.setBuffer (kick);

    // The button stays down through both paints below, so each theme is checked in the pressed
    // state.
    display.mouseDown (widgettest::mouseEvent (display, { cx, cy }));

    EXPECT_TRUE (colourNear (widgettest::paintComponent (display, true, "waveform-pressed").getPixelAt (inside.x, inside.y),
                             juce::Colour (0xff11100f)));
    EXPECT_TRUE (colourNear (widgettest::paintComponent (display, false, "waveform-pressed").getPixelAt (inside.x, inside.y),
                             juce::Colour (0xff191a17)));

    // Releasing must bring the normal panel colour back.
    display.mouseUp (widgettest::mouseEvent (display, { cx, cy }));
    EXPECT_TRUE (colourNear (widgettest::paintComponent (display, true).getPixelAt (inside.x, inside.y), juce::Colour (0xff161513)));
}

//==============================================================================
/** Every note event the keyboard state passes on, in order. */
struct NoteRecorder : public juce::MidiKeyboardState::Listener
{
    // Writes channel, note and velocity, so note 60 on channel 1 at full velocity becomes "on 1 60
    // 1".
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.add ("on " + juce::String (channel) + " " + juce::String (note) + " " + juce::String (velocity));
    }

    // Leaves the release velocity out, so the expected lists do not depend on it.
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        events.add ("off " + juce::String (channel) + " " + juce::String (note));
    }

    juce::StringArray events;
};

struct WaveformMouseTest : public WaveformDisplayTest
{
    WaveformMouseTest()
    {
        // The recorder hears the display's notes through the keyboard state, with no direct link
        // between the two.
        keyboard.addListener (&recorder);
        display.keyboardState = &keyboard;
    }

    // The destructor body runs before the members are destroyed, so both the keyboard and the
    // recorder still exist here.
    ~WaveformMouseTest() override { keyboard.removeListener (&recorder); }

    // Remembers where the button went down, because later drag and release events carry that point
    // too. Call it before dragTo or release.
    void press (juce::Point<float> at)
    {
        down = at;
        display.mouseDown (widgettest::mouseEvent (display, at));
    }
    void dragTo (juce::Point<float> at) { display.mouseDrag (widgettest::mouseEvent (display, at, down)); }
    void release (juce::Point<float> at) { display.mouseUp (widgettest::mouseEvent (display, at, down)); }

    juce::MidiKeyboardState keyboard;
    NoteRecorder recorder;
    juce::Point<float> down;
};

TEST_F (WaveformMouseTest, PressPlaysMiddleCAndReleaseStopsIt)
{
    // The centre, and a corner outside the circle: the whole rectangle reacts.
    for (const auto at : { juce::Point<float> (cx, cy), juce::Point<float> (3.0f, 3.0f) })
    {
        // Both points share one recorder, so the first round's events must go before the second is
        // compared.
        recorder.events.clear();
        press (at);
        EXPECT_TRUE (keyboard.isNoteOn (1, 60));
        EXPECT_TRUE (display.isPressed());

        release (at);
        EXPECT_FALSE (keyboard.isNoteOn (1, 60));
        EXPECT_FALSE (display.isPressed());
        EXPECT_EQ (recorder.events, juce::StringArray ({ "on 1 60 1", "off 1 60" }));
    }
}

TEST_F (WaveformMouseTest, DraggingOutOfTheCircleReleasesTheNoteAndFiresOnce)
{
    int dragOuts = 0;
    // The check sits inside the callback because afterwards it could not tell whether the note
    // stopped before or after the call.
    display.onDragOut = [&] {
        EXPECT_FALSE (keyboard.isNoteOn (1, 60)) << "the note stops before the drag begins";
        ++dragOuts;
    };

    press ({ cx, cy });
    dragTo ({ cx + 100.0f, cy }); // still inside: distance 100 < 122
    EXPECT_EQ (dragOuts, 0);
    EXPECT_TRUE (keyboard.isNoteOn (1, 60));

    // √(90² + 90²) = 127.3 exceeds the radius of 122, so the circle decides when a drag leaves,
    // not the component's bounds.
    dragTo ({ cx + 90.0f, cy + 90.0f }); // 127 from the centre, still inside the rectangle
    EXPECT_EQ (dragOuts, 1);
    EXPECT_FALSE (display.isPressed());

    // Further moves outside, and the release there, must neither call back again nor send a second
    // note-off.
    dragTo ({ 500.0f, 500.0f });
    dragTo ({ -50.0f, cy });
    release ({ -50.0f, cy });
    EXPECT_EQ (dragOuts, 1);
    EXPECT_EQ (recorder.events, juce::StringArray ({ "on 1 60 1", "off 1 60" }));

    // The next press starts afresh.
    press ({ cx, cy });
    // One jump from the centre to far outside is enough; no intermediate drag events are needed.
    dragTo ({ 500.0f, cy });
    EXPECT_EQ (dragOuts, 2);
    release ({ 500.0f, cy });
}

TEST_F (WaveformMouseTest, WithoutADragOutCallbackTheNoteSoundsUntilRelease)
{
    press ({ cx, cy });
    // With onDragOut left unset, leaving the circle does not end the press, so the note goes on
    // until the button is released.
    dragTo ({ 600.0f, 600.0f });
    EXPECT_TRUE (keyboard.isNoteOn (1, 60));
    EXPECT_TRUE (display.isPressed());

    release ({ 600.0f, 600.0f });
    EXPECT_FALSE (keyboard.isNoteOn (1, 60));
    EXPECT_EQ (recorder.events, juce::StringArray ({ "on 1 60 1", "off 1 60" }));
}

TEST_F (WaveformMouseTest, WithoutAKeyboardStateThePressIsStillTracked)
{
    // Undoes the fixture's connection. The recorder still listens to the keyboard, so its empty
    // list at the end shows that no note got through.
    display.keyboardState = nullptr;
    int dragOuts = 0;
    display.onDragOut = [&] { ++dragOuts; };

    press ({ cx, cy });
    EXPECT_TRUE (display.isPressed());
    dragTo ({ 600.0f, cy });
    // The drag-out callback does not depend on a note having been played.
    EXPECT_EQ (dragOuts, 1);
    release ({ 600.0f, cy });
    EXPECT_FALSE (display.isPressed());
    EXPECT_TRUE (recorder.events.isEmpty());
}
} // namespace
