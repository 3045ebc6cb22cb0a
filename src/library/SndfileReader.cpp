#include "library/SndfileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace
{
const char* const sndfileFormatName = "libsndfile";

// libsndfile's virtual I/O, answered from the stream.
sf_count_t streamLength (void* user) { return static_cast<juce::InputStream*> (user)->getTotalLength(); }
sf_count_t streamPosition (void* user) { return static_cast<juce::InputStream*> (user)->getPosition(); }

sf_count_t seekStream (sf_count_t offset, int whence, void* user)
{
    auto& in = *static_cast<juce::InputStream*> (user);
    const auto base = whence == SEEK_CUR ? in.getPosition() : whence == SEEK_END ? in.getTotalLength()
                                                                                 : 0;

    if (base + offset < 0)
        return -1;

    in.setPosition (base + offset);
    return in.getPosition();
}

sf_count_t readStream (void* destination, sf_count_t count, void* user)
{
    const auto bytes = (int) std::clamp<sf_count_t> (count, 0, std::numeric_limits<int>::max());
    return std::max (0, static_cast<juce::InputStream*> (user)->read (destination, bytes));
}

bool isExpected (int format, KickContainer expected)
{
    const auto major = format & SF_FORMAT_TYPEMASK;

    switch (expected)
    {
        case KickContainer::wav: return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
        case KickContainer::aiff: return major == SF_FORMAT_AIFF;
        case KickContainer::flac: return major == SF_FORMAT_FLAC;
        case KickContainer::mp3: return major == SF_FORMAT_MPEG;
    }

    return false;
}

juce::uint32 wordAt (const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (juce::uint32) p[0] << 24 | (juce::uint32) p[1] << 16 | (juce::uint32) p[2] << 8 | p[3]
                     : (juce::uint32) p[3] << 24 | (juce::uint32) p[2] << 16 | (juce::uint32) p[1] << 8 | p[0];
}

/** Why a WAV or AIFF that libsndfile refused cannot load, in the loader's words, from the chunks
    in its first 64 KiB: a whole format chunk of 1 to 1024 channels naming a sample size of other
    than 8, 16, 24 or 32 bits, or naming its samples while no audio chunk follows. Empty when
    neither. */
juce::String describeRefusal (juce::InputStream& in, KickContainer container)
{
    if (container != KickContainer::wav && container != KickContainer::aiff)
        return {};

    const auto aiff = container == KickContainer::aiff;
    unsigned char head[65536];
    in.setPosition (0);
    const auto size = (size_t) std::max (0, in.read (head, (int) sizeof (head)));
    const auto isTag = [&] (size_t at, const char* tag) { return at + 4 <= size && std::memcmp (head + at, tag, 4) == 0; };

    const auto recognised = aiff ? isTag (0, "FORM") && (isTag (8, "AIFF") || isTag (8, "AIFC"))
                                 : (isTag (0, "RIFF") || isTag (0, "RF64")) && isTag (8, "WAVE");

    if (! recognised)
        return {};

    auto bits = -1;
    auto audio = false;

    for (size_t at = 12; at + 8 <= size;)
    {
        const auto length = (size_t) wordAt (head + at + 4, aiff);
        const auto body = at + 8;

        if (isTag (at, aiff ? "COMM" : "fmt ") && length >= (aiff ? 18u : 16u) && body + length <= size)
        {
            const auto channels = aiff ? head[body] << 8 | head[body + 1] : head[body + 3] << 8 | head[body + 2];
            const auto sampleSize = aiff ? head[body + 6] << 8 | head[body + 7] : head[body + 15] << 8 | head[body + 14];

            // Only a header that could be a kick's is described; others are just unreadable.
            if (channels >= 1 && channels <= 1024 && sampleSize >= 1 && sampleSize <= 64)
                bits = sampleSize;
        }

        audio = audio || isTag (at, aiff ? "SSND" : "data");

        if (length > size - body)
            break;

        at = body + length + (length & 1);
    }

    if (bits >= 0 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "unsupported sample size: " + juce::String (bits) + " bits";

    return bits >= 0 && ! audio ? "holds no samples" : juce::String();
}

class SndfileReader final : public juce::AudioFormatReader
{
public:
    SndfileReader (std::unique_ptr<juce::InputStream> stream, double maxSeconds)
        : juce::AudioFormatReader (stream.release(), sndfileFormatName)
    {
        SF_VIRTUAL_IO io { streamLength, seekStream, readStream, nullptr, streamPosition };
        SF_INFO info {};

        {
            // A refused open writes libsndfile's one global error and log; kicks open on
            // several threads at once (the key cache, duvo-cli's jobs).
            static std::mutex opening;
            const std::scoped_lock lock (opening);
            file = sf_open_virtual (&io, SFM_READ, &info, input);
        }

        if (file == nullptr)
            return;

        sampleRate = info.samplerate;
        numChannels = (unsigned int) std::max (0, info.channels);
        lengthInSamples = info.frames;
        bitsPerSample = 32;
        usesFloatingPointData = true; // readSamples writes floats
        format = info.format;

        // libsndfile estimates an MP3's length from its size and first frame; the kick is
        // counted by decoding it instead, up to a little past the longest kick.
        if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && numChannels > 0)
            decodeWhole ((sf_count_t) (maxSeconds * info.samplerate) + 1);
    }

    ~SndfileReader() override
    {
        if (file != nullptr)
            sf_close (file);
    }

    bool isOpen() const noexcept { return file != nullptr && numChannels > 0; }

    int format = 0;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        const auto channels = (int) numChannels;

        const auto copy = [&] (const float* frames, int count, int at) {
            for (int c = 0; c < std::min (channels, numDestChannels); ++c)
                if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                    for (int i = 0; i < count; ++i)
                        dest[startOffsetInDestBuffer + at + i] = frames[(size_t) i * (size_t) channels + (size_t) c];
        };

        int done = 0;

        if (wholeDecoded)
        {
            const auto start = std::min (startSampleInFile, lengthInSamples);
            done = (int) std::min<juce::int64> (numSamples, lengthInSamples - start);
            copy (interleaved.data() + (size_t) start * (size_t) channels, done, 0);
        }
        else if (sf_seek (file, startSampleInFile, SEEK_SET) == startSampleInFile)
        {
            // In blocks: a whole kick's worth of interleaved frames would be fresh pages each time.
            constexpr int block = 4096;
            interleaved.resize ((size_t) block * (size_t) channels);

            while (done < numSamples)
            {
                const auto got = (int) sf_readf_float (file, interleaved.data(), std::min (block, numSamples - done));

                if (got <= 0)
                    break;

                copy (interleaved.data(), got, done);
                done += got;
            }
        }

        // Frames past what libsndfile gave read as silence, as JUCE's own readers pad them.
        for (int c = 0; c < numDestChannels; ++c)
            if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                std::fill (dest + startOffsetInDestBuffer + (c < channels ? done : 0), dest + startOffsetInDestBuffer + numSamples, 0.0f);

        return true;
    }

    juce::String describeRefusal (KickContainer container) { return ::describeRefusal (*input, container); }

private:
    /** Decodes into `interleaved` until the stream ends or `maxFrames` are read; beyond that the
        estimate stands (the kick is refused as too long). */
    void decodeWhole (sf_count_t maxFrames)
    {
        constexpr sf_count_t block = 4096;
        const auto channels = (size_t) numChannels;
        sf_count_t total = 0;

        while (total <= maxFrames)
        {
            interleaved.resize ((size_t) (total + block) * channels);
            const auto got = sf_readf_float (file, interleaved.data() + (size_t) total * channels, block);

            if (got <= 0)
                break;

            total += got;
        }

        if (total > maxFrames)
        {
            lengthInSamples = std::max<juce::int64> (lengthInSamples, total);
            interleaved = {};
            return;
        }

        interleaved.resize ((size_t) total * channels);
        lengthInSamples = total;
        wholeDecoded = true;
    }

    SNDFILE* file = nullptr;
    std::vector<float> interleaved;
    bool wholeDecoded = false;
};
} // namespace

std::unique_ptr<juce::AudioFormatReader> openSndfileReader (std::unique_ptr<juce::InputStream> stream,
                                                            KickContainer expected, double maxSeconds,
                                                            juce::String* whyNot)
{
    if (whyNot != nullptr)
        whyNot->clear();

    if (stream == nullptr)
        return nullptr;

    // libsndfile finds the format in the bytes, whatever the name. None of its containers is an
    // Ogg one, and its Ogg reader leaks the Vorbis setup of every Ogg header it refuses.
    char magic[4] {};
    const auto isOgg = stream->read (magic, 4) == 4 && std::memcmp (magic, "OggS", 4) == 0;
    stream->setPosition (0);

    if (isOgg)
        return nullptr;

    auto reader = std::make_unique<SndfileReader> (std::move (stream), maxSeconds);

    if (! reader->isOpen() || ! isExpected (reader->format, expected))
    {
        if (whyNot != nullptr)
            *whyNot = reader->describeRefusal (expected);

        return nullptr;
    }

    return reader;
}
