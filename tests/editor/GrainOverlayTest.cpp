/*
 * Paints a GrainOverlay into images and checks the pixels it leaves, first with a two-pixel
 * texture whose halves are easy to tell apart, then with the built-in one. An invalid image has to
 * leave the sampled pixels transparent, and a hit test looks for the components underneath the
 * overlay. Each test builds its own overlay and gives it a size before painting or hit-testing,
 * since a component without an area would show nothing.
 */
#include "editor/GrainOverlay.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using widgettest::colourNear;

// The overlay covers the whole logical content.
constexpr int width = 400;
constexpr int height = 710;

/** Two opaque pixels side by side: white on the left, black on the right. */
juce::Image twoPixelTexture()
{
    juce::Image texture (juce::Image::ARGB, 2, 1, true);
    texture.setPixelAt (0, 0, juce::Colours::white);
    texture.setPixelAt (1, 0, juce::Colours::black);
    return texture;
}

TEST (GrainOverlay, StretchesItsTextureOverTheWholeAreaAtTwelvePercent)
{
    GrainOverlay overlay (twoPixelTexture());
    overlay.setSize (width, height);
    EXPECT_TRUE (overlay.isVisible());

    // 0.12 × 255 ≈ 31, with the framework's rounding of the opacity.
    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (widgettest::themeName (dark));
        const auto image = widgettest::paintComponent (overlay, dark);

        // Rows 2, 355 and 707 lie near both ends and in the middle, so a texture that kept its own
        // proportions would miss some of them. Columns 60 and 340 keep clear of x = 200, where
        // scaling may blend white into black.
        for (const int y : { 2, height / 2, height - 3 })
        {
            EXPECT_TRUE (colourNear (image.getPixelAt (60, y), juce::Colours::white.withAlpha ((juce::uint8) 31), 1)) << y;
            EXPECT_TRUE (colourNear (image.getPixelAt (width - 60, y), juce::Colours::black.withAlpha ((juce::uint8) 31), 1)) << y;
        }
    }
}

TEST (GrainOverlay, EmbeddedTextureIsAFaintVeil)
{
    GrainOverlay overlay;
    ASSERT_TRUE (overlay.getImage().isValid());
    EXPECT_EQ (overlay.getImage().getBounds(), juce::Rectangle<int> (960, 640));

    overlay.setSize (width, height);
    for (const bool dark : { true, false })
    {
        const auto image = widgettest::paintComponent (overlay, dark, "grain");

        // The texture's alpha averages about 44 / 255; at 12 % that is about 5 / 255 on screen,
        // in the texture's RGB (150, 146, 138).
        auto alphaSum = 0.0;
        for (int y = 100; y < 600; y += 3)
            for (int x = 40; x < 360; x += 3)
                alphaSum += image.getPixelAt (x, y).getAlpha();
        // Rows 100 to 598 and columns 40 to 358 in steps of 3 give 167 × 107 samples; if the loops
        // change, these divisors have to follow.
        const auto meanAlpha = alphaSum / (167.0 * 107.0);
        EXPECT_NEAR (meanAlpha, 0.12 * 44.0, 1.5) << widgettest::themeName (dark);
    }
}

TEST (GrainOverlay, InvalidTextureDrawsNothing)
{
    // Braces, because with parentheses this line would declare a function instead of an object.
    GrainOverlay overlay { juce::Image() };
    overlay.setSize (width, height);
    const auto image = widgettest::paintComponent (overlay, true);

    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (GrainOverlay, ClicksPassThroughItAndItsChildren)
{
    juce::Component content, button, childOfOverlay;
    content.setSize (width, height);
    content.setVisible (true);
    content.addAndMakeVisible (button);
    button.setBounds (10, 10, 100, 40);

    GrainOverlay overlay (twoPixelTexture());
    // addChildComponent leaves visibility alone, so the overlay takes part in the hit test only
    // because it made itself visible.
    content.addChildComponent (overlay);
    overlay.setBounds (content.getLocalBounds());
    overlay.addAndMakeVisible (childOfOverlay);
    childOfOverlay.setBounds (0, 0, width, height);
    overlay.toFront (false);

    EXPECT_EQ (content.getComponentAt (juce::Point<int> (50, 30)), &button);
    EXPECT_EQ (content.getComponentAt (juce::Point<int> (300, 300)), &content);
}
} // namespace
