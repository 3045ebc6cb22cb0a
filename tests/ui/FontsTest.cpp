#include "ui/Fonts.h"
#include "ui/QFXLookAndFeel.h"
#include "LinuxOnly.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
TEST (Fonts, HelpersGiveTheEmbeddedCutsAtTheRequestedHeight)
{
    struct Case
    {
        const char* cut;
        juce::Font font;
    };

    for (const auto& c : { Case { "regular", qfx::Fonts::regular (13.5f) },
                           Case { "semiBold", qfx::Fonts::semiBold (13.5f) },
                           Case { "bold", qfx::Fonts::bold (13.5f) } })
    {
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << c.cut;
        EXPECT_EQ (typeface->getName(), "QFX UI Sans") << c.cut;
        EXPECT_FLOAT_EQ (c.font.getHeight(), 13.5f) << c.cut;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), 0.0f) << c.cut;
        // Ascender 968 and descender -251 per 1000 units: the ascent is 968 / 1219 of the height.
        EXPECT_NEAR (c.font.getAscent() / c.font.getHeight(), 968.0f / 1219.0f, 1.0e-3f) << c.cut;
    }

    // Three different cuts: the same text is wider the heavier the cut.
    const auto width = [] (juce::Font f) { return f.getStringWidthFloat ("TRANSIENT PUNCH"); };
    EXPECT_LT (width (qfx::Fonts::regular (20)), width (qfx::Fonts::semiBold (20)));
    EXPECT_LT (width (qfx::Fonts::semiBold (20)), width (qfx::Fonts::bold (20)));
}

TEST (Fonts, LetterSpacingBecomesAKerningFactor)
{
    EXPECT_FLOAT_EQ (qfx::Fonts::kerningForSpacing (1.4f, 12.0f), 0.11666667f);
    EXPECT_FLOAT_EQ (qfx::Fonts::kerningForSpacing (0.3f, 13.0f), 0.023076924f);
    EXPECT_FLOAT_EQ (qfx::Fonts::kerningForSpacing (1.4f, 0.0f), 0.0f);
}

// Two editors in one process share one cache; it outlives the first look and feel and goes with
// the last, since the process-wide holder only keeps a weak reference.
TEST (Fonts, CacheIsSharedByLookAndFeelsAndReleasedWithTheLast)
{
    std::weak_ptr<qfx::Fonts::TypefaceCache> watched;

    {
        auto first = std::make_unique<qfx::QFXLookAndFeel>();
        watched = qfx::Fonts::acquireCache();
        const auto regular = qfx::Fonts::regular (17).getTypefacePtr();

        auto second = std::make_unique<qfx::QFXLookAndFeel>();
        EXPECT_EQ (qfx::Fonts::acquireCache(), watched.lock());
        EXPECT_EQ (qfx::Fonts::regular (12).getTypefacePtr(), regular) << "parsed once per cache";

        first.reset();
        EXPECT_FALSE (watched.expired()) << "the second look and feel still holds it";
        EXPECT_EQ (qfx::Fonts::regular (12).getTypefacePtr(), regular);
        EXPECT_EQ (second->getLabelFont (*std::make_unique<juce::Label>()).getTypefacePtr(), regular);
    }

    EXPECT_TRUE (watched.expired());

    // With no owner left, a helper call makes a fresh cache for its own duration; the font it
    // returns keeps its typeface.
    const auto font = qfx::Fonts::bold (10);
    EXPECT_TRUE (watched.expired());
    ASSERT_NE (font.getTypefacePtr(), nullptr);
    EXPECT_EQ (font.getTypefacePtr()->getName(), "QFX UI Sans");
    EXPECT_GT (font.getStringWidthFloat ("DUVO"), 0.0f);
}

// Only on Linux does the framework read a font file through FreeType, as our cuts do; on
// Windows it hands the file to GDI, which names, measures and hints it its own way.
#if DUVO_LINUX_ONLY_TESTS
// Our cuts read their files without the framework, which looks through every system font the
// first time it makes a typeface. They must still draw exactly what the framework's own reading
// of the same file draws: every glyph's outline and advance, the kerning, the metrics, and the
// file's missing-glyph shape for characters it lacks.
TEST (Fonts, EmbeddedCutsDrawExactlyWhatTheFrameworkReadsInTheirFiles)
{
    struct Case
    {
        const char* cut;
        const char* data;
        int size;
    };

    for (const auto& c : { Case { "regular", BinaryData::QFXUISansRegular_ttf, BinaryData::QFXUISansRegular_ttfSize },
                           Case { "semiBold", BinaryData::QFXUISansSemiBold_ttf, BinaryData::QFXUISansSemiBold_ttfSize },
                           Case { "bold", BinaryData::QFXUISansBold_ttf, BinaryData::QFXUISansBold_ttfSize } })
    {
        SCOPED_TRACE (c.cut);
        const auto ours = qfx::Fonts::getTypeface (c.data, (size_t) c.size);
        const auto framework = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
        ASSERT_NE (ours, framework);
        EXPECT_EQ (ours->getName(), framework->getName());
        EXPECT_EQ (ours->getStyle(), framework->getStyle());
        EXPECT_EQ (ours->getAscent(), framework->getAscent());
        EXPECT_EQ (ours->getDescent(), framework->getDescent());

        // Latin with its extensions, Cyrillic, punctuation and symbols; Greek, CJK and an emoji,
        // which the family lacks.
        for (const auto& [first, last] : { std::pair (0x20, 0x24f), std::pair (0x400, 0x4ff), std::pair (0x1e00, 0x1eff), std::pair (0x2010, 0x2044),
                                           std::pair (0x20ac, 0x20ac), std::pair (0x2122, 0x2122), std::pair (0x3b1, 0x3b3),
                                           std::pair (0x4e2d, 0x4e2d), std::pair (0x1f600, 0x1f600) })
        {
            for (auto character = first; character <= last; ++character)
            {
                juce::Path ourShape, theirShape;
                const auto ourFound = ours->getOutlineForGlyph (character, ourShape);
                ASSERT_EQ (ourFound, framework->getOutlineForGlyph (character, theirShape)) << character;
                ASSERT_TRUE (ourShape == theirShape) << character;
                const auto text = juce::String::charToString ((juce::juce_wchar) character);
                ASSERT_EQ (ours->getStringWidth (text), framework->getStringWidth (text)) << character;
            }
        }

        const juce::String text (juce::CharPointer_UTF8 ("AVATAR Tokyo WAVE \"LT\" Yv 7/4 \xd0\x96\xd0\x90\xd0\xa0 Kick \xe2\x80\x94 fa\xc3\xa7"
                                                         "ade"));
        juce::Array<int> ourGlyphs, theirGlyphs;
        juce::Array<float> ourOffsets, theirOffsets;
        ours->getGlyphPositions (text, ourGlyphs, ourOffsets);
        framework->getGlyphPositions (text, theirGlyphs, theirOffsets);
        EXPECT_EQ (ourGlyphs, theirGlyphs);
        EXPECT_EQ (ourOffsets, theirOffsets);
    }
}
#endif

// The framework's widgets, tooltips, menus and dialogs ask for fonts by family and style; with a
// look and feel of ours alive, every such request gets an embedded cut, never a system font.
TEST (Fonts, EveryFontWithoutATypefaceOfItsOwnIsAnEmbeddedCut)
{
    const qfx::QFXLookAndFeel lookAndFeel;
    struct Case
    {
        const char* what;
        juce::Font font;
        const char* style;
    };

    for (const auto& c : { Case { "the default font", juce::Font(), "Regular" },
                           Case { "a plain height", juce::Font (15.0f), "Regular" },
                           Case { "a tooltip's bold", juce::Font (13.0f, juce::Font::bold), "Bold" },
                           Case { "bold italic", juce::Font (13.0f, juce::Font::bold | juce::Font::italic), "Bold" },
                           Case { "italic", juce::Font (13.0f, juce::Font::italic), "Regular" },
                           Case { "monospaced", juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain), "Regular" },
                           Case { "serif", juce::Font (juce::Font::getDefaultSerifFontName(), 12.0f, juce::Font::plain), "Regular" },
                           Case { "a system family", juce::Font ("DejaVu Sans", "Book", 12.0f), "Regular" },
                           Case { "our regular made bold", qfx::Fonts::regular (12.0f).boldened(), "Bold" },
                           Case { "semi-bold by name", juce::Font ("QFX UI Sans", "SemiBold", 12.0f), "SemiBold" },
                           Case { "demibold", juce::Font ("Some Sans", "Demibold", 12.0f), "SemiBold" } })
    {
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << c.what;
        EXPECT_EQ (typeface->getName(), "QFX UI Sans") << c.what;
        EXPECT_EQ (typeface->getStyle(), c.style) << c.what;
        EXPECT_GT (c.font.getStringWidthFloat ("Kick"), 0.0f) << c.what;
    }
}
} // namespace
