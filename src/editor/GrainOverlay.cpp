/*
 * Draws an image across the component's whole bounds at a fixed faint opacity, stretching it
 * without regard to aspect ratio.
 */
#include "editor/GrainOverlay.h"

#include <BinaryData.h>

GrainOverlay::GrainOverlay()
    : GrainOverlay (juce::ImageCache::getFromMemory (BinaryData::grain_png, BinaryData::grain_pngSize))
{
}

GrainOverlay::GrainOverlay (juce::Image texture)
    : image (std::move (texture))
{
    setInterceptsMouseClicks (false, false);
    setVisible (true);
}

GrainOverlay::~GrainOverlay() = default;

void GrainOverlay::paint (juce::Graphics& g)
{
    if (! image.isValid() || g.isClipEmpty())
        return;

    // Must come before the draw call, which takes its alpha from the context's current opacity.
    g.setOpacity (opacity);
    g.drawImageTransformed (image, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                       .getTransformToFit (image.getBounds().toFloat(), getLocalBounds().toFloat()));
}
