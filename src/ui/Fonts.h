#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>

/*  The embedded "QFX UI Sans" family in its three cuts. Typefaces are made once per cache
    lifetime from the compiled-in font files; the look and feel holds the cache for as long as an
    editor is open, so paints never parse a font file.

    The framework's own typefaces look through every font of the system the first time any is
    made; these read only the compiled-in file, and makeDefault() gives them to every font that
    names no typeface of its own, so a window never makes the framework scan the system's fonts.
*/
namespace qfx::Fonts
{
/** Embedded font bytes (by address) to the typeface made from them. */
struct TypefaceCache
{
    std::map<const void*, juce::Typeface::Ptr> typefaces;
};

/** The one live cache of the process, made afresh when no owner holds it any more. The holder
    keeps only a weak reference, so the typefaces go with the last look and feel. */
std::shared_ptr<TypefaceCache> acquireCache();

/** The typeface for a compiled-in font file (the bytes must live as long as the program), made
    on the first request while a cache lives. Glyphs are read from the file as text needs them;
    a character the file lacks shows the file's own missing-glyph shape. */
juce::Typeface::Ptr getTypeface (const void* data, size_t size);

juce::Font regular (float height);
juce::Font semiBold (float height);
juce::Font bold (float height);

/** The embedded cut for a style name: SemiBold for "SemiBold" or "Demibold", Bold for any other
    bold, Regular for the rest (italics included: the family has no slanted cut). */
juce::Typeface::Ptr typefaceForStyle (const juce::String& style);

/** Makes the embedded family the typeface of every font that holds no typeface of its own,
    whatever family it names: the framework's widgets, tooltips, menus and dialogs, and a cut of
    ours restyled (made bold, say). Installs a default look and feel that differs from the
    framework's stock one in nothing else; every look and feel of ours calls it. Message thread;
    cheap to call again. */
void makeDefault();

/** Letter spacing in pixels as the font's extra kerning factor (0 for a zero height). */
float kerningForSpacing (float spacingPixels, float height) noexcept;
} // namespace qfx::Fonts
