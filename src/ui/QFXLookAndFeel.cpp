/*
 * Colours and draws the stock widgets, and tells a component which theme it is in. Setting the
 * palette stores a theme flag and fills JUCE's colour table: stock widgets read the table, while
 * the slider code reads the flag and asks the palette directly, so the two have to change
 * together. Components reach the flag through the look and feel that applies to them. Rotary
 * sliders go through a static knob routine that gets theme and face image as arguments, so it can
 * be used without an instance.
 */
#include "ui/QFXLookAndFeel.h"

#include "ui/EmbeddedImage.h"
#include "ui/Palette.h"

#include <BinaryData.h>

namespace qfx
{
namespace
{
// Horizontal slider: a 5-pixel track inset by the thumb's radius at each end, a 15-pixel thumb.
constexpr float trackInset = 7.5f;
constexpr float trackHeight = 5.0f;
// Half the track height, which makes the track's ends semicircles.
constexpr float trackCorner = 2.5f;
constexpr float minimumTrackWidth = 1.0f;
constexpr float minimumVisibleFill = 0.5f; // a fill thinner than half a pixel is not drawn
constexpr float thumbDiameter = 15.0f;
constexpr float thumbRingDiameter = 14.0f;
// The stroke is centred on the 14-pixel ring, so its outer edge lies at 7 + 0.5 = 7.5 pixels,
// exactly the thumb's radius.
constexpr float thumbRingThickness = 1.0f;
constexpr float thumbRingAlpha = 0.55f;

// Knob: the disc leaves an 11-pixel margin for the scale ticks, and never shrinks below 6 pixels.
constexpr float knobMargin = 11.0f;
constexpr float minimumKnobRadius = 6.0f;
constexpr int tickIntervals = 10;         // eleven ticks, both ends included
// Ticks scale with the knob but the margin does not: they reach 0.207 R past the disc, which fits
// the 11 pixels up to a radius of about 53.
constexpr float tickOuterRadius = 1.207f; // radii as multiples of the knob radius
constexpr float tickInnerRadius = 1.057f;
constexpr float tickThickness = 1.4f;
constexpr float shadowRadius = 0.957f; // S, the shadow's base radius
constexpr float shadowOffsetX = 0.03f; // the light comes from the upper left (multiples of S)
constexpr float shadowOffsetY = 0.05f;
constexpr float shadowSpread = 0.045f;   // each shadow step widens the diameter by half of this ...
constexpr float shadowBaseAlpha = 0.05f; // ... and the outer step is the faintest:
constexpr float shadowAlphaRise = 0.16f; // alpha 0.05, then 0.13 for the inner step
constexpr float bodyRadius = 0.98f;      // multiple of S
constexpr float pointerLength = 0.83f;   // the pointer spans 18 % to 86 % of this share of R
constexpr float pointerStart = 0.18f;
constexpr float pointerEnd = 0.86f;
constexpr float pointerThickness = 0.115f; // multiple of R
constexpr float minimumPointerThickness = 2.4f;

// Font sizes of the stock widgets.
constexpr float buttonFontShare = 0.42f; // of the button's height ...
constexpr float maximumButtonFontHeight = 18.0f;
constexpr float buttonKerning = 0.08f;
constexpr float labelFontHeight = 17.0f;
constexpr float popupMenuFontHeight = 15.5f;
constexpr float comboBoxFontHeight = 19.5f;

constexpr float popupBackgroundBrightening = 0.06f;
constexpr float popupHighlightAlpha = 0.22f;

/** The point at `radius` from the centre along `angle` (clockwise from 12 o'clock). */
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle) noexcept
{
    // Screen y grows downwards, hence the minus: angle 0 gives the point straight above the
    // centre, and a quarter turn the point to its right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace

bool isDarkTheme (const juce::Component& component)
{
    // getLookAndFeel searches up through the parents and ends at JUCE's default, so a component
    // not yet placed in an editor may find another class here. The pointer cast then gives null
    // and the default theme is used.
    if (const auto* editorLook = dynamic_cast<const QFXLookAndFeel*> (&component.getLookAndFeel()))
        return editorLook->isDark();

    return darkTheme;
}

juce::Image knobImage()
{
    // Decoded once, and a failed decode is kept as well, with no second try. Copies of a
    // juce::Image share their pixels, so drawing into the returned image would change every knob.
    static const juce::Image image = decodeEmbeddedPng (BinaryData::knob_png, (size_t) BinaryData::knob_pngSize);
    return image;
}

QFXLookAndFeel::QFXLookAndFeel()
    : typefaceCache (Fonts::acquireCache())
{
    Fonts::makeDefault();
    // Called without an argument, so the look starts in the default theme until the owner passes
    // another one.
    applyPalette();
}

QFXLookAndFeel::~QFXLookAndFeel() = default;

// Can be called again at each theme change, as it rewrites every entry it owns. It only stores
// colours: repainting, and updating components that hold their own copies, is left to the caller.
void QFXLookAndFeel::applyPalette (bool dark)
{
    themeIsDark = dark;
    const auto transparent = juce::Colour (palette::transparent);

    setColour (juce::ComboBox::backgroundColourId, palette::panel (dark));
    setColour (juce::ComboBox::textColourId, palette::panelText (dark));
    // Also removes LookAndFeel_V4's outline from every text button.
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::ComboBox::arrowColourId, palette::mutedText());
    setColour (juce::ComboBox::buttonColourId, palette::panel (dark));
    setColour (juce::PopupMenu::backgroundColourId, palette::panel (dark).brighter (popupBackgroundBrightening));
    setColour (juce::PopupMenu::textColourId, palette::panelText (dark));
    setColour (juce::PopupMenu::highlightedBackgroundColourId,
               palette::accent().withAlpha (palette::alphaByte (popupHighlightAlpha)));
    setColour (juce::PopupMenu::highlightedTextColourId, palette::accentBright());
    setColour (juce::Slider::textBoxTextColourId, palette::backgroundText (dark));
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Label::textColourId, palette::backgroundText (dark));
}

juce::Font QFXLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font grows with the button up to the cap: a height of 34 gives 14.28, and from about 43
    // pixels on it stays at 18.
    return Fonts::semiBold (juce::jmin ((float) buttonHeight * buttonFontShare, maximumButtonFontHeight))
        .withExtraKerningFactor (buttonKerning);
}

juce::Font QFXLookAndFeel::getPopupMenuFont()
{
    return Fonts::regular (popupMenuFontHeight);
}

juce::Font QFXLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Fonts::regular (comboBoxFontHeight);
}

juce::Font QFXLookAndFeel::getLabelFont (juce::Label&)
{
    return Fonts::regular (labelFontHeight);
}

void QFXLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float minSliderPos, float maxSliderPos,
                                       juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The code below takes sliderPos as an x coordinate on a horizontal track, so other styles
    // have to leave here.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::ignoreUnused (minSliderPos, maxSliderPos);
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, 0.0f, 0.0f, style, slider);
        return;
    }

    const auto centreY = (float) y + (float) height / 2.0f;
    const auto trackLeft = (float) x + trackInset;
    // A width of 200 leaves a track of 185. A width of 10 would give -5; the minimum of 1 keeps
    // the limits of the clamp below in order.
    const auto trackWidth = juce::jmax ((float) width - 2.0f * trackInset, minimumTrackWidth);
    const auto trackTop = centreY - trackHeight / 2.0f;

    g.setColour (palette::accentDeep());
    g.fillRoundedRectangle (trackLeft, trackTop, trackWidth, trackHeight, trackCorner);

    // Holding the centre on the track keeps the whole thumb inside the slider: with x 0 and width
    // 200 it stops at 192.5, and its edge at 200.
    const auto thumbX = juce::jlimit (trackLeft, trackLeft + trackWidth, sliderPos);
    const auto filled = juce::jmax (thumbX - trackLeft, 0.0f);

    if (filled > minimumVisibleFill)
    {
        g.setColour (palette::accent());
        g.fillRoundedRectangle (juce::jmin (thumbX, trackLeft), trackTop, filled, trackHeight, trackCorner);
    }

    // Drawn after the track and the fill, so the thumb hides the place where the fill ends.
    g.setColour (palette::panelText (themeIsDark));
    g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre ({ thumbX, centreY }));

    g.setColour (palette::panel (themeIsDark).withAlpha (palette::alphaByte (thumbRingAlpha)));
    g.drawEllipse (juce::Rectangle<float> (thumbRingDiameter, thumbRingDiameter).withCentre ({ thumbX, centreY }),
                   thumbRingThickness);
}

void QFXLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider&)
{
    // The slider itself is not consulted, so a disabled or hovered knob looks like any other.
    drawKnob (g, { x, y, width, height }, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, knobImage(), themeIsDark);
}

// Paints from back to front: ticks, shadow, body, face, pointer. Each layer may cover the ones
// before it, so the pointer has to stay last or the face would hide it.
void QFXLookAndFeel::drawKnob (juce::Graphics& g, juce::Rectangle<int> area, float position,
                               float startAngle, float endAngle, const juce::Image& face, bool dark)
{
    const juce::Point<float> centre ((float) area.getX() + (float) area.getWidth() / 2.0f,
                                     (float) area.getY() + (float) area.getHeight() / 2.0f);
    // The shorter side decides, so the knob stays round in an oblong area: 120 x 100 gives 50 - 11
    // = 39. Below a side of 34 the radius stays at 6 and the margin shrinks instead.
    const auto radius = juce::jmax ((float) juce::jmin (area.getWidth(), area.getHeight()) / 2.0f - knobMargin,
                                    minimumKnobRadius);
    // Position is expected in 0 to 1 and is not clamped here. With angles from -2.4 to 2.4, a
    // position of 0.25 points to -1.2.
    const auto valueAngle = startAngle + position * (endAngle - startAngle);

    g.setColour (palette::knobTick (dark));

    // The bound is inclusive so that the last tick falls on the end angle; tick 5 marks the middle
    // of the range.
    for (int i = 0; i <= tickIntervals; ++i)
    {
        const auto angle = startAngle + ((float) i / (float) tickIntervals) * (endAngle - startAngle);
        g.drawLine ({ pointOnCircle (centre, tickOuterRadius * radius, angle),
                      pointOnCircle (centre, tickInnerRadius * radius, angle) },
                    tickThickness);
    }

    // Two soft steps of shadow, the wider and fainter first.
    const auto s = shadowRadius * radius;
    const auto shadowCentre = centre.translated (shadowOffsetX * s, shadowOffsetY * s);

    // Counting down puts the wide step underneath. For a radius of 39, S is about 37.3 and the
    // diameters are about 78.0 and then 76.3.
    for (int step = 2; step >= 1; --step)
    {
        const auto share = (float) step / 2.0f;
        const auto diameter = 2.0f * s * (1.0f + shadowSpread * share);
        g.setColour (juce::Colours::black.withAlpha (palette::alphaByte (shadowBaseAlpha + shadowAlphaRise * (1.0f - share))));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (shadowCentre));
    }

    // Painted whether or not there is a face, so a knob without one still has a solid disc, of
    // about 0.94 R.
    g.setColour (palette::knobBody());
    g.fillEllipse (juce::Rectangle<float> (2.0f * bodyRadius * s, 2.0f * bodyRadius * s).withCentre (centre));

    // The casts cut position and size to whole pixels: in a 101 x 100 area the left edge of 11.5
    // becomes 11. The whole image is scaled to the knob's diameter, whatever its own size.
    if (face.isValid())
        g.drawImage (face, (int) (centre.x - radius), (int) (centre.y - radius), (int) (2.0f * radius), (int) (2.0f * radius),
                     0, 0, face.getWidth(), face.getHeight());

    // For a radius of 39 the line runs from about 5.8 to 27.8 pixels from the centre, and the
    // round caps add half the thickness at each end.
    juce::Path pointer;
    pointer.startNewSubPath (pointOnCircle (centre, pointerLength * pointerStart * radius, valueAngle));
    pointer.lineTo (pointOnCircle (centre, pointerLength * pointerEnd * radius, valueAngle));

    g.setColour (palette::accent());
    // The minimum takes over below a radius of about 21, where 0.115 R would be thinner than 2.4
    // pixels.
    g.strokePath (pointer, { juce::jmax (pointerThickness * radius, minimumPointerThickness),
                             juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}
} // namespace qfx
