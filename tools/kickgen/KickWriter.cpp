#include "kickgen/KickWriter.h"

#include <cstring>
#include <memory>

namespace kickgen
{
namespace
{
std::unique_ptr<juce::AudioFormat> formatFor (KickFormat format)
{
    switch (format)
    {
        case KickFormat::wav: return std::make_unique<juce::WavAudioFormat>();
        case KickFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case KickFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
        case KickFormat::ogg: return std::make_unique<juce::OggVorbisAudioFormat>();
    }

    return {};
}

int qualityIndexFor (KickFormat format)
{
    switch (format)
    {
        case KickFormat::flac: return 5; // libFLAC's default compression
        case KickFormat::ogg: return 8;  // 256 kbps: transparent for a kick
        case KickFormat::wav:
        case KickFormat::aiff: break;
    }

    return 0;
}

// Ogg page checksum: CRC-32, polynomial 0x04c11db7, not reflected, zero start.
juce::uint32 oggChecksum (const juce::uint8* data, size_t size) noexcept
{
    juce::uint32 crc = 0;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }

    return crc;
}

// JUCE's Ogg writer numbers the stream from the system random generator, which cannot be
// seeded; give every page a fixed serial number instead, so each build writes the same bytes.
bool setOggSerialNumber (const juce::File& file, juce::uint32 serial)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return false;

    auto* bytes = static_cast<juce::uint8*> (data.getData());
    const auto size = data.getSize();
    size_t page = 0;

    while (page + 27 <= size)
    {
        if (std::memcmp (bytes + page, "OggS", 4) != 0)
            return false;

        const auto segments = (size_t) bytes[page + 26];
        auto pageSize = 27 + segments;

        if (page + pageSize > size)
            return false;

        for (size_t i = 0; i < segments; ++i)
            pageSize += bytes[page + 27 + i];

        if (page + pageSize > size)
            return false;

        // Serial number at byte 14, checksum at 22 (zero while it is computed), little-endian.
        for (int i = 0; i < 4; ++i)
        {
            bytes[page + 14 + (size_t) i] = (juce::uint8) (serial >> (8 * i));
            bytes[page + 22 + (size_t) i] = 0;
        }

        const auto crc = oggChecksum (bytes + page, pageSize);

        for (int i = 0; i < 4; ++i)
            bytes[page + 22 + (size_t) i] = (juce::uint8) (crc >> (8 * i));

        page += pageSize;
    }

    return page == size && file.replaceWithData (data.getData(), size);
}
} // namespace

bool writeKickFile (const juce::File& file, KickFormat kickFormat, const juce::AudioBuffer<float>& audio,
                    double sampleRate, int bitsPerSample, juce::uint32 oggSerial, const juce::StringPairArray& metadata)
{
    auto format = formatFor (kickFormat);

    if (format == nullptr || ! format->canHandleFile (file))
        return false; // the file name's extension does not match the format

    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(),
                                                                              sampleRate,
                                                                              (unsigned int) audio.getNumChannels(),
                                                                              bitsPerSample,
                                                                              metadata,
                                                                              qualityIndexFor (kickFormat)));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return false;

    writer.reset(); // flushes and closes the file

    return kickFormat != KickFormat::ogg || setOggSerialNumber (file, oggSerial);
}

} // namespace kickgen
