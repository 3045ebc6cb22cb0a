#include "standalone/WindowPlacement.h"

#include <gtest/gtest.h>

namespace
{
const juce::Point<int> editorSize { 400, 710 };
const juce::Point<int> titleBarAndBorders { 2, 28 }; // JUCE's own title bar, as the standalone has it
} // namespace

// The window lies inside the work area whenever it fits there, at the stored scale when that
// fits and at 75 % otherwise; a saved position is kept as far as the work area allows; a window
// larger than the work area keeps its title bar at the area's top left.
TEST (WindowPlacement, OpensInsideTheWorkAreaAtAScaleThatFits)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> workArea;
        float storedScale;
        std::optional<juce::Point<int>> saved;
        juce::Rectangle<int> bounds;
        float scale;
        bool reduced;
    };

    const juce::Rectangle<int> laptop { 0, 32, 1366, 736 }; // 1366 x 768 less a 32-pixel top panel
    const Case cases[] = {
        { "laptop, 100 % stored", laptop, 1.0f, std::nullopt, { 532, 120, 302, 560 }, 0.75f, true },
        { "laptop, 75 % stored", laptop, 0.75f, std::nullopt, { 532, 120, 302, 560 }, 0.75f, false },
        { "large screen, 100 %", { 0, 32, 1920, 1048 }, 1.0f, std::nullopt, { 759, 187, 402, 738 }, 1.0f, false },
        { "just fits at 100 %", { 10, 20, 402, 738 }, 1.0f, std::nullopt, { 10, 20, 402, 738 }, 1.0f, false },
        { "one row short of 100 %", { 10, 20, 402, 737 }, 1.0f, std::nullopt, { 60, 108, 302, 560 }, 0.75f, true },
        { "one column short of 100 %", { 10, 20, 401, 738 }, 1.0f, std::nullopt, { 59, 109, 302, 560 }, 0.75f, true },
        { "saved under the panel", laptop, 0.75f, juce::Point<int> { 700, 4 }, { 700, 32, 302, 560 }, 0.75f, false },
        { "saved inside", laptop, 0.75f, juce::Point<int> { 40, 90 }, { 40, 90, 302, 560 }, 0.75f, false },
        { "saved past the bottom right", laptop, 0.75f, juce::Point<int> { 5000, 5000 }, { 1064, 208, 302, 560 }, 0.75f, false },
        { "saved left of a second screen", { 1366, 0, 1920, 1080 }, 1.0f, juce::Point<int> { 300, 50 }, { 1366, 50, 402, 738 }, 1.0f, false },
        { "too small even at 75 %", { 0, 24, 800, 456 }, 1.0f, std::nullopt, { 249, 24, 302, 560 }, 0.75f, true },
        { "too small, saved low", { 0, 24, 800, 456 }, 1.0f, juce::Point<int> { 100, 300 }, { 100, 24, 302, 560 }, 0.75f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto placement = placeStandaloneWindow (c.workArea, editorSize, titleBarAndBorders, c.storedScale, c.saved);
        EXPECT_EQ (placement.bounds, c.bounds) << placement.bounds.toString();
        EXPECT_FLOAT_EQ (placement.scale, c.scale);
        EXPECT_EQ (placement.reducedToFit, c.reduced);
    }
}
