#include "editor/Toast.h"

#include "editor/MainLayout.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
namespace palette = qfx::palette;

constexpr juce::uint32 toastDurationMs = 2500;
} // namespace

void Toast::show (const juce::String& text)
{
    toastText = text;
    toastExpiry = juce::Time::getMillisecondCounter() + toastDurationMs;
}

bool Toast::expireIfDue()
{
    if (toastText.isEmpty() || juce::Time::getMillisecondCounter() <= toastExpiry)
        return false;

    toastText.clear();
    return true;
}

void Toast::paint (juce::Graphics& g, bool dark) const
{
    if (toastText.isEmpty())
        return;

    const auto& toast = MainLayout::toast;
    const auto area = toastArea (toastText);
    g.setColour (palette::panel (dark).withAlpha ((juce::uint8) 0xeb));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (palette::accent());
    g.drawRoundedRectangle (area, 8.0f, 1.2f);
    g.setColour (palette::panelText (dark));
    g.setFont (qfx::Fonts::bold (14.0f));

    if (area == toast)
    {
        // A drop's message with its reason ("Nothing added: not an audio file") takes a second line.
        g.drawFittedText (toastText, toast.toNearestInt(), juce::Justification::centred, 2, 1.0f);
    }
    else
    {
        auto glyphs = wrappedToastText (toastText);
        const auto bounds = glyphs.getBoundingBox (0, -1, true);
        glyphs.moveRangeOfGlyphs (0, -1, area.getCentreX() - bounds.getCentreX(), area.getCentreY() - bounds.getCentreY());
        glyphs.draw (g);
    }
}

juce::Rectangle<float> Toast::toastArea (const juce::String& text)
{
    juce::GlyphArrangement inBox;
    inBox.addJustifiedText (qfx::Fonts::bold (14.0f), text, 0.0f, 0.0f, MainLayout::toast.getWidth() - 16.0f,
                            juce::Justification::horizontallyCentred);

    // One line, or two (a drop's reason), fit the toast as it is.
    if (inBox.getBoundingBox (0, -1, true).getHeight() <= MainLayout::toast.getHeight())
        return MainLayout::toast;

    // A longer message, saying why something failed: the toast widens, then wraps, around the
    // same centre, so the reason is never cut off.
    const auto bounds = wrappedToastText (text).getBoundingBox (0, -1, true);
    return MainLayout::toast.withSizeKeepingCentre (juce::jmin (wideToastWidth, bounds.getWidth() + 2.0f * toastPadding),
                                                    juce::jmax (MainLayout::toast.getHeight(), bounds.getHeight() + 16.0f));
}

juce::GlyphArrangement Toast::wrappedToastText (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (qfx::Fonts::bold (14.0f), text, 0.0f, 0.0f, wideToastWidth - 2.0f * toastPadding,
                             juce::Justification::horizontallyCentred);
    return glyphs;
}
