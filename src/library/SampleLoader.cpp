#include "library/SampleLoader.h"

#include "engine/DuvoAudioProcessor.h"
#include "library/KickLibrary.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
void fail (juce::String* whyNot, const char* reason)
{
    if (whyNot != nullptr)
        *whyNot = reason;
}

/** WAV and AIFF readers trust the header's data size and pad whatever the file lacks with
    silence. A file cut short (an interrupted copy) would then carry a long silent tail, and a
    corrupt size field could ask for gigabytes, so the count is held to the frames really in the
    file. The memory-mapped reader of the same format knows where the data starts; mapping
    reads nothing. Compressed formats have no such reader: their decoders count for themselves. */
juce::int64 framesPresentInFile (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader,
                                 const juce::File& file)
{
    const auto claimed = reader.lengthInSamples;
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr || format->getFormatName() != reader.getFormatName())
        return claimed;

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));

    if (mapped == nullptr)
        return claimed;

    if (mapped->mapEntireFile())
        return std::min (claimed, mapped->getMappedSection().getEnd());

    // Nothing could be mapped (no data bytes at all, or no mmap here): the file size still bounds it.
    const auto bytesPerFrame = (juce::int64) std::max (1u, reader.bitsPerSample / 8) * std::max (1u, reader.numChannels);
    return std::min (claimed, file.getSize() / bytesPerFrame);
}

/** A float file may hold NaN or infinity, which would poison the whole chain and the host's
    mix; such samples are read as silence. */
void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}
} // namespace

//==============================================================================
void registerKickFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();

   #if JUCE_USE_MP3AUDIOFORMAT
    // JUCE's own MP3 reader stands in for the Windows Media one. registerBasicFormats already
    // adds it when JUCE_USE_MP3AUDIOFORMAT is on; a second copy would only be tried twice.
    if (formats.findFormatForFileExtension (".mp3") == nullptr)
        formats.registerFormat (new juce::MP3AudioFormat(), false);
   #endif
}

std::unique_ptr<LoadedSample> decodeKickFile (juce::AudioFormatManager& formats, const juce::File& file,
                                              juce::String* whyNot)
{
    if (! file.existsAsFile())
    {
        fail (whyNot, file.isDirectory() ? "is a folder" : "no such file");
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        fail (whyNot, "not a readable audio file");
        return nullptr;
    }

    const auto length = framesPresentInFile (formats, *reader, file);

    if (length < 1)
    {
        fail (whyNot, "holds no samples");
        return nullptr;
    }

    if (length > std::numeric_limits<int>::max())
    {
        fail (whyNot, "too long");
        return nullptr;
    }

    const auto numSamples = (int) length;
    const auto numChannels = reader->numChannels > 0 ? (int) reader->numChannels : 1;

    auto sample = std::make_unique<LoadedSample>();

    try
    {
        sample->buffer.setSize (numChannels, numSamples);
    }
    catch (const std::bad_alloc&)
    {
        fail (whyNot, "too large to hold in memory");
        return nullptr;
    }

    if (! reader->read (sample->buffer.getArrayOfWritePointers(), numChannels, 0, numSamples))
    {
        fail (whyNot, "read failed");
        return nullptr;
    }

    replaceNonFiniteSamples (sample->buffer);
    sample->sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    sample->fileName = file.getFileName();
    return sample;
}

//==============================================================================
bool DuvoAudioProcessor::loadSample (const juce::File& file)
{
    auto decoded = decodeKickFile (formatManager, file);

    if (decoded == nullptr)
        return false;

    samplePath = file.getFullPathName();
    currentPitch = {};
    currentPitch = detectPitch (decoded->buffer, decoded->sampleRate);
    replaceLoadedSample (std::move (decoded));
    return true;
}

void DuvoAudioProcessor::loadFirstKickOf (const juce::File& folder)
{
    const auto kicks = scanKickFolder (folder);

    if (! kicks.isEmpty())
        loadSample (kicks.getFirst());
}
