/*
 * Turns a kick file or stream into one fully decoded sample in memory, or into a null result with
 * the reason written to the caller's string. A file is first opened as a stream, then joins the
 * path that streams take: the name's extension picks the reader, and the length and size limits
 * are tested before the sample buffer is allocated. Decoding then fills that buffer in one read
 * and checks the values before handing the sample over. No state is kept between calls; the reader
 * and its stream are owned by the KickReader passed from opening to decoding.
 */
#include "library/SampleLoader.h"

#include "library/SndfileReader.h"
#include "platform/RegularFile.h"

#include <cmath>
#include <limits>
#include <new>
#include <optional>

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

juce::String extensionOf (const juce::String& fileName)
{
    // The folder part goes first so that a dot in it is not taken for the extension:
    // "kits.v2/kick" gives an empty string, "kits.v2/kick.old.WAV" gives ".WAV".
    const auto name = fileName.fromLastOccurrenceOf ("/", false, false);
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (dot) : juce::String();
}

bool isOggName (const juce::String& extension)
{
    return extension.equalsIgnoreCase (".ogg");
}

/** The container a kick's name promises to libsndfile; none for a name no kick has. */
std::optional<KickContainer> containerFor (const juce::String& extension)
{
    const auto e = extension.toLowerCase();

    if (e == ".wav" || e == ".bwf")
        return KickContainer::wav;
    if (e == ".aif" || e == ".aiff")
        return KickContainer::aiff;
    if (e == ".flac")
        return KickContainer::flac;
    if (e == ".mp3")
        return KickContainer::mp3;

    // Leaves openKickReader without a reader or a refusal text, so the kick is reported as not a
    // readable audio file.
    return std::nullopt;
}

std::unique_ptr<LoadedSample> decodeOpenedKick (KickReader kick, const juce::String& fileName, juce::String* whyNot)
{
    // openKickReader has already written the reason, so whyNot must not be overwritten here.
    if (kick.reader == nullptr)
        return nullptr;

    // openKickReader held both to a size that fits an int and memory.
    const auto numSamples = (int) kick.numFrames;
    // Zero channels count as one, just as in openKickReader's size check, so the buffer allocated
    // is the size that was checked.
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

    // More than a test: this also silences non-finite samples in place, so it has to run before
    // the sample is handed out.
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

        // The loop goes on after a damaged sample, so every non-finite value in the buffer is
        // still cleared.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Finiteness is tested first, so an infinity becomes silence instead of counting as
            // damage. A sample of exactly 1000 passes; 1000.5 or -1000.5 does not.
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
            else if (std::abs (samples[i]) > maxKickSampleMagnitude)
                damaged = true;
        }
    }

    return damaged ? juce::String ("damaged: samples more than 60 dB over full scale") : juce::String();
}

void registerKickFormats (juce::AudioFormatManager&)
{
    // Nothing to register: openKickReader chooses the reader by the kick's name.
}

juce::String describeDuration (double seconds)
{
    // The cap keeps the cast within the integer's range for a huge length, and zero, negative or
    // NaN input gives "0 s".
    const auto total = seconds > 0.0 ? (juce::int64) std::min (seconds, 1.0e15) : (juce::int64) 0;
    // 12120 seconds make 3 hours and 202 % 60 = 22 minutes, shown as "3 h 22 min"; from one hour
    // up the seconds are dropped.
    const auto hours = total / 3600, minutes = (total / 60) % 60, secs = total % 60;

    if (hours > 0)
        return juce::String (hours) + " h" + (minutes > 0 ? " " + juce::String (minutes) + " min" : juce::String());

    if (minutes > 0)
        return juce::String (minutes) + " min" + (secs > 0 ? " " + juce::String (secs) + " s" : juce::String());

    return juce::String (secs) + " s";
}

KickReader openKickReader (juce::AudioFormatManager&, std::unique_ptr<juce::InputStream> stream,
                           const juce::String& fileName, juce::String* whyNot)
{
    KickReader kick;

    if (stream == nullptr)
    {
        fail (whyNot, "unreadable");
        return kick;
    }

    // Kept apart from whyNot so that an empty refusal can fall back to the general wording below.
    juce::String refusal;
    const auto extension = extensionOf (fileName);

    // Ogg Vorbis stays with JUCE's reader over the same libvorbis, which decodes it to the same
    // bits: libsndfile 1.2.0 leaks the codec's setup (6 KB) on every Ogg header it refuses.
    if (isOggName (extension))
        kick.reader.reset (juce::OggVorbisAudioFormat().createReaderFor (stream.release(), true));
    else if (const auto container = containerFor (extension))
        kick.reader = openSndfileReader (std::move (stream), *container, maxKickSeconds, &refusal);

    if (kick.reader == nullptr)
    {
        fail (whyNot, refusal.isNotEmpty() ? refusal : juce::String ("not a readable audio file"));
        return kick;
    }

    const auto& reader = *kick.reader;
    kick.numFrames = reader.lengthInSamples;
    // The fallback rate also keeps the division for the duration below from dividing by zero.
    kick.sampleRate = reader.sampleRate > 0.0 ? reader.sampleRate : 44100.0;
    const auto numChannels = (juce::int64) std::max (1u, reader.numChannels);
    const auto seconds = (double) kick.numFrames / kick.sampleRate;

    juce::String refused;

    // The size test divides the limit so that a huge frame count cannot overflow a product. A
    // minute at 192 kHz is 11,520,000 frames: eight channels allow 16,777,216 and pass, twelve
    // allow 11,184,810 and are refused. Passing also means the count fits the int used when
    // decoding.
    if (kick.numFrames < 1)
        refused = "holds no samples";
    else if (seconds > maxKickSeconds)
        refused = "too long for a kick: " + describeDuration (seconds);
    else if (kick.numFrames > maxDecodedSamples / numChannels)
        refused = "too large to hold in memory";

    if (refused.isNotEmpty())
    {
        fail (whyNot, refused);
        // An empty result destroys the reader and its stream, so callers need only test the reader
        // for null.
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
    // One whyNot serves both steps, since decoding writes to it only when opening has succeeded.
    return decodeOpenedKick (openKickReader (formats, std::move (stream), fileName, whyNot), fileName, whyNot);
}

std::unique_ptr<LoadedSample> decodeKickFile (juce::AudioFormatManager& formats, const juce::File& file,
                                              juce::String* whyNot)
{
    return decodeOpenedKick (openKickReader (formats, file, whyNot), file.getFileName(), whyNot);
}
