#pragma once

#include "ui/Palette.h"

#include <juce_graphics/juce_graphics.h>

namespace previews
{
/** Set DUVO_UI_PREVIEW_DIR to look at what the tests paint: each image at its real size and,
    unless `enlargement` is 1, enlarged over the theme's background (pixels kept square). */
inline void save (const juce::Image& image, const juce::String& name, int enlargement = 4)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("DUVO_UI_PREVIEW_DIR", {});

    if (folder.isEmpty())
        return;

    auto write = [&] (const juce::Image& picture, const juce::String& fileName) {
        const auto file = juce::File (folder).getChildFile (fileName + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    };

    write (image, name);

    if (enlargement <= 1)
        return;

    juce::Image enlarged (juce::Image::ARGB, image.getWidth() * enlargement, image.getHeight() * enlargement, true);
    juce::Graphics g (enlarged);
    g.fillAll (qfx::palette::textureHigh());
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) enlargement));
    write (enlarged, name + "@" + juce::String (enlargement) + "x");
}
} // namespace previews
