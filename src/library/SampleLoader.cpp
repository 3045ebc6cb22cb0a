#include "library/SampleLoader.h"

#include "engine/DuvoAudioProcessor.h"
#include "library/KickChunks.h"
#include "library/KickLibrary.h"
#include "library/Mp3Format.h"
#include "platform/RegularFile.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
// Room for a minute of eight channels at 192 kHz as float (92 M samples); a header whose rate
// or channel count is absurd must not make a short kick cost gigabytes.
constexpr juce::int64 maxDecodedSamples = (juce::int64) 1 << 27;

void fail (juce::String* whyNot, const juce::String& reason)
{
    if (whyNot != nullptr)
        *whyNot = reason;
}

/** The frames of an uncompressed stream that are really there: its header's count, held to the
    bytes after the start of its audio. The readers would pad the rest with silence. Without an
    audio chunk (a header cut short) there is none. */
juce::int64 framesPresent (const juce::AudioFormatReader& reader, juce::int64 dataStart, juce::int64 streamLength)
{
    if (dataStart < 0)
        return 0;

    const auto bytesPerFrame = (juce::int64) std::max (1u, reader.bitsPerSample / 8) * std::max (1u, reader.numChannels);
    const auto audioBytes = std::max ((juce::int64) 0, streamLength - dataStart);
    return std::min (reader.lengthInSamples, audioBytes / bytesPerFrame);
}

juce::String extensionOf (const juce::String& fileName)
{
    const auto name = fileName.fromLastOccurrenceOf ("/", false, false);
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (dot) : juce::String();
}

std::unique_ptr<LoadedSample> decodeOpenedKick (KickReader kick, const juce::String& fileName, juce::String* whyNot)
{
    if (kick.reader == nullptr)
        return nullptr;

    // openKickReader held both to a size that fits an int and memory.
    const auto numSamples = (int) kick.numFrames;
    const auto numChannels = kick.reader->numChannels > 0 ? (int) kick.reader->numChannels : 1;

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

    if (! kick.reader->read (sample->buffer.getArrayOfWritePointers(), numChannels, 0, numSamples))
    {
        fail (whyNot, "read failed");
        return nullptr;
    }

    if (const auto damaged = checkDecodedSamples (sample->buffer); damaged.isNotEmpty())
    {
        fail (whyNot, damaged);
        return nullptr;
    }

    sample->sampleRate = kick.sampleRate;
    sample->fileName = fileName;
    return sample;
}
} // namespace

//==============================================================================
juce::String checkDecodedSamples (juce::AudioBuffer<float>& buffer)
{
    auto damaged = false;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
            else if (std::abs (samples[i]) > maxKickSampleMagnitude)
                damaged = true;
        }
    }

    return damaged ? juce::String ("damaged: samples more than 60 dB over full scale") : juce::String();
}

void registerKickFormats (juce::AudioFormatManager& formats)
{
    // WAV, AIFF, FLAC and Ogg Vorbis; JUCE's MP3 decoder is not built (Mp3Format.h).
    formats.registerBasicFormats();

    // libmpg123 stands in for the Windows Media reader.
    if (formats.findFormatForFileExtension (".mp3") == nullptr)
        formats.registerFormat (new Mp3Format(), false);
}

juce::String describeDuration (double seconds)
{
    const auto total = seconds > 0.0 ? (juce::int64) std::min (seconds, 1.0e15) : (juce::int64) 0;
    const auto hours = total / 3600, minutes = (total / 60) % 60, secs = total % 60;

    if (hours > 0)
        return juce::String (hours) + " h" + (minutes > 0 ? " " + juce::String (minutes) + " min" : juce::String());

    if (minutes > 0)
        return juce::String (minutes) + " min" + (secs > 0 ? " " + juce::String (secs) + " s" : juce::String());

    return juce::String (secs) + " s";
}

KickReader openKickReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                           const juce::String& fileName, juce::String* whyNot)
{
    KickReader kick;

    if (stream == nullptr)
    {
        fail (whyNot, "unreadable");
        return kick;
    }

    const auto streamLength = stream->getTotalLength();
    auto chunks = readKickChunks (*stream);

    if (chunks.junk)
    {
        fail (whyNot, "not a readable audio file");
        return kick;
    }

    // The readers see no metadata chunk (KickChunks.h says why); a kick needs none.
    stream = hideChunks (std::move (stream), std::move (chunks.metadataIds));
    const auto extension = extensionOf (fileName);
    bool uncompressed = false;

    // As the manager does for a file: only the readers that list the extension, in their order.
    for (int i = 0; i < formats.getNumKnownFormats() && kick.reader == nullptr; ++i)
    {
        auto* format = formats.getKnownFormat (i);

        if (extension.isEmpty() || ! format->getFileExtensions().contains (extension, true))
            continue;

        stream->setPosition (0);

        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            kick.reader.reset (reader);
            uncompressed = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr
                        || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
        }
    }

    if (kick.reader == nullptr)
    {
        fail (whyNot, "not a readable audio file");
        return kick;
    }

    const auto& reader = *kick.reader;
    kick.numFrames = uncompressed ? framesPresent (reader, chunks.audioStart, streamLength) : reader.lengthInSamples;
    kick.sampleRate = reader.sampleRate > 0.0 ? reader.sampleRate : 44100.0;
    const auto numChannels = (juce::int64) std::max (1u, reader.numChannels);
    const auto seconds = (double) kick.numFrames / kick.sampleRate;

    juce::String refused;

    // JUCE's WAV and AIFF readers decode 8, 16, 24 and 32 bits. Other sizes pass their header
    // checks, but the WAV reader then leaves the samples as they were in memory and the AIFF
    // reader divides by zero when a frame is less than a byte.
    const auto bits = reader.bitsPerSample;

    if (uncompressed && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        refused = "unsupported sample size: " + juce::String (bits) + " bits";
    else if (kick.numFrames < 1)
        refused = "holds no samples";
    else if (seconds > maxKickSeconds)
        refused = "too long for a kick: " + describeDuration (seconds);
    else if (kick.numFrames > maxDecodedSamples / numChannels)
        refused = "too large to hold in memory";

    if (refused.isNotEmpty())
    {
        fail (whyNot, refused);
        return {};
    }

    return kick;
}

KickReader openKickReader (juce::AudioFormatManager& formats, const juce::File& file, juce::String* whyNot)
{
    auto status = RegularFileStatus::ok;
    int error = 0;
    auto stream = openRegularFile (file, &status, &error);

    if (stream == nullptr)
    {
        // Only the words depend on what the path was; nothing was opened but a regular file.
        fail (whyNot, status == RegularFileStatus::notRegularFile && file.isDirectory() ? juce::String ("is a folder")
                                                                                      : describeRegularFileStatus (status, error));
        return {};
    }

    return openKickReader (formats, std::move (stream), file.getFileName(), whyNot);
}

std::unique_ptr<LoadedSample> decodeKickStream (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                                                const juce::String& fileName, juce::String* whyNot)
{
    return decodeOpenedKick (openKickReader (formats, std::move (stream), fileName, whyNot), fileName, whyNot);
}

std::unique_ptr<LoadedSample> decodeKickFile (juce::AudioFormatManager& formats, const juce::File& file,
                                              juce::String* whyNot)
{
    return decodeOpenedKick (openKickReader (formats, file, whyNot), file.getFileName(), whyNot);
}

//==============================================================================
bool DuvoAudioProcessor::loadSample (const juce::File& file, juce::String* whyNot)
{
    auto decoded = decodeKickFile (formatManager, file, whyNot);

    if (decoded == nullptr)
        return false;

    samplePath = file.getFullPathName();
    missingKickReason.clear();
    currentPitch = {};
    currentPitch = detectPitch (decoded->buffer, decoded->sampleRate);
    replaceLoadedSample (std::move (decoded));
    return true;
}

void DuvoAudioProcessor::restoreKick (const juce::String& storedPath)
{
    const juce::File kick (storedPath);
    juce::String whyNot;

    if (loadSample (kick, &whyNot))
    {
        samplePath = storedPath; // exactly as the project stored it
        return;
    }

    // Another kick playing under this project's knobs would be saved as the project's kick at the
    // next save; the producer's choice is kept instead, and nothing plays until it loads.
    samplePath = storedPath;
    currentPitch = {};
    replaceLoadedSample (std::make_unique<LoadedSample>());

    const auto name = kick.getFileName();
    missingKickReason = whyNot == describeRegularFileStatus (RegularFileStatus::missing)
                            ? "Kick not found: " + name + "; connect its drive or choose another kick"
                            : "Kick not loaded: " + name + " (" + (whyNot.isNotEmpty() ? whyNot : juce::String ("unreadable"))
                                  + "); choose another kick";
}

bool DuvoAudioProcessor::retryMissingKick()
{
    if (! kickIsMissing())
        return false;

    restoreKick (samplePath);
    return ! kickIsMissing();
}

void DuvoAudioProcessor::loadFirstKickOf (const juce::File& folder)
{
    const auto kicks = scanKickFolder (folder);

    if (! kicks.isEmpty())
        loadSample (kicks.getFirst());
}
