#include "library/Mp3Format.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace
{
const char* const mp3FormatName = "MP3 file";

// Before libmpg123 1.27 every process had to call mpg123_init once; later ones ignore it.
bool initialiseLibrary()
{
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

class Mp3Reader final : public juce::AudioFormatReader
{
public:
    explicit Mp3Reader (juce::InputStream* in) : juce::AudioFormatReader (in, mp3FormatName) {}

    ~Mp3Reader() override
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

    /** True when a first frame was found and the length counted. */
    bool open()
    {
        if (! initialiseLibrary() || (handle = mpg123_new (nullptr, nullptr)) == nullptr)
            return false;

        // Quiet, float output, ID3v2 tags skipped without being read into memory.
        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_SKIP_ID3V2, 0.0);

        // Any rate, the file's own channels, 32-bit float.
        mpg123_format_none (handle);
        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        long rate = 0;
        int channels = 0, encoding = 0;

        if (mpg123_replace_reader_handle (handle, readFrom, seekIn, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, input) != MPG123_OK
            || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
            || rate <= 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
            return false;

        // Frames that change rate or channels later are converted to the first one's, so the
        // whole kick keeps one layout.
        mpg123_format_none (handle);
        mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32);

        // The exact length, from every frame header (a file without an Xing or LAME tag says
        // nothing of its length).
        if (mpg123_scan (handle) != MPG123_OK)
            return false;

        const auto length = mpg123_length (handle);

        if (length <= 0)
            return false;

        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = (juce::int64) length;
        return true;
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

        if (startSampleInFile != position)
        {
            if (mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET) < 0)
                return false;

            position = startSampleInFile;
        }

        const auto channels = (int) numChannels;
        constexpr int framesPerBlock = 4096;
        interleaved.resize ((size_t) (framesPerBlock * channels));
        int formatMessages = 0;

        while (numSamples > 0)
        {
            const auto wanted = std::min (numSamples, framesPerBlock);
            size_t bytes = 0;
            const auto result = mpg123_read (handle, interleaved.data(), (size_t) wanted * (size_t) channels * sizeof (float), &bytes);
            const auto frames = (int) (bytes / (sizeof (float) * (size_t) channels));

            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destSamples[c] == nullptr)
                    continue;

                auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer;
                const auto source = std::min (c, channels - 1); // a mono kick fills every channel asked for

                for (int i = 0; i < frames; ++i)
                    dest[i] = interleaved[(size_t) (i * channels + source)];
            }

            startOffsetInDestBuffer += frames;
            numSamples -= frames;
            position += frames;

            if (frames == 0)
            {
                if (result == MPG123_NEW_FORMAT && ++formatMessages < 16)
                    continue;

                // The stream ended or broke before its counted length.
                for (int c = 0; c < numDestChannels; ++c)
                    if (destSamples[c] != nullptr)
                        juce::zeromem (destSamples[c] + startOffsetInDestBuffer, (size_t) numSamples * sizeof (float));

                return false;
            }
        }

        return true;
    }

private:
    static mpg123_ssize_t readFrom (void* stream, void* buffer, size_t bytes)
    {
        const auto wanted = (int) std::min (bytes, (size_t) std::numeric_limits<int>::max());
        return static_cast<juce::InputStream*> (stream)->read (buffer, wanted);
    }

    static off_t seekIn (void* stream, off_t offset, int whence)
    {
        auto& in = *static_cast<juce::InputStream*> (stream);
        const auto base = whence == SEEK_SET ? (juce::int64) 0 : whence == SEEK_CUR ? in.getPosition() : in.getTotalLength();
        const auto move = (juce::int64) offset;

        // Nothing before the start, and no sum past the range of a position.
        if (move < -base || move > std::numeric_limits<juce::int64>::max() - base || ! in.setPosition (base + move))
            return -1;

        return (off_t) (base + move);
    }

    mpg123_handle* handle = nullptr;
    juce::int64 position = 0;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mp3Reader)
};
} // namespace

Mp3Format::Mp3Format() : juce::AudioFormat (mp3FormatName, ".mp3") {}

juce::Array<int> Mp3Format::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mp3Format::getPossibleBitDepths()
{
    return {};
}

juce::AudioFormatReader* Mp3Format::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<Mp3Reader> (sourceStream);

    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr; // the caller keeps it

    return nullptr;
}
