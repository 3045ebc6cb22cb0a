/*
 * Asks whether a kick should be removed: keeps the path and name in question, tracks the hovered
 * button and paints the box over the browser's card. No layout is stored. The box and both buttons
 * are worked out from the card rectangle at each call, so painting and hit testing agree as long
 * as the caller passes the same card to both.
 */
#include "ui/RemovalDialog.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace qfx
{
namespace
{
constexpr int dialogInsetX = 12; // each side, from the card
constexpr int dialogHeight = 148;
constexpr int dialogPadding = 16;
constexpr int dialogMessageHeight = 38;
// Offsets count from the padded inner area, 148 - 2 * 16 = 116 high: message 0 to 38, name 42 to
// 62, buttons 82 to 116. A change to one height has to keep these apart.
constexpr int dialogNameTop = 42;
constexpr int dialogNameHeight = 20;
constexpr int dialogButtonHeight = 34;
constexpr int dialogButtonGap = 10;
constexpr float dialogCorner = 8.0f;
constexpr float dialogOutline = 1.3f;
constexpr float dialogButtonCorner = 6.0f;
constexpr float dialogButtonKerning = 0.08f;

// Tints with a fixed alpha.
constexpr juce::uint8 dimAlpha = 0x8c;
constexpr juce::uint8 dialogOutlineAlpha = 0xbf;
constexpr juce::uint8 primaryIdleAlpha = 0xd9;

const char* const removalQuestion = "Are you sure you want to remove this sample from your DUVO library?";
} // namespace

void RemovalDialog::ask (const juce::String& path, const juce::String& name)
{
    pendingRemovalPath = path;
    pendingRemovalName = name;
    // Clears the highlight left from an earlier question; a button lights up again at the next
    // hoverAt.
    hoverDialogButton = -1;
}

// Returns true only when the hovered button changed, so the caller can skip needless repaints. The
// codes 0 for cancel, 1 for remove and -1 for neither are the ones paint compares with.
bool RemovalDialog::hoverAt (juce::Rectangle<int> card, juce::Point<int> point)
{
    const auto button = cancelButtonBox (card).contains (point) ? 0 : removeButtonBox (card).contains (point) ? 1
                                                                                                              : -1;

    if (button == hoverDialogButton)
        return false;

    hoverDialogButton = button;
    return true;
}

juce::Rectangle<int> RemovalDialog::confirmationBox (juce::Rectangle<int> card) noexcept
{
    // A card 300 wide and 400 high at the origin gives a box 276 wide at x 12, y 126.
    const auto width = card.getWidth() - 2 * dialogInsetX;
    return { card.getX() + card.getWidth() / 2 - width / 2,
             card.getY() + card.getHeight() / 2 - dialogHeight / 2,
             width, dialogHeight };
}

juce::Rectangle<int> RemovalDialog::cancelButtonBox (juce::Rectangle<int> card) noexcept
{
    const auto inner = confirmationBox (card).reduced (dialogPadding);
    const auto height = juce::jmin (inner.getHeight(), dialogButtonHeight);
    // Two equal buttons share what the gap leaves: an inner width of 244 gives (244 - 10) / 2 =
    // 117 each.
    const auto width = juce::jmin (inner.getWidth(), (inner.getWidth() - dialogButtonGap) / 2);
    return { inner.getX(), inner.getBottom() - height, width, height };
}

juce::Rectangle<int> RemovalDialog::removeButtonBox (juce::Rectangle<int> card) noexcept
{
    const auto inner = confirmationBox (card).reduced (dialogPadding);
    const auto cancel = cancelButtonBox (card);
    // Aligned to the right edge rather than placed after the gap, so an odd pixel widens the gap:
    // an inner width of 245 leaves 11 between the buttons.
    return cancel.withX (inner.getRight() - cancel.getWidth());
}

void RemovalDialog::paint (juce::Graphics& g, juce::Rectangle<int> card, bool dark) const
{
    // The dimming covers the whole card and has to come before the box, or it would darken the
    // question too.
    g.setColour (juce::Colours::black.withAlpha (dimAlpha));
    g.fillRect (card);

    const auto box = confirmationBox (card);
    g.setColour (palette::panel (dark).brighter (0.1f));
    g.fillRoundedRectangle (box.toFloat(), dialogCorner);
    g.setColour (palette::accent().withAlpha (dialogOutlineAlpha));
    g.drawRoundedRectangle (box.toFloat(), dialogCorner, dialogOutline);

    const auto inner = box.reduced (dialogPadding);
    const auto font = Fonts::semiBold (15.5f);
    g.setFont (font);

    g.setColour (palette::panelText (dark));
    g.drawFittedText (removalQuestion, inner.withHeight (dialogMessageHeight), juce::Justification::centredTop, 2);

    g.setColour (palette::accent());
    // A name too long for the single line is cut with an ellipsis.
    g.drawText (pendingRemovalName, inner.getX(), inner.getY() + dialogNameTop, inner.getWidth(), dialogNameHeight,
                juce::Justification::centred, true);

    drawDialogButton (g, cancelButtonBox (card), "CANCEL", false, hoverDialogButton == 0, dark);
    drawDialogButton (g, removeButtonBox (card), "REMOVE", true, hoverDialogButton == 1, dark);
}

void RemovalDialog::drawDialogButton (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text,
                                      bool primary, bool hovered, bool dark)
{
    // Hovering makes the primary button fully opaque, from about 85 %, while the other one gets a
    // lighter fill.
    if (primary)
        g.setColour (hovered ? palette::accent() : palette::accent().withAlpha (primaryIdleAlpha));
    else
        g.setColour (hovered ? palette::panelOutline (dark).brighter (0.25f) : palette::panelOutline (dark));

    g.fillRoundedRectangle (box.toFloat(), dialogButtonCorner);

    g.setColour (primary ? palette::accentInk() : palette::panelText (dark));
    g.setFont (Fonts::semiBold (13.0f).withExtraKerningFactor (dialogButtonKerning));
    g.drawText (text, box, juce::Justification::centred, true);
}

} // namespace qfx
