#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

/*  Offscreen painting, pixel checks and synthesised mouse events for the component tests. */
namespace widgettest
{
/** Sets the process-wide theme for one scope and puts the old value back. */
struct ThemeScope
{
    explicit ThemeScope (bool dark) : previous (qfx::darkTheme) { qfx::darkTheme = dark; }
    ~ThemeScope() { qfx::darkTheme = previous; }

    const bool previous;
};

inline const char* themeName (bool dark) { return dark ? "dark" : "light"; }

/** Writes `image` as NAME.png into $DUVO_UI_SNAPSHOTS when that is set, for looking at by eye. */
inline void saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto* folder = std::getenv ("DUVO_UI_SNAPSHOTS");
    if (folder == nullptr || *folder == 0)
        return;

    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *stream);
}

/** The component painted at its own size onto a transparent image in the given theme. */
inline juce::Image paintComponent (juce::Component& component, bool dark, const juce::String& snapshotName = {})
{
    const ThemeScope theme (dark);
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }

    if (snapshotName.isNotEmpty())
        saveSnapshot (image, snapshotName + "-" + themeName (dark));

    return image;
}

/** True when every channel, alpha included, is within `tolerance` of the expected colour. */
inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 0)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour 0x" << actual.toString() << ", expected 0x" << expected.toString()
                                         << " (tolerance " << tolerance << ")";
}

/** Sum of coverage (alpha / 255) over pixels [x0, x1) of row y. */
inline float rowInk (const juce::Image& image, int y, int x0, int x1)
{
    auto sum = 0.0f;
    for (int x = x0; x < x1; ++x)
        sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}

/** Coverage-weighted mean of pixel-centre x over [x0, x1) of row y: where a thin stroke lies. */
inline float rowInkCentre (const juce::Image& image, int y, int x0, int x1)
{
    auto weighted = 0.0f, total = 0.0f;
    for (int x = x0; x < x1; ++x)
    {
        const auto a = image.getPixelAt (x, y).getFloatAlpha();
        weighted += a * ((float) x + 0.5f);
        total += a;
    }
    return total > 0.0f ? weighted / total : -1.0f;
}

/** Coverage-weighted mean of pixel-centre y over [y0, y1) of column x. */
inline float columnInkCentre (const juce::Image& image, int x, int y0, int y1)
{
    auto weighted = 0.0f, total = 0.0f;
    for (int y = y0; y < y1; ++y)
    {
        const auto a = image.getPixelAt (x, y).getFloatAlpha();
        weighted += a * ((float) y + 0.5f);
        total += a;
    }
    return total > 0.0f ? weighted / total : -1.0f;
}

/** A left-button mouse event on `component` at `position`, the press having begun at `downPosition`,
    with any `keys` (Shift, Ctrl, ...) held besides. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                                    juce::ModifierKeys keys = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             keys.withFlags (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                             position != downPosition);
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position)
{
    return mouseEvent (component, position, position);
}
} // namespace widgettest
