#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qfx
{
/** A compiled-in PNG as a premultiplied image, exactly as juce::ImageFileFormat decodes it but
    with far less work per pixel: libpng writes the pixels straight into the image in its byte
    order, palettes included, and one pass premultiplies them. Files without alpha, or with 16
    bits a channel, go through the framework's reader. Invalid for bytes that are not a PNG. */
juce::Image decodeEmbeddedPng (const void* data, size_t size);
} // namespace qfx
