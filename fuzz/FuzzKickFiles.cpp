// Feeds arbitrary bytes, as the content of a kick file, through the loader: libsndfile asked for
// the container the extension names, the checks on the header's length, the decode, and the pitch
// measured on what decoded, both as a chosen kick is loaded (the window, duvo-cli) and as the
// key cache measures a listed one. Kicks come from anywhere; no content may crash, hang or
// make an instance take gigabytes.

#include "library/SampleLoader.h"
#include "pitch/PitchDetection.h"
#include "session/KeyCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
/** The bytes of one input, read the way RegularFileInputStream reads a file: a position past
    the end is kept as it is (MemoryInputStream would clamp it), and reading there gives
    nothing. libsndfile then walks the bytes exactly as they walk a kick on disk. */
class BytesAsFile final : public juce::InputStream
{
public:
    BytesAsFile (const uint8_t* bytes, size_t numBytes) : data (bytes), size ((juce::int64) numBytes) {}

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jmax ((juce::int64) 0, newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (maxBytesToRead <= 0 || position >= size)
            return 0;

        const auto count = (int) juce::jmin ((juce::int64) maxBytesToRead, size - position);
        std::memcpy (destBuffer, data + position, (size_t) count);
        position += count;
        return count;
    }

private:
    const uint8_t* data;
    juce::int64 size;
    juce::int64 position = 0;
};

juce::AudioFormatManager& kickFormats()
{
    static juce::AudioFormatManager formats;
    static const bool registered = [] { registerKickFormats (formats); return true; }();
    juce::ignoreUnused (registered);
    return formats;
}

void checkPitch (const PitchInfo& pitch)
{
    if (! pitch.valid)
        return;

    if (! std::isfinite (pitch.hz) || pitch.hz <= 0.0 || pitch.note < 0 || pitch.note > 127
        || ! (std::abs (pitch.cents) <= 50.0f) || ! std::isfinite (pitch.glide) || ! std::isfinite (pitch.settled))
        std::abort();
}

/** What the loader promises about a kick it accepted. */
void checkLoaded (const LoadedSample& kick)
{
    const auto& buffer = kick.buffer;

    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1 || ! (kick.sampleRate > 0.0)
        || buffer.getNumSamples() / kick.sampleRate > maxKickSeconds)
        std::abort();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& formats = kickFormats();

    // Every extension the library lists asks libsndfile for another container; each sees every input, as a
    // file named wrongly (or on purpose) would.
    for (const auto* extension : { ".wav", ".aif", ".flac", ".ogg", ".mp3" })
    {
        const auto name = juce::String ("kick") + extension;

        juce::String whyNot;

        if (auto kick = decodeKickStream (formats, std::make_unique<BytesAsFile> (data, size), name, &whyNot))
        {
            checkLoaded (*kick);
            checkPitch (detectPitch (kick->buffer, kick->sampleRate));
        }
        else if (whyNot.isEmpty())
        {
            std::abort(); // a refusal always says why
        }

        checkPitch (KeyCache::analyseKick (openKickReader (formats, std::make_unique<BytesAsFile> (data, size), name)));
    }

    return 0;
}
