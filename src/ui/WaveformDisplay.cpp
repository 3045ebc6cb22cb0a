/*
 * Reduces a kick to one low and high pair per pixel column and paints those pairs as a closed
 * outline inside a circle, turning mouse presses into MIDI notes. setBuffer mixes the source to
 * mono and keeps it, so that rebuildPeaks can run again from the same samples when resized reports
 * a new size. paint works from the finished peaks and never touches the samples. The mouse
 * handlers share pressed and dragStarted, which together pair a press with a single note-off, sent
 * on release or when the drag leaves the circle.
 */
#include "ui/WaveformDisplay.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace qfx
{
namespace
{
// Must stay twice waveformHalfWidth: paint puts columns one pixel apart from the left end of the
// zero line, so another ratio would make the outline stop short of its right end or run past it.
constexpr float columnsPerDiameter = 0.92f; // peak columns across the circle
constexpr float waveformHalfWidth = 0.46f;  // outline and zero line reach ±0.46 d from the centre
constexpr float waveformAmplitude = 0.31f;  // full-height excursion A, as a fraction of d
constexpr float fullHeightSample = 0.85f;   // sample value that reaches A; louder is clipped
constexpr float washAlpha = 0.16f;          // accent wash at the very start of a flash
constexpr float washFadeSpeed = 3.0f;       // the wash is gone a third of the way into the flash
constexpr float pressedDarkening = 0.25f;
constexpr float rimThickness = 1.4f;
constexpr float highlightThickness = 1.2f;
// Arc angles run clockwise from the top, so 1.15 pi to 1.85 pi is 207 to 333 degrees, centred on
// 270.
constexpr float highlightStart = 1.15f * juce::MathConstants<float>::pi; // left side of the circle
constexpr float highlightEnd = 1.85f * juce::MathConstants<float>::pi;
constexpr juce::uint8 highlightAlpha = 0x21;
constexpr float clipInset = 2.0f;
constexpr juce::uint32 labelColour = 0xffaea79f;
constexpr float labelHeight = 12.5f;
constexpr float labelKerning = 0.16f;
constexpr float labelTop = 0.2f; // label box top, below the circle's top, as a fraction of d
constexpr float labelBoxHeight = 16.5f;
constexpr float zeroLineBrightening = 0.25f;
constexpr float waveformThickness = 1.2f;
constexpr float triggerVelocity = 1.0f;
} // namespace

WaveformDisplay::WaveformDisplay()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

WaveformDisplay::~WaveformDisplay() = default;

void WaveformDisplay::setBuffer (const juce::AudioBuffer<float>& source)
{
    const auto numChannels = source.getNumChannels();
    const auto numSamples = source.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
    {
        clear();
        return;
    }

    // avoidReallocating keeps the storage when the kick has the same length as the last one.
    buffer.setSize (1, numSamples, false, false, true);
    // setSize leaves old contents in reused storage, and the loop below adds to what is there.
    buffer.clear();

    for (int channel = 0; channel < numChannels; ++channel)
        buffer.addFrom (0, 0, source, channel, 0, numSamples);

    // Dividing the sum by the channel count keeps the mix within the source's range: 0.8 and 0.4
    // give 0.6. The early return rules out a zero count.
    buffer.applyGain (1.0f / (float) numChannels);

    rebuildPeaks();
    repaint();
}

void WaveformDisplay::clear()
{
    // Assigning a fresh buffer drops the storage, which a resize that avoids reallocating would
    // keep.
    buffer = juce::AudioBuffer<float>();
    peaks.clear();
    peaks.shrink_to_fit();
    repaint();
}

void WaveformDisplay::rebuildPeaks()
{
    peaks.clear();

    const auto numSamples = (juce::int64) buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // A 300 by 200 component gives 200 * 0.92 = 184 columns. Before layout the size is zero, and
    // the minimum of 1 keeps the divisions below valid.
    const auto columns = (juce::int64) std::max (1, (int) std::floor ((float) std::min (getWidth(), getHeight()) * columnsPerDiameter));
    const auto* samples = buffer.getReadPointer (0);
    peaks.reserve ((size_t) columns);

    for (juce::int64 k = 0; k < columns; ++k)
    {
        // 64-bit products: a long kick times a wide component overflows int.
        const auto first = k * numSamples / columns;
        // Each column takes at least one sample, so a kick shorter than the column count repeats
        // samples instead of leaving gaps: with 100 samples in 184 columns, columns 0 and 1 both
        // read sample 0.
        const auto end = std::min (numSamples, std::max (first + 1, (k + 1) * numSamples / columns));

        // Both start at zero, so every column reaches the zero line.
        float low = 0.0f, high = 0.0f;
        for (auto i = first; i < end; ++i)
        {
            low = std::min (low, samples[i]);
            high = std::max (high, samples[i]);
        }

        peaks.emplace_back (low, high);
    }
}

void WaveformDisplay::resized()
{
    rebuildPeaks();
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = std::min (w, h);
    const auto cx = w / 2.0f;
    const auto cy = h / 2.0f;
    const auto r = d / 2.0f;
    const juce::Rectangle<float> circle (cx - r, cy - r, d, d);
    const auto dark = isDarkTheme (*this);

    g.setColour (pressed ? palette::panel (dark).darker (pressedDarkening) : palette::panel (dark));
    g.fillEllipse (circle);

    const auto flashing = flashPhase < 1.0f;
    if (flashing)
    {
        // At phase 0.1 the wash is 0.7, giving an alpha of 0.112; from a third onwards it stays at
        // 0.
        const auto wash = std::max (1.0f - washFadeSpeed * flashPhase, 0.0f);
        if (wash > 0.001f)
        {
            g.setColour (palette::accent().withAlpha (washAlpha * wash));
            g.fillEllipse (circle);
        }
    }

    const auto rimSize = std::max (d - 1.0f, 0.0f);
    g.setColour (palette::panelOutline (dark));
    g.drawEllipse (cx - r + 0.5f, cy - r + 0.5f, rimSize, rimSize, rimThickness);

    juce::Path highlight;
    highlight.addCentredArc (cx, cy, r - 1.0f, r - 1.0f, 0.0f, highlightStart, highlightEnd, true);
    g.setColour (palette::textureHigh (dark).withAlpha (highlightAlpha));
    g.strokePath (highlight, juce::PathStrokeType (highlightThickness));

    {
        // The clip lasts until this block ends. It is needed because the circle is only about 0.2
        // d high either side of the centre at the outline's ends, while a loud sample there
        // reaches 0.31 d.
        const juce::Graphics::ScopedSaveState saved (g);
        const auto innerSize = std::max (d - 2.0f * clipInset, 0.0f);
        juce::Path inner;
        inner.addEllipse (cx - r + clipInset, cy - r + clipInset, innerSize, innerSize);
        g.reduceClipRegion (inner);

        g.setColour (juce::Colour (labelColour));
        g.setFont (Fonts::bold (labelHeight).withExtraKerningFactor (labelKerning));
        g.drawText ("KICK", juce::Rectangle<float> (cx - r, cy - r + labelTop * d, d, labelBoxHeight),
                    juce::Justification::centred, true);

        const auto left = cx - waveformHalfWidth * d;
        g.setColour (palette::panelOutline (dark).brighter (zeroLineBrightening));
        g.drawLine (left, cy, cx + waveformHalfWidth * d, cy, 1.0f);

        if (! peaks.empty())
        {
            const auto amplitude = waveformAmplitude * d;
            const auto yFor = [cy, amplitude] (float v) {
                // Screen y grows downwards, so positive samples are subtracted to go up. With d =
                // 200, a sample of 0.425 is half of full height and lands 31 pixels above the
                // centre.
                return cy - juce::jlimit (-1.0f, 1.0f, v / fullHeightSample) * amplitude;
            };

            const auto columns = (int) peaks.size();
            juce::Path outline;
            outline.preallocateSpace (3 * (2 * columns + 1));
            // The path runs left to right along the highs, then back along the lows, so closing it
            // joins the two at the left edge.
            outline.startNewSubPath (left, yFor (peaks[0].second));

            for (int j = 1; j < columns; ++j)
                outline.lineTo (left + (float) j, yFor (peaks[(size_t) j].second));

            for (int j = columns - 1; j >= 0; --j)
                outline.lineTo (left + (float) j, yFor (peaks[(size_t) j].first));

            outline.closeSubPath();

            // Unlike the wash, this blend lasts the whole flash, from accentBright at phase 0 to
            // the plain accent at 1.
            g.setColour (flashing ? palette::accent().interpolatedWith (palette::accentBright(), 1.0f - flashPhase)
                                  : palette::accent());
            g.strokePath (outline, juce::PathStrokeType (waveformThickness, juce::PathStrokeType::curved,
                                                         juce::PathStrokeType::rounded));
        }
    }
}

void WaveformDisplay::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    dragStarted = false;

    if (keyboardState != nullptr)
        keyboardState->noteOn (triggerChannel, triggerNote, triggerVelocity);

    repaint();
}

void WaveformDisplay::mouseDrag (const juce::MouseEvent& e)
{
    // Without a callback, leaving the circle changes nothing and the note holds until release.
    // dragStarted limits the callback to one call per press.
    if (dragStarted || ! onDragOut)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    if (e.position.getDistanceFrom ({ w / 2.0f, h / 2.0f }) <= std::min (w, h) / 2.0f)
        return;

    dragStarted = true;
    sendNoteOff();
    pressed = false;
    repaint();

    // Last: the callback may start a modal drag or even delete this component.
    onDragOut();
}

void WaveformDisplay::mouseUp (const juce::MouseEvent&)
{
    // A drag out of the circle has already sent the note-off and cleared pressed, so releasing
    // afterwards must not send another.
    if (pressed)
        sendNoteOff();

    pressed = false;
    dragStarted = false;
    repaint();
}

void WaveformDisplay::sendNoteOff()
{
    // Channel and note must match those in mouseDown, or the note would stay held.
    if (keyboardState != nullptr)
        keyboardState->noteOff (triggerChannel, triggerNote, 0.0f);
}
} // namespace qfx
