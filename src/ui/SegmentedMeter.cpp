/*
 * Each timer tick turns the source's linear level into a position from 0 to 1 on the decibel
 * scale, eases the stored display level towards it and asks for a repaint, which lights segments
 * from that stored level alone.
 */
#include "ui/SegmentedMeter.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace qfx
{
SegmentedMeter::SegmentedMeter (std::function<float()> source)
    : levelSource (std::move (source))
{
    setInterceptsMouseClicks (false, false);
    startTimer (timerIntervalMs);
}

SegmentedMeter::~SegmentedMeter()
{
    stopTimer();
}

int SegmentedMeter::getLitSegmentCount() const noexcept
{
    return juce::roundToInt (displayLevel * (float) numSegments);
}

void SegmentedMeter::timerCallback()
{
    const auto level = levelSource ? levelSource() : 0.0f;

    auto target = 0.0f;
    if (level > levelGate)
    {
        // A level of 0.1 is -20 dB, so the target is 28 / 48 = 0.583, which settles at 16 of 28
        // lit segments.
        const auto db = std::max (20.0f * std::log10 (level), floorDb);
        target = juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
    }

    const auto k = target > displayLevel ? riseCoefficient : fallCoefficient;
    displayLevel += (target - displayLevel) * k;

    if (displayLevel < snapToZeroBelow)
        displayLevel = 0.0f;

    repaint();
}

void SegmentedMeter::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto pitch = (float) getWidth() / (float) numSegments;
    // Below a pitch of about 1.5 pixels the one-pixel minimum takes over.
    const auto segmentWidth = std::max (segmentFillRatio * pitch, minimumSegmentWidth);
    const auto height = (float) getHeight();
    const auto lit = getLitSegmentCount();

    // No background: the gaps show whatever lies behind the meter.
    for (int i = 0; i < numSegments; ++i)
    {
        g.setColour (i < lit ? palette::accent() : palette::panelOutline().brighter (unlitBrightening));
        g.fillRect ((float) i * pitch, 0.0f, segmentWidth, height);
    }
}
} // namespace qfx
