#pragma once

#include "editor/HeaderIconButton.h"

#include <array>

/** The header's four icon buttons (randomize, undo, redo, compare) with their tooltips. Undo and
    redo start disabled and follow the history; compare toggles. The content wires the clicks. */
class HeaderButtons
{
public:
    HeaderButtons();

    /** Adds the four buttons to `parent`, left to right. */
    void addTo (juce::Component& parent);

    /** Puts the buttons where the main layout has them. */
    void resized();

    /** Enables undo and redo as the history allows, touching a button only when it changes. */
    void followHistory (bool canUndo, bool canRedo);

    HeaderIconButton& operator[] (int index) noexcept { return buttons[(size_t) index]; }

private:
    std::array<HeaderIconButton, 4> buttons { HeaderIconButton (0), HeaderIconButton (1),
                                              HeaderIconButton (2), HeaderIconButton (3) };
    bool undoEnabled = false, redoEnabled = false;

    JUCE_DECLARE_NON_COPYABLE (HeaderButtons)
};
