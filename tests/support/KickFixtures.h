#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <unistd.h>
#include <memory>

/** Small kick files written on the spot for the library tests. */
namespace KickFixtures
{
/** A fresh folder in the temporary folder, deleted with everything in it at the end of scope. */
struct TemporaryFolder
{
    TemporaryFolder()
        // ctest runs tests in parallel processes: the process id keeps two of them from picking
        // (and later deleting) the same folder.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("duvo-test-" + juce::String ((int) ::getpid()), {}, false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    /** A child path; its parent folders are created. */
    juce::File file (const juce::String& relativePath) const
    {
        const auto f = folder.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        return f;
    }

    const juce::File folder;
};

/** A file name of exactly `bytes` bytes of UTF-8 (at least 4), ending in ".wav": CJK letters of
    three bytes each, made up with ASCII. */
inline juce::String fileNameOfBytes (int bytes)
{
    juce::String name;

    while ((int) name.getNumBytesAsUTF8() + 3 + 4 <= bytes)
        name += juce::String::fromUTF8 ("\xe9\xbc\x93");

    while ((int) name.getNumBytesAsUTF8() + 4 < bytes)
        name += "k";

    return name + ".wav";
}

/** A sine of `hz` at half scale, the same on every channel. */
inline juce::AudioBuffer<float> sine (int numChannels, int numSamples, double rate, double hz)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));

        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, i, value);
    }

    return buffer;
}

/** Writes `audio` with the given format (WAV, AIFF, FLAC or Ogg); false when it could not. */
inline bool write (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                   double rate, int bitsPerSample)
{
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate,
                                                                             (unsigned int) audio.getNumChannels(),
                                                                             bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bitsPerSample = 24)
{
    juce::WavAudioFormat wav;
    return write (file, wav, audio, rate, bitsPerSample);
}

/** A copy of `source` holding only its first `numBytes` bytes. */
inline bool writeTruncatedCopy (const juce::File& source, const juce::File& destination, size_t numBytes)
{
    juce::MemoryBlock bytes;

    if (! source.loadFileAsData (bytes))
        return false;

    bytes.setSize (std::min (numBytes, bytes.getSize()));
    return destination.replaceWithData (bytes.getData(), bytes.getSize());
}

/** The canonical 44-byte header of a mono WAV: `format` 1 is PCM, 3 IEEE float. */
inline void writeMonoWavHeader (juce::MemoryOutputStream& out, int format, int bytesPerSample, int rate, int dataBytes)
{
    out.write ("RIFF", 4);
    out.writeInt (dataBytes + 36);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16); // fmt chunk size
    out.writeShort ((short) format);
    out.writeShort (1); // mono
    out.writeInt (rate);
    out.writeInt (rate * bytesPerSample);    // bytes per second
    out.writeShort ((short) bytesPerSample); // bytes per frame
    out.writeShort ((short) (bytesPerSample * 8));
    out.write ("data", 4);
    out.writeInt (dataBytes);
}

/** A 16-bit mono WAV whose header and size both say `totalBytes`: the canonical 44-byte header,
    `audio`'s first channel, then zeros that take no disk (a sparse file), so a kick of hours
    costs nothing to make. */
inline bool writeHugeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int rate, juce::int64 totalBytes)
{
    juce::MemoryOutputStream out;
    writeMonoWavHeader (out, 1, 2, rate, (int) (juce::uint32) (totalBytes - 44)); // 16-bit PCM

    for (int i = 0; i < audio.getNumSamples(); ++i)
        out.writeShort ((short) juce::jlimit (-32767.0f, 32767.0f, audio.getSample (0, i) * 32767.0f));

    return file.replaceWithData (out.getData(), out.getDataSize())
           && ::truncate (file.getFullPathName().toRawUTF8(), (off_t) totalBytes) == 0;
}
/** A mono WAV whose header says 32-bit float, written byte by byte: `words` are the file's 32-bit
    samples as they lie on disk. A float's own bits make a real float file; a 32-bit integer
    recording under this header is a damaged one. */
inline bool writeFloatWavWords (const juce::File& file, const std::vector<juce::uint32>& words, int rate)
{
    juce::MemoryOutputStream out;
    writeMonoWavHeader (out, 3, 4, rate, (int) words.size() * 4); // 32-bit IEEE float

    for (const auto word : words)
        out.writeInt ((int) word);

    return file.replaceWithData (out.getData(), out.getDataSize());
}

/** The bits of each float, for writeFloatWavWords. */
inline std::vector<juce::uint32> floatWords (const std::vector<float>& samples)
{
    std::vector<juce::uint32> words (samples.size());
    std::memcpy (words.data(), samples.data(), samples.size() * sizeof (float));
    return words;
}

/** A decaying 55 Hz wave as 32-bit integers at 90 % of full scale, the words a damaged float file
    holds: read as floats they reach about 1e31, with NaN among them. */
inline std::vector<juce::uint32> integerSineWords (int numSamples, double rate)
{
    std::vector<juce::uint32> words ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = 0.9 * std::exp (-i / (rate * 0.2)) * std::sin (juce::MathConstants<double>::twoPi * 55.0 * i / rate);
        words[(size_t) i] = (juce::uint32) (juce::int32) std::lround (value * 2147483647.0);
    }

    return words;
}
} // namespace KickFixtures
