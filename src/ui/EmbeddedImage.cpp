#include "ui/EmbeddedImage.h"

#include <png.h>

#include <vector>

namespace qfx
{
namespace
{
/** Frees libpng's reading state however the decoding ends. */
struct PngReading
{
    PngReading() { png.version = PNG_IMAGE_VERSION; }
    ~PngReading() { png_image_free (&png); }

    png_image png {};

    JUCE_DECLARE_NON_COPYABLE (PngReading)
};
} // namespace

juce::Image decodeEmbeddedPng (const void* data, size_t size)
{
    PngReading reading;
    auto& png = reading.png;

    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    // PixelARGB keeps its bytes as B, G, R, A in memory on little-endian machines. Sixteen bits
    // a channel would be rounded differently from the framework's reader.
    if ((png.format & PNG_FORMAT_FLAG_ALPHA) == 0 || (png.format & PNG_FORMAT_FLAG_LINEAR) != 0 || ! JUCE_LITTLE_ENDIAN)
        return juce::ImageFileFormat::loadFrom (data, size);

    // Eight bits a channel out of eight in (our files carry no gamma of their own): libpng
    // changes no value on the way.
    const auto width = (int) png.width, height = (int) png.height;
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    if (pixels.pixelStride != 4)
        return juce::ImageFileFormat::loadFrom (data, size);

    if ((png.format & PNG_FORMAT_FLAG_COLORMAP) != 0)
    {
        // A palette file: its indices, and each colour premultiplied once rather than per pixel.
        png.format = PNG_FORMAT_BGRA_COLORMAP;
        std::vector<png_byte> indices ((size_t) width * (size_t) height), colours (PNG_IMAGE_COLORMAP_SIZE (png));

        if (png_image_finish_read (&png, nullptr, indices.data(), (png_int_32) width, colours.data()) == 0)
            return {};

        std::vector<juce::PixelARGB> palette (256, juce::PixelARGB (0, 0, 0, 0));
        for (size_t i = 0; i < png.colormap_entries; ++i)
        {
            const auto* c = colours.data() + i * 4;
            palette[i].setARGB (c[3], c[2], c[1], c[0]);
            palette[i].premultiply();
        }

        for (int y = 0; y < height; ++y)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
            const auto* index = indices.data() + (size_t) y * (size_t) width;

            for (int x = 0; x < width; ++x)
                pixel[x] = palette[index[x]];
        }

        return image;
    }

    png.format = PNG_FORMAT_BGRA;

    if (png_image_finish_read (&png, nullptr, pixels.data, (png_int_32) pixels.lineStride, nullptr) == 0)
        return {};

    for (int y = 0; y < height; ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

        for (int x = 0; x < width; ++x)
            pixel[x].premultiply();
    }

    return image;
}
} // namespace qfx
