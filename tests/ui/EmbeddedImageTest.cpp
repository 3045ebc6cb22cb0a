#include "ui/EmbeddedImage.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
/** Rows of the two images whose bytes differ; -1 when their size or format differ. */
int differingRows (const juce::Image& a, const juce::Image& b)
{
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return -1;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly), second (b, juce::Image::BitmapData::readOnly);
    int rows = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        rows += std::memcmp (first.getLinePointer (y), second.getLinePointer (y), (size_t) (a.getWidth() * first.pixelStride)) != 0 ? 1 : 0;

    return rows;
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The window's images, decoded our faster way, are byte for byte what the framework's reader
// makes of the same files: the palette grain, the RGBA knob and icon, and, through the
// framework itself, a file without alpha.
TEST (EmbeddedImage, DecodesExactlyAsTheFrameworkReader)
{
    juce::Image opaque (juce::Image::RGB, 7, 5, false);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            opaque.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 30), (juce::uint8) (y * 50), (juce::uint8) 99));
    const auto opaquePng = pngOf (opaque);

    struct Case
    {
        const char* what;
        const void* data;
        size_t size;
        juce::Image::PixelFormat format;
    };

    for (const auto& c : { Case { "grain", BinaryData::grain_png, (size_t) BinaryData::grain_pngSize, juce::Image::ARGB },
                           Case { "knob", BinaryData::knob_png, (size_t) BinaryData::knob_pngSize, juce::Image::ARGB },
                           Case { "icon", BinaryData::duvo128_png, (size_t) BinaryData::duvo128_pngSize, juce::Image::ARGB },
                           Case { "opaque", opaquePng.getData(), opaquePng.getSize(), juce::Image::RGB } })
    {
        const auto ours = qfx::decodeEmbeddedPng (c.data, c.size);
        ASSERT_TRUE (ours.isValid()) << c.what;
        EXPECT_EQ (ours.getFormat(), c.format) << c.what;
        EXPECT_EQ (differingRows (ours, juce::ImageFileFormat::loadFrom (c.data, c.size)), 0) << c.what;
    }

    const char notAPng[] = "GIF89a, or anything else";
    EXPECT_FALSE (qfx::decodeEmbeddedPng (notAPng, sizeof (notAPng)).isValid());
    EXPECT_FALSE (qfx::decodeEmbeddedPng (BinaryData::knob_png, 100).isValid()) << "a cut-off file";
}
} // namespace
