#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DuvoSession;
class DuvoEditorContent;

/** The main screen's keys: Up and Down step through the kicks (Home, End, Page Up and Page Down
    too while the browser is open), Return closes the browser, and Ctrl+Z, Shift+Ctrl+Z and
    Ctrl+Y undo and redo. Keys are left alone while the settings panel or the removal question
    is up. True when the key was used. */
bool handleMainScreenKey (DuvoEditorContent& content, DuvoSession& session, const juce::KeyPress& key);
