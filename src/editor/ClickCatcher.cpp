#include "editor/ClickCatcher.h"

ClickCatcher::ClickCatcher() = default;

ClickCatcher::~ClickCatcher() = default;

void ClickCatcher::mouseEnter (const juce::MouseEvent&)
{
    if (onHover)
        onHover (true);
}

void ClickCatcher::mouseExit (const juce::MouseEvent&)
{
    if (onHover)
        onHover (false);
}

void ClickCatcher::mouseUp (const juce::MouseEvent& e)
{
    // Only where the button comes up counts, not where it went down.
    const auto p = e.getPosition();
    const auto inside = p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight();

    if (inside && onClick)
        onClick();
}
