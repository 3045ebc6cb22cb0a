/*
 * Turns a polled linear level into a smoothed row of lit segments. A timer tick reads the source,
 * maps the reading through a decibel scale to 0…1, moves displayLevel part of the way there and
 * repaints; paint only reads displayLevel. The tick stops its own timer at rest, and wakeOnLevel
 * restarts it using the same mapping.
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

namespace
{
float targetForLevel (float level, float gate, float floor)
{
    if (level <= gate)
        return 0.0f;

    // Level 0.1 is -20 dB, which gives 28 / 48 = 0.583 and, once settled, 16 lit segments of 28.
    const auto db = std::max (20.0f * std::log10 (level), floor);
    return juce::jlimit (0.0f, 1.0f, (db - floor) / -floor);
}
} // namespace

void SegmentedMeter::timerCallback()
{
    const auto level = levelSource ? levelSource() : 0.0f;
    const auto target = targetForLevel (level, levelGate, floorDb);

    const auto k = target > displayLevel ? riseCoefficient : fallCoefficient;
    displayLevel += (target - displayLevel) * k;

    // The fall covers only 12% of the remaining distance a tick, so this supplies the exact zero
    // that the stop test below compares against.
    if (displayLevel < snapToZeroBelow)
        displayLevel = 0.0f;

    repaint();

    // Dark and silent: this was the last picture to paint until the level rises again.
    if (displayLevel == 0.0f && target == 0.0f)
        stopTimer();
}

void SegmentedMeter::wakeOnLevel()
{
    if (isTimerRunning() || ! levelSource)
        return;

    if (targetForLevel (levelSource(), levelGate, floorDb) > 0.0f)
    {
        // Steps once now, so the first rise does not wait for a timer interval.
        timerCallback();
        startTimer (timerIntervalMs);
    }
}

void SegmentedMeter::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto pitch = (float) getWidth() / (float) numSegments;
    const auto segmentWidth = std::max (segmentFillRatio * pitch, minimumSegmentWidth);
    const auto height = (float) getHeight();
    const auto lit = getLitSegmentCount();
    const auto dark = isDarkTheme (*this);

    // No background: the gaps show whatever lies behind the meter.
    for (int i = 0; i < numSegments; ++i)
    {
        g.setColour (i < lit ? palette::accent() : palette::panelOutline (dark).brighter (unlitBrightening));
        g.fillRect ((float) i * pitch, 0.0f, segmentWidth, height);
    }
}
} // namespace qfx
