#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

/*  The application icon: the instrument's round trigger as seen in its window, a dark disc with its
    outline and a soft highlight along the upper left, holding one kick's waveform in the accent
    colour: a short attack, a body that glides down in pitch, and a decay to silence.

    The icon is written as SVG (the scalable icon desktops prefer) and every PNG size is rendered
    from that very SVG, so the two can never disagree. Coordinates are in a 256 × 256 view box.
*/
namespace imagegen
{
namespace icon
{
constexpr double viewSize = 256.0;
constexpr double centre = 128.0;
constexpr double discRadius = 120.0;
constexpr double rimWidth = 6.0;

// The palette's panel, outline, highlight and accent colours (src/ui/Palette.h, dark theme).
constexpr const char* panelLight = "#2b2825";
constexpr const char* panelDark = "#161513";
constexpr const char* outline = "#433c34";
constexpr const char* highlight = "#5a5248";
constexpr const char* accent = "#ec6b21";

// The waveform spans the disc's middle; thick enough to stay visible at 16 × 16.
constexpr double waveLeft = 40.0, waveRight = 216.0;
constexpr double waveAmplitude = 66.0;
constexpr double waveStroke = 13.0;
constexpr int wavePoints = 160;

inline juce::String number (double value)
{
    return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

/** The kick's shape over t in 0..1: amplitude 0..1 and the phase in cycles. */
inline double kickSample (double t)
{
    constexpr double attack = 0.035;    // the click at the start, as a fraction of the width
    constexpr double decay = 0.42;      // the body dies away over the width
    constexpr double startCycles = 5.2; // cycles per width at the start ...
    constexpr double endCycles = 2.2;   // ... gliding down to this, like a real kick's pitch
    constexpr double glide = 0.25;      // how quickly the pitch settles
    constexpr double pi = 3.141592653589793;

    const auto envelope = (1.0 - std::exp (-t / attack)) * std::exp (-t / decay) * (1.0 - std::pow (t, 6.0));
    // Phase is the integral of the gliding frequency, so the wave stays continuous.
    const auto cycles = endCycles * t + (startCycles - endCycles) * glide * (1.0 - std::exp (-t / glide));
    return envelope * std::sin (2.0 * pi * cycles);
}
} // namespace icon

/** The icon as an SVG document. */
inline juce::String makeAppIconSvg()
{
    using namespace icon;

    juce::String wave;

    for (int i = 0; i <= wavePoints; ++i)
    {
        const auto t = (double) i / wavePoints;
        const auto x = waveLeft + t * (waveRight - waveLeft);
        const auto y = centre - waveAmplitude * kickSample (t);
        wave << (i == 0 ? "M" : " L") << number (x) << " " << number (y);
    }

    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        << "  <defs>\n"
        << "    <radialGradient id=\"panel\" gradientUnits=\"userSpaceOnUse\" cx=\"92\" cy=\"80\" r=\"190\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << panelLight << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << panelDark << "\"/>\n"
        << "    </radialGradient>\n"
        << "  </defs>\n"
        << "  <circle cx=\"128\" cy=\"128\" r=\"" << number (discRadius) << "\" fill=\"url(#panel)\"/>\n"
        << "  <circle cx=\"128\" cy=\"128\" r=\"" << number (discRadius - rimWidth / 2.0) << "\" fill=\"none\" stroke=\""
        << outline << "\" stroke-width=\"" << number (rimWidth) << "\"/>\n"
        // The highlight: an arc over the upper left, as on the trigger in the window.
        << "  <path d=\"M 30.4 102.5 A 101 101 0 0 1 102.5 30.4\" fill=\"none\" stroke=\"" << highlight
        << "\" stroke-width=\"4\" stroke-linecap=\"round\"/>\n"
        << "  <path d=\"" << wave << "\" fill=\"none\" stroke=\"" << accent << "\" stroke-width=\""
        << number (waveStroke) << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
        << "</svg>\n";
    return svg;
}

/** Renders an SVG document into size × size straight-alpha RGBA pixels; empty when it cannot be read. */
inline std::vector<juce::uint8> renderSvg (const juce::String& svg, int size)
{
    const auto xml = juce::parseXML (svg);

    if (xml == nullptr)
        return {};

    const auto drawable = juce::Drawable::createFromSVG (*xml);

    if (drawable == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) (size / icon::viewSize)));
        drawable->draw (g, 1.0f);
    }

    std::vector<juce::uint8> rgba ((size_t) size * (size_t) size * 4);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto colour = pixels.getPixelColour (x, y); // straight alpha
            auto* p = rgba.data() + ((size_t) y * (size_t) size + (size_t) x) * 4;
            p[0] = colour.getRed();
            p[1] = colour.getGreen();
            p[2] = colour.getBlue();
            p[3] = colour.getAlpha();
        }

    return rgba;
}
} // namespace imagegen
