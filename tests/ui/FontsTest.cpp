#include "ui/Fonts.h"
#include "ui/QFXLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
TEST (Fonts, HelpersGiveTheEmbeddedCutsAtTheRequestedHeight)
{
    struct Case { const char* cut; juce::Font font; };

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
} // namespace
