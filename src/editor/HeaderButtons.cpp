/*
 * Sets up, places and enables the header buttons, with the button index tying tooltip, position
 * and drawn icon together.
 */
#include "editor/HeaderButtons.h"

#include "editor/MainLayout.h"

namespace
{
// Indexed like the buttons array, so the order must follow the kinds 0 to 3 given there.
const char* const headerTooltips[] = {
    "Randomize the four knobs", "Undo", "Redo",
    "Compare with the unprocessed kick (TRANSIENT, PUNCH, LENGTH and TONE bypassed)"
};
} // namespace

HeaderButtons::HeaderButtons()
{
    for (int i = 0; i < MainLayout::headerButtonCount; ++i)
    {
        auto& button = buttons[(size_t) i];
        button.setTooltip (headerTooltips[i]);
        button.setWantsKeyboardFocus (false);
    }

    // These states must match the initial false of undoEnabled and redoEnabled, because
    // followHistory acts only on a difference from those flags.
    buttons[HeaderIconButton::undo].setEnabled (false);
    buttons[HeaderIconButton::redo].setEnabled (false);
    buttons[HeaderIconButton::compare].setClickingTogglesState (true);
}

void HeaderButtons::addTo (juce::Component& parent)
{
    for (auto& button : buttons)
        parent.addAndMakeVisible (button);
}

void HeaderButtons::resized()
{
    for (int i = 0; i < MainLayout::headerButtonCount; ++i)
        buttons[(size_t) i].setBounds (MainLayout::headerButton (i));
}

void HeaderButtons::followHistory (bool canUndo, bool canRedo)
{
    if (canUndo != undoEnabled)
    {
        buttons[HeaderIconButton::undo].setEnabled (canUndo);
        undoEnabled = canUndo;
    }

    if (canRedo != redoEnabled)
    {
        buttons[HeaderIconButton::redo].setEnabled (canRedo);
        redoEnabled = canRedo;
    }
}
