/*
 * Fetches the embedded icon through JUCE's ImageCache and sets it on a component's native window,
 * if both are valid.
 */
#include "ui/AppIcon.h"

#include <BinaryData.h>

namespace qfx
{
juce::Image appIcon()
{
    return juce::ImageCache::getFromMemory (BinaryData::duvo128_png, BinaryData::duvo128_pngSize);
}

void showAppIconOnWindow (juce::Component& component)
{
    if (auto* peer = component.getPeer())
        if (const auto icon = appIcon(); icon.isValid())
            peer->setIcon (icon);
}
} // namespace qfx
