#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfx
{
/** The application icon, 128 × 128, drawn by tools/imagegen; decoded once and cached. */
juce::Image appIcon();

/** Gives the desktop window that holds `component` the application icon, so task bars and window
    switchers show it. Call again whenever the window may have been re-created (JUCE makes a new
    native window, and tells every child, when a window changes style); does nothing while the
    component is on no desktop window. */
void showAppIconOnWindow (juce::Component& component);
} // namespace qfx
