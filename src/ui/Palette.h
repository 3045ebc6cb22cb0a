#pragma once

#include "ui/Theme.h"

#include <juce_graphics/juce_graphics.h>

/*  The window's colour roles. Each role has a dark-theme and a light-theme value; paint code
    passes the theme of the component it paints (`isDarkTheme (*this)`), so two editors in one
    host each keep their own. Without a theme the accessors use `darkTheme`, the theme of widgets
    outside any editor. Message thread only.
*/
namespace qfx::palette
{
/** The dark value in the dark theme, otherwise the light value. */
inline juce::Colour themed (juce::uint32 darkValue, juce::uint32 lightValue, bool dark = darkTheme) noexcept
{
    return juce::Colour (dark ? darkValue : lightValue);
}

inline juce::Colour accent() { return juce::Colour (0xffec6b21); }       // pointer, fills, selection, stars, links, lit segments
inline juce::Colour accentBright() { return juce::Colour (0xffff843d); } // highlighted menu text, trigger flash, update texts
inline juce::Colour accentDeep() { return juce::Colour (0xff5c351e); }   // horizontal slider track
inline juce::Colour accentInk() { return juce::Colour (0xff2a1206); }    // text on accent-filled buttons
inline juce::Colour panel (bool dark = darkTheme) { return themed (0xff161513, 0xff20211d, dark); }
inline juce::Colour panelOutline (bool dark = darkTheme) { return themed (0xff433c34, 0xff3a3b35, dark); }
inline juce::Colour panelDivider (bool dark = darkTheme) { return themed (0xff34302a, 0xff2e2f2a, dark); }
inline juce::Colour panelText (bool dark = darkTheme) { return themed (0xffe9dac2, 0xffdddad0, dark); }
inline juce::Colour mutedText() { return juce::Colour (0xff8a8074); }
inline juce::Colour backgroundText (bool dark = darkTheme) { return themed (0xffb4ae9f, 0xff55534b, dark); }
inline juce::Colour headlineText (bool dark = darkTheme) { return themed (0xffefe9dc, 0xff242420, dark); }
inline juce::Colour backgroundRule (bool dark = darkTheme) { return themed (0xff2a2826, 0xffa9a69c, dark); }
inline juce::Colour textureLow (bool dark = darkTheme) { return themed (0xff1d1c1b, 0xffc5c3ba, dark); }
inline juce::Colour textureHigh (bool dark = darkTheme) { return themed (0xff272524, 0xffdeddd5, dark); }
inline juce::Colour knobTick (bool dark = darkTheme) { return themed (0xd98a8478, 0xd92f2e29, dark); }
inline juce::Colour knobBody() { return juce::Colour (0xffb4b0a8); }

inline constexpr juce::uint32 transparent = 0x00000000;

/** A fraction of full opacity as the 8-bit alpha the palette uses (0.55 -> 0x8C). */
inline juce::uint8 alphaByte (float fraction) noexcept
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (fraction * 255.0f));
}
} // namespace qfx::palette
