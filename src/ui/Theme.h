#pragma once

namespace juce
{
class Component;
}

namespace qfx
{
/** The theme of a widget that belongs to no editor (one shown on its own), and of colour calls
    given no theme. Each editor's look-and-feel carries its own instance's theme, so two editors
    in one host can show two themes; no editor reads or writes this flag. Message thread only. */
inline bool darkTheme = false;

/** True when `component` paints in the dark theme: the theme of the `QFXLookAndFeel` it uses
    (every part of an editor, through the content's look-and-feel), otherwise `darkTheme`. */
bool isDarkTheme (const juce::Component& component);
} // namespace qfx
