/*
 * Turns what a drag carries, a file list or plain text, into one result: the files, plus a count
 * of things that were not files. It also paints the overlay, which draws nothing unless a drag is
 * hovering.
 */
#include "editor/KickDrop.h"

#include "editor/FileUriList.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
namespace palette = qfx::palette;
} // namespace

KickDrop::Dropped KickDrop::fromFiles (const juce::StringArray& files)
{
    Dropped dropped;
    // A path that is not absolute becomes an empty File instead of being skipped, so the result
    // keeps one entry per dropped item.
    for (const auto& path : files)
        dropped.files.add (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

    return dropped;
}

KickDrop::Dropped KickDrop::fromText (const juce::String& text)
{
    const auto named = filesFromDroppedText (text);
    Dropped dropped;
    for (const auto& path : named.paths)
        dropped.files.add (juce::File (path));

    // Text with no paths and no other lines still counts as one item; 2 paths and 1 other line
    // also give 1, from that line.
    dropped.otherItems = named.otherLines + (named.paths.isEmpty() && named.otherLines == 0 ? 1 : 0);
    return dropped;
}

void KickDrop::paintOverlay (juce::Graphics& g, juce::Rectangle<int> screen, bool dark) const
{
    if (! hovering)
        return;

    const auto w = (float) screen.getWidth();
    const auto h = (float) screen.getHeight();
    g.fillAll (palette::panel (dark).withAlpha (palette::alphaByte (0.55f)));
    g.setColour (palette::accent());
    g.drawRoundedRectangle ({ 8.0f, 8.0f, juce::jmax (w - 16.0f, 0.0f), juce::jmax (h - 16.0f, 0.0f) }, 10.0f, 2.5f);
    g.setColour (palette::panelText (dark));
    g.setFont (qfx::Fonts::bold (18.0f));
    g.drawFittedText ("DROP TO ADD YOUR KICKS", { 30, 0, juce::jmax (screen.getWidth() - 60, 0), juce::jmax (screen.getHeight(), 0) },
                      juce::Justification::centred, 2, 0.0f);
}
