#include "ui/Palette.h"
#include "ui/PreviewImages.h"
#include "ui/QFXLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** Restores the process-wide theme after each test. */
class QFXLookAndFeelTest : public ::testing::Test
{
protected:
    void TearDown() override { qfx::darkTheme = savedTheme; }

    const bool savedTheme = qfx::darkTheme;
};

juce::Image blankImage (int width, int height)
{
    return { juce::Image::ARGB, width, height, true };
}

juce::Image paintComponent (juce::Component& component)
{
    auto image = blankImage (component.getWidth(), component.getHeight());
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "0x" << actual.toDisplayString (true) << " is not 0x"
                                         << expected.toDisplayString (true) << " (tolerance " << tolerance << ")";
}

/** Calls `check` for every pixel whose centre lies on the segment from radius r0 to r1 along
    `angle` (clockwise from 12 o'clock), within `maxOffset` of it; returns how many it visited. */
int forPixelsAlong (const juce::Image& image, juce::Point<float> centre, float angle, float r0, float r1,
                    float maxOffset, const std::function<void (int, int)>& check)
{
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    int visited = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto d = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - centre;
            const auto along = d.x * direction.x + d.y * direction.y;
            const auto across = std::abs (d.x * direction.y - d.y * direction.x);

            if (along >= r0 && along <= r1 && across <= maxOffset)
            {
                check (x, y);
                ++visited;
            }
        }
    }

    return visited;
}

/** The pixel with the highest alpha within one pixel of a point. */
juce::Point<int> strongestPixelNear (const juce::Image& image, juce::Point<float> p)
{
    juce::Point<int> best ((int) p.x, (int) p.y);

    for (int y = (int) p.y - 1; y <= (int) p.y + 1; ++y)
        for (int x = (int) p.x - 1; x <= (int) p.x + 1; ++x)
            if (image.getPixelAt (x, y).getAlpha() > image.getPixelAt (best.x, best.y).getAlpha())
                best = { x, y };

    return best;
}

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

float knobRadiusFor (int width, int height)
{
    return juce::jmax ((float) juce::jmin (width, height) / 2.0f - 11.0f, 6.0f);
}

struct RotaryCase
{
    bool dark;
    double value;
};

class QFXKnobTest : public QFXLookAndFeelTest,
                    public ::testing::WithParamInterface<RotaryCase>
{
};

// The knob as the editor places it (68 × 68, no text box, the slider's default rotary arc):
// the pointer at the value's angle and nowhere else, eleven ticks just outside the disc, nothing
// painted beyond them.
TEST_P (QFXKnobTest, PointerAndTicksSitWhereTheValueAndArcPutThem)
{
    const auto [dark, value] = GetParam();
    qfx::darkTheme = dark;
    qfx::QFXLookAndFeel lookAndFeel;

    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (0.0, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    slider.setSize (68, 68);

    const auto image = paintComponent (slider);
    previews::save (image, juce::String ("knob-") + (dark ? "dark-" : "light-") + juce::String (value));

    const auto arc = slider.getRotaryParameters();
    const auto start = arc.startAngleRadians, end = arc.endAngleRadians;
    const juce::Point<float> centre (34.0f, 34.0f);
    const auto radius = 23.0f;
    const auto angleFor = [&] (double v) { return start + (float) v * (end - start); };

    // The pointer: accent along its middle stretch (the stroke is 2.6 px wide, so pixels whose
    // centres lie within half a pixel of its line are fully covered).
    const auto pointerFrom = 0.83f * 0.25f * radius, pointerTo = 0.83f * 0.8f * radius;
    const auto onPointer = forPixelsAlong (image, centre, angleFor (value), pointerFrom, pointerTo, 0.5f,
                                           [&] (int x, int y) {
                                               EXPECT_TRUE (coloursMatch (image.getPixelAt (x, y), qfx::palette::accent(), 2))
                                                   << "pointer pixel " << x << ", " << y;
                                           });
    EXPECT_GE (onPointer, 8);

    // ... and not at the other values' angles.
    for (const auto other : { 0.0, 0.5, 1.0 })
    {
        if (juce::approximatelyEqual (other, value))
            continue;

        forPixelsAlong (image, centre, angleFor (other), pointerFrom, pointerTo, 0.5f, [&] (int x, int y) {
            EXPECT_FALSE (coloursMatch (image.getPixelAt (x, y), qfx::palette::accent(), 20))
                << "stray accent at " << x << ", " << y;
        });
    }

    // Ticks: the tick colour at each of the eleven angles, halfway between 1.057 R and 1.207 R;
    // nothing between them, nor in the gap at the bottom.
    const auto tickRadius = 0.5f * (1.057f + 1.207f) * radius;
    const auto tickColour = qfx::palette::knobTick();

    for (int i = 0; i <= 10; ++i)
    {
        const auto angle = start + (float) i / 10.0f * (end - start);
        const auto p = strongestPixelNear (image, onCircle (centre, tickRadius, angle));
        const auto c = image.getPixelAt (p.x, p.y);

        EXPECT_GE (c.getAlpha(), tickColour.getAlpha() / 2) << "tick " << i;
        EXPECT_TRUE (coloursMatch (c.withAlpha (tickColour.getAlpha()), tickColour, 6)) << "tick " << i;

        if (i < 10)
        {
            const auto between = onCircle (centre, tickRadius, angle + 0.05f * (end - start));
            EXPECT_EQ (image.getPixelAt ((int) between.x, (int) between.y).getAlpha(), 0) << "after tick " << i;
        }
    }

    const auto bottom = onCircle (centre, tickRadius, pi);
    EXPECT_EQ (image.getPixelAt ((int) bottom.x, (int) bottom.y).getAlpha(), 0);

    int paintedBeyondTicks = 0;

    for (int y = 0; y < 68; ++y)
        for (int x = 0; x < 68; ++x)
            if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre) > 1.207f * radius + 1.0f)
                paintedBeyondTicks += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    EXPECT_EQ (paintedBeyondTicks, 0);
}

INSTANTIATE_TEST_SUITE_P (ValuesAndThemes, QFXKnobTest,
                          ::testing::Values (RotaryCase { true, 0.0 }, RotaryCase { true, 0.5 }, RotaryCase { true, 1.0 },
                                             RotaryCase { false, 0.0 }, RotaryCase { false, 0.5 }, RotaryCase { false, 1.0 }),
                          [] (const ::testing::TestParamInfo<RotaryCase>& param) {
                              return std::string (param.param.dark ? "Dark" : "Light") + "Value"
                                     + std::to_string (juce::roundToInt (param.param.value * 100.0)) + "Percent";
                          });

// The radius follows the component's smaller side, less the 11-pixel tick margin, but never
// drops below 6: the painted extent ends where the ticks end, at 1.207 R.
TEST_F (QFXLookAndFeelTest, KnobRadiusFollowsTheSmallerSideWithAMinimumOfSix)
{
    qfx::QFXLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5, juce::dontSendNotification);

    struct Size
    {
        int width, height;
        float radius;
    };

    for (const auto size : { Size { 20, 20, 6.0f }, Size { 33, 33, 6.0f }, Size { 34, 34, 6.0f },
                             Size { 40, 40, 9.0f }, Size { 68, 68, 23.0f }, Size { 90, 50, 14.0f } })
    {
        ASSERT_FLOAT_EQ (knobRadiusFor (size.width, size.height), size.radius);
        slider.setSize (size.width, size.height);
        const auto image = paintComponent (slider);
        const juce::Point<float> centre ((float) size.width / 2.0f, (float) size.height / 2.0f);

        float furthest = 0.0f;
        bool tickBeyondDisc = false;

        for (int y = 0; y < size.height; ++y)
        {
            for (int x = 0; x < size.width; ++x)
            {
                const auto c = image.getPixelAt (x, y);

                if (c.getAlpha() == 0)
                    continue;

                const auto distance = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre);
                furthest = juce::jmax (furthest, distance);

                if (distance > 1.1f * size.radius && coloursMatch (c.withAlpha (qfx::palette::knobTick().getAlpha()), qfx::palette::knobTick(), 8))
                    tickBeyondDisc = true;
            }
        }

        // A pixel is touched when its centre lies within ~0.75 px of a tick's far end.
        EXPECT_NEAR (furthest, 1.207f * size.radius, 0.8f) << size.width << " x " << size.height;
        EXPECT_TRUE (tickBeyondDisc) << size.width << " x " << size.height;
    }

    // Under 34 × 34 the ticks reach radius 7.24.
    EXPECT_NEAR (1.207f * knobRadiusFor (30, 30), 7.24f, 0.01f);
}

// Without a face image the knob still shows its ticks, its shadow (down and to the right of the
// disc), the body disc and the pointer; with the image, the face covers the body.
TEST_F (QFXLookAndFeelTest, KnobWithoutFaceImageKeepsShadowBodyAndPointer)
{
    for (const auto dark : { true, false })
    {
        qfx::darkTheme = dark;
        const juce::Rectangle<int> area (0, 0, 68, 68);

        auto plain = blankImage (68, 68);
        {
            juce::Graphics g (plain);
            qfx::QFXLookAndFeel::drawKnob (g, area, 0.5f, 1.2f * pi, 2.8f * pi, {}); // pointer straight up
        }
        previews::save (plain, dark ? "knob-no-face-dark" : "knob-no-face-light");

        const auto body = qfx::palette::knobBody();
        EXPECT_TRUE (coloursMatch (plain.getPixelAt (34, 44), body)) << "body below the centre";
        EXPECT_TRUE (coloursMatch (plain.getPixelAt (24, 34), body)) << "body left of the centre";
        EXPECT_TRUE (coloursMatch (plain.getPixelAt (34, 24), qfx::palette::accent(), 2)) << "pointer";

        // Shadow: both steps overlap just below the disc (alpha 0x0D, then 0x21 over it) ...
        const auto below = plain.getPixelAt (34, 56);
        EXPECT_NEAR (below.getAlpha(), 0x0d + 0x21 * (255 - 0x0d) / 255, 2);
        EXPECT_LE (below.getRed() + below.getGreen() + below.getBlue(), 6);
        // ... while the same distance above the disc is clear.
        EXPECT_EQ (plain.getPixelAt (34, 11).getAlpha(), 0);

        const auto tick = strongestPixelNear (plain, { 34.0f, 34.0f - 26.0f });
        EXPECT_TRUE (coloursMatch (plain.getPixelAt (tick.x, tick.y).withAlpha (qfx::palette::knobTick().getAlpha()), qfx::palette::knobTick(), 6));

        auto withFace = blankImage (68, 68);
        {
            juce::Graphics g (withFace);
            qfx::QFXLookAndFeel::drawKnob (g, area, 0.5f, 1.2f * pi, 2.8f * pi, qfx::knobImage());
        }
        EXPECT_FALSE (coloursMatch (withFace.getPixelAt (34, 44), body, 4)) << "the face covers the body";
        EXPECT_TRUE (coloursMatch (withFace.getPixelAt (34, 24), qfx::palette::accent(), 2)) << "pointer over the face";
    }
}

TEST_F (QFXLookAndFeelTest, KnobImageIsALightDiscFillingItsSquare)
{
    const auto image = qfx::knobImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 512);
    EXPECT_EQ (image.getHeight(), 512);
    EXPECT_TRUE (image.hasAlphaChannel());
    EXPECT_EQ (image.getPixelData(), qfx::knobImage().getPixelData()) << "decoded once, then shared";

    for (const auto corner : { juce::Point<int> (0, 0), { 511, 0 }, { 0, 511 }, { 511, 511 }, { 60, 60 }, { 450, 452 } })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();

    // The disc touches all four sides and is opaque inside.
    for (const auto edge : { juce::Point<int> (0, 256), { 511, 256 }, { 256, 0 }, { 256, 511 } })
        EXPECT_GT (image.getPixelAt (edge.x, edge.y).getAlpha(), 100) << edge.toString();

    double brightness = 0.0;
    int opaque = 0;

    for (int y = 0; y < 512; y += 4)
        for (int x = 0; x < 512; x += 4)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255)
            {
                brightness += c.getPerceivedBrightness();
                ++opaque;
            }

    EXPECT_GT (opaque, (int) (0.7 * 128 * 128));
    EXPECT_GT (brightness / opaque, 0.6) << "light metal";

    // A dark ring between the centre and the rim, on every side.
    for (const auto angle : { 0.0f, 0.5f * pi, pi, 1.5f * pi })
    {
        float darkest = 1.0f;

        for (float r = 0.6f; r < 0.95f; r += 0.002f)
        {
            const auto p = onCircle ({ 256.0f, 256.0f }, r * 256.0f, angle);
            darkest = juce::jmin (darkest, image.getPixelAt ((int) p.x, (int) p.y).getPerceivedBrightness());
        }

        EXPECT_LT (darkest, 0.45f) << "angle " << angle;
    }
}

/** Paints the horizontal slider at the OUTPUT slider's size, over black so every pixel is opaque. */
juce::Image paintHorizontal (qfx::QFXLookAndFeel& lookAndFeel, juce::Slider& slider, int width, float sliderPos)
{
    auto image = blankImage (width, 20);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    lookAndFeel.drawLinearSlider (g, 0, 0, width, 20, sliderPos, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    return image;
}

/** How orange a pixel is: the accent has red − green 129, the track 39 and the thumb at most 15. */
int redOverGreen (juce::Colour c)
{
    return (int) c.getRed() - (int) c.getGreen();
}

TEST_F (QFXLookAndFeelTest, HorizontalSliderDrawsTrackFillAndThumb)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    for (const auto dark : { true, false })
    {
        qfx::darkTheme = dark;
        qfx::QFXLookAndFeel lookAndFeel;

        // Track from 7.5 to 238.5, rows 7.5 to 12.5; thumb at 120.
        const auto image = paintHorizontal (lookAndFeel, slider, 246, 120.0f);
        previews::save (image, dark ? "output-dark" : "output-light");

        EXPECT_TRUE (coloursMatch (image.getPixelAt (40, 10), qfx::palette::accent())) << "fill";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (10, 8), qfx::palette::accent())) << "fill, left end";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (200, 10), qfx::palette::accentDeep())) << "track";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (200, 11), qfx::palette::accentDeep())) << "track";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (120, 10), qfx::palette::panelText())) << "thumb";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (120, 4), qfx::palette::panelText())) << "thumb";
        EXPECT_LT (image.getPixelAt (126, 10).getPerceivedBrightness(),
                   qfx::palette::panelText().getPerceivedBrightness() - 0.08f)
            << "ring around the thumb";

        for (const auto outside : { juce::Point<int> (200, 5), { 200, 14 }, { 3, 10 }, { 243, 10 }, { 120, 0 }, { 120, 19 } })
            EXPECT_TRUE (coloursMatch (image.getPixelAt (outside.x, outside.y), juce::Colours::black)) << outside.toString();
    }
}

// The thumb stays on the track, and the accent fill appears only once more than half a pixel of
// it is visible: none at the minimum.
TEST_F (QFXLookAndFeelTest, HorizontalSliderClampsTheThumbAndHidesAnEmptyFill)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    qfx::QFXLookAndFeel lookAndFeel;

    struct Case
    {
        int width;
        float sliderPos;
        int thumbPixel;
        bool accentVisible;
    };

    for (const auto c : { Case { 246, 0.0f, 7, false }, // the real minimum: x of the slider area
                          Case { 246, -50.0f, 7, false },
                          Case { 246, 7.9f, 7, false },
                          Case { 246, 40.0f, 40, true },
                          Case { 246, 500.0f, 238, true },
                          Case { 10, 100.0f, 8, false } }) // 1-pixel track under the thumb
    {
        const auto image = paintHorizontal (lookAndFeel, slider, c.width, c.sliderPos);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (c.thumbPixel, 10), qfx::palette::panelText()))
            << "thumb for " << c.sliderPos << " at width " << c.width;

        int orange = 0;

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < c.width; ++x)
                orange = juce::jmax (orange, redOverGreen (image.getPixelAt (x, y)));

        if (c.accentVisible)
            EXPECT_GE (orange, 127) << c.sliderPos;
        else
            EXPECT_LE (orange, 41) << c.sliderPos;
    }
}

// Only the horizontal style is ours: the slider drawing of the other linear styles is
// LookAndFeel_V4's, pixel for pixel. (A bar slider's value text is a label, drawn in our label
// font, so the bars are compared through the drawing call itself.)
TEST_F (QFXLookAndFeelTest, OtherLinearStylesLookExactlyLikeLookAndFeelV4)
{
    qfx::QFXLookAndFeel ours;
    juce::LookAndFeel_V4 framework;

    auto countDifferences = [] (const juce::Image& a, const juce::Image& b, int& painted) {
        int differing = 0;
        painted = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                painted += a.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
            }

        return differing;
    };

    struct Case
    {
        juce::Slider::SliderStyle style;
        int width, height;
    };

    for (const auto c : { Case { juce::Slider::LinearVertical, 30, 150 },
                          Case { juce::Slider::LinearBar, 150, 24 },
                          Case { juce::Slider::LinearBarVertical, 24, 150 } })
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.3, juce::dontSendNotification);
        slider.setSize (c.width, c.height);

        auto drawWith = [&] (juce::LookAndFeel& lookAndFeel) {
            const auto area = lookAndFeel.getSliderLayout (slider).sliderBounds;
            auto image = blankImage (c.width, c.height);
            juce::Graphics g (image);
            lookAndFeel.drawLinearSlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          (float) slider.getPositionOfValue (0.3),
                                          (float) slider.getPositionOfValue (0.0),
                                          (float) slider.getPositionOfValue (1.0), c.style, slider);
            return image;
        };

        int painted = 0;
        EXPECT_EQ (countDifferences (drawWith (ours), drawWith (framework), painted), 0) << "style " << (int) c.style;
        EXPECT_GT (painted, 50) << "style " << (int) c.style;

        if (c.style == juce::Slider::LinearVertical)
        {
            // The whole component too: nothing else of ours shows on a vertical slider.
            slider.setLookAndFeel (&ours);
            const auto mine = paintComponent (slider);
            slider.setLookAndFeel (&framework);
            const auto theirs = paintComponent (slider);
            slider.setLookAndFeel (nullptr);
            EXPECT_EQ (countDifferences (mine, theirs, painted), 0);
            EXPECT_GT (painted, 50);
        }
    }
}

TEST_F (QFXLookAndFeelTest, ColourTableFollowsTheTheme)
{
    struct Entry
    {
        int id;
        juce::uint32 dark, light;
    };
    const Entry table[] = {
        { juce::ComboBox::backgroundColourId, 0xff161513, 0xff20211d },
        { juce::ComboBox::textColourId, 0xffe9dac2, 0xffdddad0 },
        { juce::ComboBox::outlineColourId, 0x00000000, 0x00000000 },
        { juce::ComboBox::arrowColourId, 0xff8a8074, 0xff8a8074 },
        { juce::ComboBox::buttonColourId, 0xff161513, 0xff20211d },
        { juce::PopupMenu::backgroundColourId, 0xff232220, 0xff2c2d29 },
        { juce::PopupMenu::textColourId, 0xffe9dac2, 0xffdddad0 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x38ec6b21, 0x38ec6b21 },
        { juce::PopupMenu::highlightedTextColourId, 0xffff843d, 0xffff843d },
        { juce::Slider::textBoxTextColourId, 0xffb4ae9f, 0xff55534b },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000, 0x00000000 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000, 0x00000000 },
        { juce::Label::textColourId, 0xffb4ae9f, 0xff55534b },
    };

    auto expectTable = [&] (const qfx::QFXLookAndFeel& lookAndFeel, bool dark) {
        for (const auto& e : table)
            EXPECT_EQ (lookAndFeel.findColour (e.id).getARGB(), dark ? e.dark : e.light)
                << "colour id 0x" << juce::String::toHexString (e.id) << (dark ? " dark" : " light");
    };

    qfx::darkTheme = true;
    qfx::QFXLookAndFeel lookAndFeel;
    expectTable (lookAndFeel, true);

    qfx::darkTheme = false;
    lookAndFeel.applyPalette();
    expectTable (lookAndFeel, false);

    qfx::darkTheme = true;
    lookAndFeel.applyPalette();
    expectTable (lookAndFeel, true);

    // A transparent outline colour means LookAndFeel_V4 draws text buttons without an outline.
    juce::TextButton button ("OK");
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    button.setSize (60, 24);
    const auto image = paintComponent (button);
    const auto edge = image.getPixelAt (30, 0); // half covered by the fill, where an outline would be drawn
    EXPECT_GT (edge.getAlpha(), 60);
    EXPECT_TRUE (coloursMatch (edge.withAlpha ((juce::uint8) 255), juce::Colours::white, 3)) << "no outline on the edge";
    button.setLookAndFeel (nullptr);
}

TEST_F (QFXLookAndFeelTest, WidgetFontsAreTheEmbeddedCuts)
{
    qfx::QFXLookAndFeel lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;

    struct Case
    {
        const char* what;
        juce::Font font;
        juce::Font cut;
        float height;
        float kerning;
    };

    for (const auto& c : { Case { "button 30", lookAndFeel.getTextButtonFont (button, 30), qfx::Fonts::semiBold (1), 12.6f, 0.08f },
                           Case { "button 50", lookAndFeel.getTextButtonFont (button, 50), qfx::Fonts::semiBold (1), 18.0f, 0.08f },
                           Case { "popup menu", lookAndFeel.getPopupMenuFont(), qfx::Fonts::regular (1), 15.5f, 0.0f },
                           Case { "combo box", lookAndFeel.getComboBoxFont (box), qfx::Fonts::regular (1), 19.5f, 0.0f } })
    {
        // The look and feel keeps the cache alive, so every request yields the same typeface object.
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.cut.getTypefacePtr().get()) << c.what;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.what;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning) << c.what;
    }
}

// Every label is drawn in Regular 17, whatever font it holds: a label given Bold 19 under our look
// and feel paints exactly what a label holding Regular 17 paints under the framework's.
TEST_F (QFXLookAndFeelTest, LabelsDrawInRegular17WhateverTheirOwnFont)
{
    qfx::QFXLookAndFeel ours;
    juce::LookAndFeel_V4 framework;

    auto makeLabel = [] (juce::Font font) {
        auto label = std::make_unique<juce::Label> ("label", "Punchy 808");
        label->setFont (font);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setJustificationType (juce::Justification::centred);
        label->setSize (160, 30);
        return label;
    };

    auto bold = makeLabel (qfx::Fonts::bold (19));
    auto regular = makeLabel (qfx::Fonts::regular (17));

    const auto labelFont = ours.getLabelFont (*bold);
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 17.0f);
    EXPECT_EQ (labelFont.getTypefacePtr().get(), qfx::Fonts::regular (17).getTypefacePtr().get());

    bold->setLookAndFeel (&ours);
    regular->setLookAndFeel (&framework);
    const auto underOurs = paintComponent (*bold);
    const auto reference = paintComponent (*regular);
    regular->setLookAndFeel (&ours);
    const auto regularUnderOurs = paintComponent (*regular);
    bold->setLookAndFeel (&framework);
    const auto boldUnderFramework = paintComponent (*bold);
    bold->setLookAndFeel (nullptr);
    regular->setLookAndFeel (nullptr);
    previews::save (underOurs, "label-bold19-under-qfx");
    previews::save (boldUnderFramework, "label-bold19-under-v4");

    int differing = 0, differingFromBold = 0, inked = 0;

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 160; ++x)
        {
            inked += underOurs.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            differing += underOurs.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;
            differing += regularUnderOurs.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;
            differingFromBold += underOurs.getPixelAt (x, y) != boldUnderFramework.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_GT (inked, 100);
    EXPECT_EQ (differing, 0);
    EXPECT_GT (differingFromBold, 50) << "the label's own font would have looked different";
}
} // namespace
