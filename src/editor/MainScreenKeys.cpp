/*
 * Routes a key press to the kick list, the browser or the undo history, and returns true only when
 * it acted on it. The checks run in order: arrows, list keys, Return, then the command shortcuts.
 */
#include "editor/MainScreenKeys.h"

#include "editor/DuvoEditorContent.h"
#include "session/DuvoSession.h"

bool handleMainScreenKey (DuvoEditorContent& content, DuvoSession& session, const juce::KeyPress& key)
{
    auto& browser = content.getBrowser();
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (content.getSettingsPanel().isVisible() || browser.isConfirmingRemoval())
            return false;

        content.stepKick (code == juce::KeyPress::upKey ? -1 : 1);
        browser.scrollToCurrent();
        return true;
    }

    // Home, End, Page Up and Page Down move through the open browser's list as Up and Down do.
    if (browser.isVisible() && ! browser.isConfirmingRemoval() && ! content.getSettingsPanel().isVisible())
    {
        // An empty path means the key does not move through the list, so it goes on to the checks
        // below.
        if (const auto path = browser.listKeyPath (session.kickPath(), key); path.isNotEmpty())
        {
            content.selectKickByPath (path);
            browser.scrollToCurrent();
            return true;
        }
    }

    if (code == juce::KeyPress::returnKey && browser.isVisible() && ! browser.isConfirmingRemoval())
    {
        browser.dismiss();
        return true;
    }

    // Command is Cmd on macOS and Ctrl elsewhere.
    if (! key.getModifiers().isCommandDown())
        return false;

    // The letter is looked for in both the key code and the typed character, since either may lack
    // it while a modifier is held.
    const auto character = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    const bool isZ = code == 'Z' || code == 'z' || character == 'z';
    const bool isY = code == 'Y' || code == 'y' || character == 'y';

    // Shift is tested first, or Shift with Z would be taken as undo.
    if (isZ && key.getModifiers().isShiftDown())
        session.redo();
    else if (isZ)
        session.undo();
    else if (isY)
        session.redo();
    else
        return false;

    content.updateUndoRedoButtons();
    return true;
}
