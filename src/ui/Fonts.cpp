#include "ui/Fonts.h"

#include <BinaryData.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qfx::Fonts
{
namespace
{
/** Appends a glyph's outline, in font units, to `path`: x scaled by `scale`, y by -scale (glyph
    space grows downwards). Two off-curve points in a row imply the on-curve point halfway
    between them. False for an outline whose cubic points are malformed. The same arithmetic as
    the framework's own FreeType typefaces, so text looks exactly as it did through them. */
bool appendOutline (juce::Path& path, const FT_Outline& outline, float scale)
{
    const auto at = [&] (int i) {
        return juce::Point<float> (scale * (float) outline.points[i].x, -scale * (float) outline.points[i].y);
    };
    const auto tag = [&] (int i) { return FT_CURVE_TAG (outline.tags[i]); };
    const auto midpoint = [] (juce::Point<float> a, juce::Point<float> b) {
        return juce::Point<float> ((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    };

    for (int contour = 0, first = 0; contour < outline.n_contours; first = outline.contours[contour++] + 1)
    {
        const int last = outline.contours[contour];

        // A contour that begins off the curve starts on its last point, or halfway to it.
        auto start = at (first);
        if (tag (first) == FT_CURVE_TAG_CONIC)
            start = tag (last) == FT_CURVE_TAG_ON ? at (last) : midpoint (at (first), at (last));
        path.startNewSubPath (start);

        for (int i = first; i <= last; ++i)
        {
            const auto point = at (i);

            if (tag (i) == FT_CURVE_TAG_ON)
            {
                if (i != first)
                    path.lineTo (point);
            }
            else if (tag (i) == FT_CURVE_TAG_CONIC)
            {
                const int next = i == last ? first : i + 1;
                auto end = at (next);

                if (tag (next) == FT_CURVE_TAG_CONIC)
                    end = midpoint (point, end);
                else
                    ++i; // the on-curve point ends this segment

                path.quadraticTo (point, end);
            }
            else if (tag (i) == FT_CURVE_TAG_CUBIC)
            {
                const int second = i + 1;
                const int end = i == last - 1 ? first : i + 2;

                if (i >= last || tag (second) != FT_CURVE_TAG_CUBIC || tag (end) != FT_CURVE_TAG_ON)
                    return false;

                path.cubicTo (point, at (second), at (end));
                i += 2;
            }
        }

        path.closeSubPath();
    }

    return true;
}

/** A typeface read straight from a compiled-in font file through FreeType, glyph by glyph as
    text needs them. Each has a FreeType library of its own, so nothing is shared between them. */
class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    EmbeddedTypeface (const void* data, size_t size)
    {
        if (FT_Init_FreeType (&library) != 0)
        {
            library = nullptr;
            return;
        }

        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) != 0)
        {
            face = nullptr;
            return;
        }

        // Glyph space: the font's ascender-to-descender span is one unit of height.
        const auto unitsPerHeight = (float) (face->ascender - face->descender);
        scale = 1.0f / unitsPerHeight;
        setCharacteristics (juce::String (juce::CharPointer_UTF8 (face->family_name)),
                            juce::String (juce::CharPointer_UTF8 (face->style_name)),
                            (float) face->ascender / unitsPerHeight, L' ');
    }

    ~EmbeddedTypeface() override
    {
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

protected:
    /** A character the file lacks gets the file's glyph 0, its missing-glyph shape. */
    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        if (face == nullptr)
            return false;

        const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);

        if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        juce::Path shape;
        if (! appendOutline (shape, face->glyph->outline, scale))
            return false;

        // No kerning pairs: the family keeps its kerning where the framework's reading doesn't
        // look either (GPOS, not a legacy 'kern' table), so text is spaced as it always was.
        addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * scale);
        return true;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};

/** The framework's stock look, with the embedded family for every font it resolves. */
class EmbeddedFamilyLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        return typefaceForStyle (font.getTypefaceStyle());
    }
};
} // namespace

std::shared_ptr<TypefaceCache> acquireCache()
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<TypefaceCache> cache;
    };
    static Holder holder;

    // Testing and refilling the weak pointer happen under one lock, or two callers could each make
    // a cache.
    const juce::SpinLock::ScopedLockType scope (holder.lock);
    if (auto existing = holder.cache.lock())
        return existing;

    auto fresh = std::make_shared<TypefaceCache>();
    holder.cache = fresh;
    return fresh;
}

juce::Typeface::Ptr getTypeface (const void* data, size_t size)
{
    const auto cache = acquireCache();
    auto& slot = cache->typefaces[data];
    if (slot == nullptr)
        slot = new EmbeddedTypeface (data, size);
    return slot;
}

namespace
{
juce::Font fontFrom (const char* data, int size, float height)
{
    juce::Font font (getTypeface (data, (size_t) size));
    font.setHeight (height);
    return font;
}
} // namespace

juce::Font regular (float height)
{
    return fontFrom (BinaryData::QFXUISansRegular_ttf, BinaryData::QFXUISansRegular_ttfSize, height);
}

juce::Font semiBold (float height)
{
    return fontFrom (BinaryData::QFXUISansSemiBold_ttf, BinaryData::QFXUISansSemiBold_ttfSize, height);
}

juce::Font bold (float height)
{
    return fontFrom (BinaryData::QFXUISansBold_ttf, BinaryData::QFXUISansBold_ttfSize, height);
}

juce::Typeface::Ptr typefaceForStyle (const juce::String& style)
{
    if (style.containsIgnoreCase ("semibold") || style.containsIgnoreCase ("demibold"))
        return getTypeface (BinaryData::QFXUISansSemiBold_ttf, (size_t) BinaryData::QFXUISansSemiBold_ttfSize);

    if (style.containsIgnoreCase ("bold"))
        return getTypeface (BinaryData::QFXUISansBold_ttf, (size_t) BinaryData::QFXUISansBold_ttfSize);

    return getTypeface (BinaryData::QFXUISansRegular_ttf, (size_t) BinaryData::QFXUISansRegular_ttfSize);
}

void makeDefault()
{
    static EmbeddedFamilyLookAndFeel lookAndFeel;

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        return;

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Fonts the framework resolved before keep their typeface; new ones ask the new default.
    juce::Typeface::clearTypefaceCache();
}

float kerningForSpacing (float spacingPixels, float height) noexcept
{
    // 1.4 px at a height of 12 gives 0.1167.
    return height != 0.0f ? spacingPixels / height : 0.0f;
}
} // namespace qfx::Fonts
