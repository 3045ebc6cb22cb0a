#include "kickgen/FuzzSeeds.h"

#include "kickgen/KickSynth.h"
#include "kickgen/KickWriter.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace kickgen
{
namespace
{
/** A kick short enough for a fast fuzzer yet long enough at 8 kHz for the pitch detector to
    find two frames: 200 ms holds about 1500 samples after the peak, frames are 640. */
KickRecipe seedRecipe (double sampleRate, int channels, int lengthMs)
{
    return { "", KickFormat::wav, sampleRate, channels, 16, 33, lengthMs,
             190.0, 15.0, 20.0, 60.0, 0.25, 2.0, 1600.0, 1.8, 5 };
}

juce::AudioBuffer<float> seedKick (double sampleRate, int channels, int lengthMs)
{
    return renderKick (seedRecipe (sampleRate, channels, lengthMs));
}

/** Every metadata chunk JUCE's WAV writer knows, small. */
juce::StringPairArray wavMetadata()
{
    juce::StringPairArray m;
    m.set (juce::WavAudioFormat::bwavDescription, "kick seed");
    m.set (juce::WavAudioFormat::bwavOriginator, "kickgen");
    m.set (juce::WavAudioFormat::bwavOriginationDate, "2024-01-01");
    m.set (juce::WavAudioFormat::bwavOriginationTime, "12:00:00");
    m.set (juce::WavAudioFormat::bwavCodingHistory, "A=PCM,F=8000,W=16,M=mono");
    m.set (juce::WavAudioFormat::aswgCategory, "DRUMS");                              // iXML
    m.set (juce::WavAudioFormat::internationalStandardRecordingCode, "XX0000000001"); // axml
    m.set ("MidiUnityNote", "33");                                                    // smpl and inst
    m.set ("NumSampleLoops", "1");
    m.set ("Loop0Start", "0");
    m.set ("Loop0End", "799");
    m.set ("LowNote", "0");
    m.set ("HighNote", "127");
    m.set ("NumCuePoints", "2"); // cue
    m.set ("Cue0Identifier", "1");
    m.set ("Cue0Offset", "0");
    m.set ("Cue1Identifier", "2");
    m.set ("Cue1Offset", "400");
    m.set ("NumCueLabels", "1"); // LIST adtl
    m.set ("CueLabel0Identifier", "1");
    m.set ("CueLabel0Text", "attack");
    m.set ("NumCueNotes", "1");
    m.set ("CueNote0Identifier", "2");
    m.set ("CueNote0Text", "body");
    m.set ("NumCueRegions", "1");
    m.set ("CueRegion0Identifier", "1");
    m.set ("CueRegion0SampleLength", "400");
    m.set ("CueRegion0Text", "hit");
    m.set (juce::WavAudioFormat::riffInfoArtist, "Quillfen"); // LIST INFO
    m.set (juce::WavAudioFormat::riffInfoComment, "seed");
    m.set (juce::WavAudioFormat::acidOneShot, "1"); // acid
    m.set (juce::WavAudioFormat::acidRootSet, "1");
    m.set (juce::WavAudioFormat::acidRootNote, "33");
    m.set (juce::WavAudioFormat::acidBeats, "1");
    m.set (juce::WavAudioFormat::acidTempo, "120");
    m.set (juce::WavAudioFormat::tracktionLoopInfo, "loop"); // Trkn
    return m;
}

/** The chunks JUCE's AIFF writer knows: MARK, COMT and INST. */
juce::StringPairArray aiffMetadata()
{
    juce::StringPairArray m;
    m.set ("NumCuePoints", "1");
    m.set ("Cue0Identifier", "1");
    m.set ("Cue0Offset", "0");
    m.set ("NumCueLabels", "1");
    m.set ("CueLabel0Identifier", "1");
    m.set ("CueLabel0Text", "attack");
    m.set ("NumCueNotes", "1");
    m.set ("CueNote0TimeStamp", "0");
    m.set ("CueNote0Identifier", "1");
    m.set ("CueNote0Text", "body");
    m.set ("MidiUnityNote", "33");
    m.set ("LowNote", "0");
    m.set ("HighNote", "127");
    return m;
}

void writeLE32 (juce::uint8* p, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (v >> (8 * i));
}

/** The same WAV with an RF64 header: the padding chunk JUCE writes after "WAVE" becomes the
    "ds64" chunk with the real sizes, and the RIFF and data sizes read -1 as RF64 wants. */
bool convertToRf64 (const juce::File& file, juce::int64 numFrames)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() < 60)
        return false;

    auto* bytes = static_cast<juce::uint8*> (data.getData());
    const auto size = data.getSize();

    if (std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 12, "JUNK", 4) != 0)
        return false;

    const auto junkSize = (juce::uint32) bytes[16] | (juce::uint32) bytes[17] << 8;

    if (junkSize < 28)
        return false;

    // The data chunk: walked as a reader does.
    size_t chunk = 12;
    size_t dataChunk = 0;

    while (chunk + 8 <= size)
    {
        const auto length = (size_t) bytes[chunk + 4] | (size_t) bytes[chunk + 5] << 8
                            | (size_t) bytes[chunk + 6] << 16 | (size_t) bytes[chunk + 7] << 24;

        if (std::memcmp (bytes + chunk, "data", 4) == 0)
        {
            dataChunk = chunk;
            break;
        }

        chunk += 8 + length + (length & 1);
    }

    if (dataChunk == 0)
        return false;

    const auto dataSize = (juce::uint32) (size - dataChunk - 8);

    std::memcpy (bytes, "RF64", 4);
    writeLE32 (bytes + 4, 0xffffffffu);
    std::memcpy (bytes + 12, "ds64", 4);
    writeLE32 (bytes + 16, 28);
    writeLE32 (bytes + 20, (juce::uint32) (size - 8)); // RIFF size, low and high
    writeLE32 (bytes + 24, 0);
    writeLE32 (bytes + 28, dataSize); // data size, low and high
    writeLE32 (bytes + 32, 0);
    writeLE32 (bytes + 36, (juce::uint32) numFrames); // sample count, low and high
    writeLE32 (bytes + 40, 0);
    writeLE32 (bytes + 44, 0); // no table

    if (junkSize > 28) // what is left of the padding stays a padding chunk
    {
        std::memcpy (bytes + 48, "JUNK", 4);
        writeLE32 (bytes + 52, junkSize - 36);
    }

    writeLE32 (bytes + dataChunk + 4, 0xffffffffu);
    return file.replaceWithData (data.getData(), size);
}

/** A sample rate as the 80-bit extended float of AIFF's COMM chunk (whole rates only). */
void writeExtended (juce::MemoryOutputStream& out, double rate)
{
    auto mantissa = (juce::uint64) rate;
    int exponent = 63;

    while ((mantissa & 0x8000000000000000ull) == 0)
    {
        mantissa <<= 1;
        --exponent;
    }

    out.writeShortBigEndian ((short) (16383 + exponent));
    out.writeInt64BigEndian ((juce::int64) mantissa);
}

/** An AIFC file, which JUCE's writer does not make: "sowt" (16-bit little-endian) or "fl32"
    (32-bit big-endian float) samples, with the version chunk AIFC wants. */
bool writeAifc (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, bool floatSamples)
{
    const auto channels = audio.getNumChannels();
    const auto frames = audio.getNumSamples();
    const auto bits = floatSamples ? 32 : 16;

    juce::MemoryOutputStream samples;

    for (int i = 0; i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            const auto x = audio.getSample (c, i);

            if (floatSamples)
                samples.writeFloatBigEndian (x);
            else
                samples.writeShort ((short) std::lround (juce::jlimit (-1.0f, 1.0f, x) * 32767.0f));
        }
    }

    juce::MemoryOutputStream body;
    body.write ("AIFC", 4);
    body.write ("FVER", 4);
    body.writeIntBigEndian (4);
    body.writeIntBigEndian ((int) 0xa2805140); // AIFC version 1
    body.write ("COMM", 4);
    body.writeIntBigEndian (24);
    body.writeShortBigEndian ((short) channels);
    body.writeIntBigEndian (frames);
    body.writeShortBigEndian ((short) bits);
    writeExtended (body, rate);
    body.write (floatSamples ? "fl32" : "sowt", 4);
    body.writeShort (0); // empty compression name, padded to an even size
    body.write ("SSND", 4);
    body.writeIntBigEndian ((int) samples.getDataSize() + 8);
    body.writeIntBigEndian (0); // offset
    body.writeIntBigEndian (0); // block size
    body.write (samples.getData(), samples.getDataSize());

    juce::MemoryOutputStream whole;
    whole.write ("FORM", 4);
    whole.writeIntBigEndian ((int) body.getDataSize());
    whole.write (body.getData(), body.getDataSize());
    return file.replaceWithData (whole.getData(), whole.getDataSize());
}

struct Seed
{
    const char* fileName;
    KickFormat format;
    double sampleRate;
    int channels;
    int bitsPerSample;
    int lengthMs;
    bool metadata;
};

// Small enough (a few KB) that the fuzzer runs each in well under a millisecond.
constexpr Seed seeds[] = {
    { "mono-16bit-8k.wav", KickFormat::wav, 8000.0, 1, 16, 200, false },
    { "mono-8bit-8k.wav", KickFormat::wav, 8000.0, 1, 8, 200, false },
    { "mono-float-8k.wav", KickFormat::wav, 8000.0, 1, 32, 150, false },
    { "stereo-24bit-11k.wav", KickFormat::wav, 11025.0, 2, 24, 100, false },
    { "six-24bit-8k.wav", KickFormat::wav, 8000.0, 6, 24, 50, false }, // 5.1: the extensible header
    { "metadata-16bit-8k.wav", KickFormat::wav, 8000.0, 1, 16, 100, true },
    { "mono-16bit-8k.aif", KickFormat::aiff, 8000.0, 1, 16, 200, false },
    { "stereo-24bit-11k.aif", KickFormat::aiff, 11025.0, 2, 24, 100, false },
    { "metadata-16bit-8k.aif", KickFormat::aiff, 8000.0, 1, 16, 100, true },
    { "mono-16bit-8k.flac", KickFormat::flac, 8000.0, 1, 16, 200, false },
    { "stereo-24bit-11k.flac", KickFormat::flac, 11025.0, 2, 24, 100, false },
    { "mono-8k.ogg", KickFormat::ogg, 8000.0, 1, 16, 200, false },
    { "stereo-11k.ogg", KickFormat::ogg, 11025.0, 2, 16, 100, false },
};
} // namespace

bool writeFuzzSeeds (const juce::File& folder)
{
    if (! folder.createDirectory())
        return false;

    const auto fail = [] (const juce::String& name) {
        std::cerr << "kickgen: could not write " << name << "\n";
        return false;
    };

    juce::uint32 serial = 1;

    for (const auto& seed : seeds)
    {
        const auto audio = seedKick (seed.sampleRate, seed.channels, seed.lengthMs);

        if (! writeKickFile (folder.getChildFile (seed.fileName), seed.format, audio, seed.sampleRate, seed.bitsPerSample,
                             serial++, seed.metadata ? (seed.format == KickFormat::wav ? wavMetadata() : aiffMetadata()) : juce::StringPairArray()))
            return fail (seed.fileName);
    }

    const auto shortKick = seedKick (8000.0, 1, 100);
    const auto rf64 = folder.getChildFile ("rf64-16bit-8k.wav");

    if (! writeKickFile (rf64, KickFormat::wav, shortKick, 8000.0, 16, 0) || ! convertToRf64 (rf64, shortKick.getNumSamples()))
        return fail (rf64.getFileName());

    if (! writeAifc (folder.getChildFile ("sowt-16bit-8k.aif"), shortKick, 8000.0, false))
        return fail ("sowt-16bit-8k.aif");

    if (! writeAifc (folder.getChildFile ("fl32-8k.aif"), shortKick, 8000.0, true))
        return fail ("fl32-8k.aif");

    return true;
}

} // namespace kickgen
