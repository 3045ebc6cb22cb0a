#pragma once

#include <juce_core/juce_core.h>

/** The per-user file that remembers the editor's scale and theme for new instances:
    <application data>/Quillfen/DUVO/ui.xml. */
juce::File uiPrefsFile();

/** Reads the scale (75 % or 100 %) and the theme from `file`. A missing or malformed file
    gives 1.0 and the light theme. */
void loadUiPrefs (const juce::File& file, float& scale, bool& dark);

/** Reads the scale and the theme from `uiPrefsFile()`. */
void loadUiPrefs (float& scale, bool& dark);

/** Writes the scale and the theme to `file`, creating its folders. The old file is replaced
    only once the new one is completely written. Returns false when the write failed. */
bool saveUiPrefs (const juce::File& file, float scale, bool dark);

/** Writes the scale and the theme to `uiPrefsFile()`. */
bool saveUiPrefs (float scale, bool dark);
