/*
 * Sizes the window at the stored scale, falls back to the smaller fit scale when that is too
 * large, then clamps the saved or centred position into the work area one axis at a time.
 */
#include "standalone/WindowPlacement.h"

namespace
{
// Rounded as the editor rounds its own size.
juce::Point<int> windowSizeAt (float scale, juce::Point<int> editorSize, juce::Point<int> aroundEditor)
{
    return { juce::roundToInt ((float) editorSize.x * scale) + aroundEditor.x,
             juce::roundToInt ((float) editorSize.y * scale) + aroundEditor.y };
}

bool fits (juce::Point<int> size, juce::Rectangle<int> area)
{
    return size.x <= area.getWidth() && size.y <= area.getHeight();
}

// The window's top or left edge inside [start, end); the start wins when it cannot fit.
int inside (int position, int length, int start, int end)
{
    // In a range of 0 to 1920, a length of 400 wanted at 1800 lands at 1520; a length of 2000
    // wanted at 100 gives -80, which jmax lifts to 0.
    return juce::jmax (start, juce::jmin (position, end - length));
}
} // namespace

WindowPlacement placeStandaloneWindow (juce::Rectangle<int> workArea, juce::Point<int> editorSize,
                                       juce::Point<int> aroundEditor, float storedScale,
                                       std::optional<juce::Point<int>> savedTopLeft)
{
    WindowPlacement placement;
    placement.scale = storedScale;
    auto size = windowSizeAt (storedScale, editorSize, aroundEditor);

    // A stored scale of 0.75 or less is kept even when it does not fit, as switching would not
    // shrink the window.
    if (! fits (size, workArea) && storedScale > standaloneFitScale)
    {
        placement.scale = standaloneFitScale;
        placement.reducedToFit = true;
        size = windowSizeAt (standaloneFitScale, editorSize, aroundEditor);
    }

    const auto wanted = savedTopLeft.value_or (workArea.getCentre() - juce::Point<int> (size.x / 2, size.y / 2));
    placement.bounds = { inside (wanted.x, size.x, workArea.getX(), workArea.getRight()),
                         inside (wanted.y, size.y, workArea.getY(), workArea.getBottom()),
                         size.x, size.y };
    return placement;
}
