#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qfx
{
/** The output meter: a row of segments lit from the left on a 48 dB scale. It polls its level
    source on its own timer and smooths the reading with a fast rise and a slow fall. It never
    takes mouse input, so clicks reach whatever lies behind it.

    At rest (nothing lit and a silent source) the timer stops, so an idle window costs nothing;
    the source is then looked at on the display's refresh, which the window's peer runs anyway,
    and the timer starts again as soon as it has something to show.
*/
class SegmentedMeter : public juce::Component,
                       public juce::Timer
{
public:
    static constexpr int numSegments = 28;
    static constexpr float floorDb = -48.0f;
    static constexpr float riseCoefficient = 0.6f;
    static constexpr float fallCoefficient = 0.12f;
    static constexpr float snapToZeroBelow = 0.0015f; // stops an endless tail of tiny repaints
    static constexpr float levelGate = 1.0e-6f;       // at or below this the source counts as silent
    static constexpr int timerIntervalMs = 33;
    static constexpr float segmentFillRatio = 0.66f;
    static constexpr float minimumSegmentWidth = 1.0f;
    static constexpr float unlitBrightening = 0.18f;

    /** `levelSource` returns the linear output level (1 = 0 dBFS); it may be empty. */
    explicit SegmentedMeter (std::function<float()> levelSource);
    ~SegmentedMeter() override;

    /** The smoothed, normalised level being drawn (0 … 1). */
    float getDisplayLevel() const noexcept { return displayLevel; }

    /** How many segments the current level lights. */
    int getLitSegmentCount() const noexcept;

    /** One poll of the source: moves the display level towards it and repaints; stops the
        timer once the display is at rest on a silent source. */
    void timerCallback() override;

    /** While at rest: starts the timer again when the source is no longer silent. Called on the
        display's refresh. */
    void wakeOnLevel();

    /** True while the timer is stopped: nothing lit and nothing to show. */
    bool isAtRest() const noexcept { return ! isTimerRunning(); }

    void paint (juce::Graphics& g) override;

private:
    std::function<float()> levelSource;
    float displayLevel = 0.0f;
    juce::VBlankAttachment refreshWatch { this, [this] { wakeOnLevel(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedMeter)
};
} // namespace qfx
