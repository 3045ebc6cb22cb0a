#include "library/KickChunks.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{
// Real files hold a handful of chunks; thousands are junk, and would cost a read each.
constexpr int maxChunks = 4096;

// JUCE's WAV reader names the channels that an extensible header's mask leaves out with
// channel types counted up from its first discrete one (128); past 255 they are no value of the
// type at all (undefined behaviour). A kick has one or two channels, surround a few more.
constexpr int maxWavChannels = 128;

bool idIs (const char* id, const char* expected)
{
    return std::memcmp (id, expected, 4) == 0;
}

bool idIsOneOf (const char* id, std::initializer_list<const char*> ids)
{
    return std::any_of (ids.begin(), ids.end(), [id] (const char* other) { return idIs (id, other); });
}

bool readId (juce::InputStream& in, juce::int64 position, char* id)
{
    return in.setPosition (position) && in.read (id, 4) == 4;
}

/** The id of the chunk at `position`, the `count`th of the walk; false when the walk ends there:
    the stream ends, or there are more chunks than any kick holds (then the file is junk). */
bool readChunkId (juce::InputStream& in, juce::int64 position, int count, char* id, KickChunks& chunks)
{
    if (count == maxChunks)
    {
        chunks.junk = true;
        return false;
    }

    return readId (in, position, id);
}

/** RIFF or RF64, as juce::WavAudioFormatReader walks it: from byte 12 (RF64: after its ds64
    chunk) up to the RIFF size or the end of the stream; each chunk is 8 bytes of id and size
    plus its data, padded to an even size; an unknown chunk of size 0 ends the walk. */
void walkWav (juce::InputStream& in, bool isRf64, juce::int64 total, KickChunks& chunks)
{
    juce::int64 position = 12;
    juce::int64 end = 0;
    juce::int64 rf64DataSize = 0;

    if (isRf64)
    {
        char id[4] {};

        if (! readId (in, 12, id) || ! idIs (id, "ds64"))
            return; // the reader reads no chunk at all

        const auto size = (juce::int64) (juce::uint32) in.readInt();

        if (size < 28)
            return;

        // A size no file reaches: the reader takes the RIFF size as unsigned (so the walk goes
        // on to the end) but would overflow adding a data size like that to a position.
        constexpr auto absurd = (juce::int64) 1 << 62;
        const auto riffSize = (juce::uint64) in.readInt64();
        rf64DataSize = in.readInt64();

        if (rf64DataSize >= absurd)
        {
            chunks.junk = true;
            return;
        }

        end = riffSize < (juce::uint64) absurd ? (juce::int64) riffSize + 8 : total;
        position = 20 + size + (size & 1);
    }
    else
    {
        in.setPosition (4);
        end = (juce::int64) (juce::uint32) in.readInt() + 8;
    }

    for (int count = 0; position < end && position < total; ++count)
    {
        char id[4] {};

        if (! readChunkId (in, position, count, id, chunks))
            return;

        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto dataStart = position + 8;
        auto next = dataStart + size + (size & 1);

        if (idIs (id, "data"))
        {
            // An RF64 data chunk's size is in ds64.
            if (isRf64 && rf64DataSize > 0)
                next = dataStart + rf64DataSize + (rf64DataSize & 1);

            chunks.audioStart = dataStart;
        }
        else if (idIs (id, "fmt "))
        {
            in.setPosition (dataStart + 2);

            if ((int) (juce::uint16) in.readShort() > maxWavChannels)
            {
                chunks.junk = true;
                return;
            }
        }
        else if (idIsOneOf (id, { "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" }))
        {
            // Empty ones are harmless, and hiding one would end the walk (an unknown chunk of
            // size 0 does).
            if (size > 0)
                chunks.metadataIds.push_back (position);
        }
        else if (size == 0)
        {
            return;
        }

        position = next;
    }
}

/** FORM AIFF or AIFC, as juce::AiffAudioFormatReader walks it: from byte 12 up to the FORM
    size; each chunk starts on an even byte; once the version, common and sound chunks are
    read, the first unknown chunk ends the walk. */
void walkAiff (juce::InputStream& in, juce::int64 total, KickChunks& chunks)
{
    in.setPosition (4);
    const auto end = (juce::int64) in.readIntBigEndian() + 8;
    juce::int64 position = 12;
    bool version = false, common = false, sound = false;

    for (int count = 0; position < end && position < total; ++count)
    {
        char id[4] {};

        if (! readChunkId (in, position, count, id, chunks))
            return;

        const auto size = (juce::int64) (juce::uint32) in.readIntBigEndian();

        if (idIs (id, "FVER"))
        {
            version = true;
        }
        else if (idIs (id, "COMM"))
        {
            common = true;
        }
        else if (idIs (id, "SSND"))
        {
            sound = true;
            chunks.audioStart = position + 16 + (juce::int64) (juce::uint32) in.readIntBigEndian(); // after offset and block size
        }
        else if (idIsOneOf (id, { "MARK", "COMT", "INST", "basc", "cate" }))
        {
            chunks.metadataIds.push_back (position);
        }
        else if (version && common && sound)
        {
            return;
        }

        const auto chunkEnd = position + 8 + size;
        position = chunkEnd + (chunkEnd & 1);
    }
}

class ChunkHidingStream final : public juce::InputStream
{
public:
    ChunkHidingStream (std::unique_ptr<juce::InputStream> sourceStream, std::vector<juce::int64> positions)
        : source (std::move (sourceStream)), ids (std::move (positions))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto start = source->getPosition();
        const auto got = std::max (0, source->read (destBuffer, maxBytesToRead));
        auto* bytes = static_cast<char*> (destBuffer);

        for (const auto id : ids)
            for (juce::int64 i = std::max (id, start); i < std::min (id + 4, start + got); ++i)
                bytes[i - start] = "JUNK"[i - id];

        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::int64> ids;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChunkHidingStream)
};
} // namespace

KickChunks readKickChunks (juce::InputStream& in)
{
    KickChunks chunks;
    char header[12] {};

    if (! in.setPosition (0) || in.read (header, 12) != 12)
        return chunks;

    const auto total = in.getTotalLength();

    if ((idIs (header, "RIFF") || idIs (header, "RF64")) && idIs (header + 8, "WAVE"))
        walkWav (in, idIs (header, "RF64"), total, chunks);
    else if (idIs (header, "FORM") && (idIs (header + 8, "AIFF") || idIs (header + 8, "AIFC")))
        walkAiff (in, total, chunks);

    return chunks;
}

std::unique_ptr<juce::InputStream> hideChunks (std::unique_ptr<juce::InputStream> source, std::vector<juce::int64> idPositions)
{
    if (source == nullptr || idPositions.empty())
        return source;

    return std::make_unique<ChunkHidingStream> (std::move (source), std::move (idPositions));
}
