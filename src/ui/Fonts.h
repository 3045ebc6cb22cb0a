#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>

/*  The embedded "QFX UI Sans" family in its three cuts. Typefaces are made once per cache
    lifetime from the compiled-in font files; the look and feel holds the cache for as long as an
    editor is open, so paints never parse a font file.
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

/** The typeface for an embedded font file, made on the first request while a cache lives. */
juce::Typeface::Ptr getTypeface (const void* data, size_t size);

juce::Font regular (float height);
juce::Font semiBold (float height);
juce::Font bold (float height);

/** Letter spacing in pixels as the font's extra kerning factor (0 for a zero height). */
float kerningForSpacing (float spacingPixels, float height) noexcept;
} // namespace qfx::Fonts
