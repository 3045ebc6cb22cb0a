#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** Where the standalone's window opens, and at which scale of the editor. */
struct WindowPlacement
{
    juce::Rectangle<int> bounds; // the whole window, in the desktop's logical pixels
    float scale = 1.0f;          // the editor's scale for this session
    bool reducedToFit = false;   // the stored scale would not have fitted the work area
};

/** The scale the standalone opens at when the stored one does not fit. */
inline constexpr float standaloneFitScale = 0.75f;

/** Places a window made of the editor (`editorSize` logical pixels at 100 %, shown at
    `storedScale`) and what the window adds to the editor's width and height (`aroundEditor`: its
    title bar and borders) inside `workArea`, what the desktop's panels leave free.

    The stored scale is kept when the window fits at it; otherwise the window opens at 75 % when
    that is smaller. The window goes where it was last time (`savedTopLeft`), or at the centre of
    the work area, and is then moved inside it; a window larger than the work area keeps its title
    bar at the work area's top left, where it can still be moved and closed. */
WindowPlacement placeStandaloneWindow (juce::Rectangle<int> workArea, juce::Point<int> editorSize,
                                       juce::Point<int> aroundEditor, float storedScale,
                                       std::optional<juce::Point<int>> savedTopLeft);

/** What the window says when it opened at 75 % to fit. */
inline constexpr const char* reducedToFitMessage =
    "The window opens at 75 % to fit this screen; your 100 % setting is kept";
