#include "editor/GrainOverlay.h"

#include "ui/EmbeddedImage.h"

#include <BinaryData.h>

namespace
{
/** Decoded on the first call and kept for the rest of the process: every window shares the
    pixels, and none draws on them. */
const juce::Image& embeddedGrain()
{
    static const juce::Image image = qfx::decodeEmbeddedPng (BinaryData::grain_png, (size_t) BinaryData::grain_pngSize);
    return image;
}
} // namespace

GrainOverlay::GrainOverlay()
    : GrainOverlay (embeddedGrain())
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
