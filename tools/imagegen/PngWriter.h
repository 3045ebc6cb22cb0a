#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

/*  A minimal PNG encoder for 8-bit, non-premultiplied RGBA pixels. JUCE's own writer goes through
    premultiplied images, which would round the grain's constant colour at low alpha; this one
    stores the bytes exactly as given, as RGBA or, for an image of few colours, as palette indices.
*/
namespace imagegen
{
namespace png
{
inline juce::uint32 crc32 (const juce::uint8* data, size_t size, juce::uint32 crc = 0)
{
    static const auto table = [] {
        std::array<juce::uint32, 256> t {};

        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;

            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

            t[n] = c;
        }

        return t;
    }();

    crc = ~crc;

    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);

    return ~crc;
}

inline void writeBigEndian (juce::MemoryOutputStream& out, juce::uint32 value)
{
    out.writeByte ((char) (value >> 24));
    out.writeByte ((char) (value >> 16));
    out.writeByte ((char) (value >> 8));
    out.writeByte ((char) value);
}

inline void writeChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& body)
{
    juce::MemoryBlock typed (type, 4);
    typed.append (body.getData(), body.getSize());

    writeBigEndian (out, (juce::uint32) body.getSize());
    out.write (typed.getData(), typed.getSize());
    writeBigEndian (out, crc32 (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
}
} // namespace png

namespace png
{
inline juce::MemoryBlock signature()
{
    const juce::uint8 bytes[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    return { bytes, sizeof (bytes) };
}

inline juce::MemoryBlock header (int width, int height, juce::uint8 colourType)
{
    juce::MemoryOutputStream out;
    writeBigEndian (out, (juce::uint32) width);
    writeBigEndian (out, (juce::uint32) height);
    out.writeByte (8); // bits per channel, or per palette index
    out.writeByte ((char) colourType);
    out.writeByte (0); // deflate
    out.writeByte (0); // adaptive filtering
    out.writeByte (0); // not interlaced
    return out.getMemoryBlock();
}
} // namespace png

/** Encodes width × height RGBA pixels (row-major, 4 bytes each, straight alpha) as an indexed PNG:
    a palette of the distinct pixels, sorted, with their alphas, and one byte per pixel, rows
    unfiltered as suits indices; readers expand the same RGBA pixels. `compression` is zlib's
    level, 0 to store. Empty when there are more than 256 distinct pixels. */
inline juce::MemoryBlock encodeIndexedPng (int width, int height, const std::vector<juce::uint8>& rgba, int compression = 9)
{
    jassert (rgba.size() == (size_t) width * (size_t) height * 4);
    const auto pixelAt = [&] (size_t i) {
        return (juce::uint32) rgba[i * 4] << 24 | (juce::uint32) rgba[i * 4 + 1] << 16
               | (juce::uint32) rgba[i * 4 + 2] << 8 | rgba[i * 4 + 3];
    };

    const auto count = (size_t) width * (size_t) height;
    std::vector<juce::uint32> palette;

    for (size_t i = 0; i < count; ++i)
    {
        const auto pixel = pixelAt (i);
        if (std::find (palette.begin(), palette.end(), pixel) == palette.end())
        {
            if (palette.size() == 256)
                return {};
            palette.push_back (pixel);
        }
    }

    std::sort (palette.begin(), palette.end());

    juce::MemoryOutputStream file;
    file << png::signature();
    png::writeChunk (file, "IHDR", png::header (width, height, 3));

    juce::MemoryOutputStream colours, alphas;
    for (const auto entry : palette)
    {
        colours.writeByte ((char) (entry >> 24));
        colours.writeByte ((char) (entry >> 16));
        colours.writeByte ((char) (entry >> 8));
        alphas.writeByte ((char) entry);
    }
    png::writeChunk (file, "PLTE", colours.getMemoryBlock());
    png::writeChunk (file, "tRNS", alphas.getMemoryBlock());

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, compression);
        std::vector<juce::uint8> row ((size_t) width + 1);

        for (int y = 0; y < height; ++y)
        {
            row[0] = 0; // no filter

            for (int x = 0; x < width; ++x)
            {
                const auto pixel = pixelAt ((size_t) y * (size_t) width + (size_t) x);
                row[(size_t) x + 1] = (juce::uint8) (std::lower_bound (palette.begin(), palette.end(), pixel) - palette.begin());
            }

            zlib.write (row.data(), row.size());
        }

        zlib.flush();
    }
    png::writeChunk (file, "IDAT", compressed.getMemoryBlock());
    png::writeChunk (file, "IEND", {});

    return file.getMemoryBlock();
}

/** Encodes width × height RGBA pixels (row-major, 4 bytes each, straight alpha) as a PNG file;
    `compression` is zlib's level. */
inline juce::MemoryBlock encodeRgbaPng (int width, int height, const std::vector<juce::uint8>& rgba, int compression = 9)
{
    jassert (rgba.size() == (size_t) width * (size_t) height * 4);

    juce::MemoryOutputStream file;
    file << png::signature();
    png::writeChunk (file, "IHDR", png::header (width, height, 6)); // RGBA

    // Each row with the "Sub" filter (each byte minus the same channel of the pixel to its left),
    // which suits the smooth images we make; zlib format is JUCE's default window (15 bits).
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, compression);
        const auto rowBytes = (size_t) width * 4;
        std::vector<juce::uint8> row (rowBytes + 1);

        for (int y = 0; y < height; ++y)
        {
            const auto* source = rgba.data() + (size_t) y * rowBytes;
            row[0] = 1;

            for (size_t i = 0; i < rowBytes; ++i)
                row[i + 1] = (juce::uint8) (source[i] - (i >= 4 ? source[i - 4] : 0));

            zlib.write (row.data(), row.size());
        }

        zlib.flush();
    }
    png::writeChunk (file, "IDAT", compressed.getMemoryBlock());
    png::writeChunk (file, "IEND", {});

    return file.getMemoryBlock();
}
} // namespace imagegen
