#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfx
{

/** The box over the kick browser's card that asks before a user kick is removed: the question,
    the kick's name, CANCEL and REMOVE. It holds the kick it asks about and which button the
    pointer is over; the browser hands it the card's area and the clicks. */
class RemovalDialog
{
public:
    /** Asks about the kick at `path`, shown as `name`; an empty path closes the box. */
    void ask (const juce::String& path, const juce::String& name);

    bool isAsking() const noexcept { return pendingRemovalPath.isNotEmpty(); }
    const juce::String& getPendingRemovalPath() const noexcept { return pendingRemovalPath; }

    /** Follows the pointer over the buttons; true when the hovered button changed. */
    bool hoverAt (juce::Rectangle<int> card, juce::Point<int> point);

    /** The box and its two buttons, centred on the card. */
    static juce::Rectangle<int> confirmationBox (juce::Rectangle<int> card) noexcept;
    static juce::Rectangle<int> cancelButtonBox (juce::Rectangle<int> card) noexcept;
    static juce::Rectangle<int> removeButtonBox (juce::Rectangle<int> card) noexcept;

    /** Dims the card and draws the box over it. */
    void paint (juce::Graphics& g, juce::Rectangle<int> card, bool dark) const;

private:
    static void drawDialogButton (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text, bool primary,
                                  bool hovered, bool dark);

    juce::String pendingRemovalPath, pendingRemovalName;
    int hoverDialogButton = -1;
};

} // namespace qfx
