#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

/*  A minimal PNG encoder for 8-bit, non-premultiplied RGBA pixels. JUCE's own writer goes through
    premultiplied images, which would round the grain's constant colour at low alpha; this one
    stores the bytes exactly as given.
*/
namespace imagegen
{
namespace png
{
    inline juce::uint32 crc32 (const juce::uint8* data, size_t size, juce::uint32 crc = 0)
    {
        static const auto table = []
        {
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

/** Encodes width × height RGBA pixels (row-major, 4 bytes each, straight alpha) as a PNG file. */
inline juce::MemoryBlock encodeRgbaPng (int width, int height, const std::vector<juce::uint8>& rgba)
{
    jassert (rgba.size() == (size_t) width * (size_t) height * 4);

    juce::MemoryOutputStream file;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    file.write (signature, sizeof (signature));

    juce::MemoryOutputStream header;
    png::writeBigEndian (header, (juce::uint32) width);
    png::writeBigEndian (header, (juce::uint32) height);
    header.writeByte (8);   // bits per channel
    header.writeByte (6);   // colour type: RGBA
    header.writeByte (0);   // deflate
    header.writeByte (0);   // adaptive filtering
    header.writeByte (0);   // not interlaced
    png::writeChunk (file, "IHDR", header.getMemoryBlock());

    // Each row with the "Sub" filter (each byte minus the same channel of the pixel to its left),
    // which suits the smooth images we make; zlib format is JUCE's default window (15 bits).
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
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
