// Every kick the tests, the factory library and the kick fuzzer's seeds hold, decoded and held to
// the decode recorded in tests/data/kick-decodes.txt when kicks were read by JUCE's readers (and
// libmpg123 for MP3): the same rate, channels and frames, and the samples the same to the bit (a
// 64-bit FNV-1a of their floats), or refused alike and in the same words but for `reworded`.

#include "support/KickFixtures.h"
#include "library/SampleLoader.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
std::uint64_t fnv1a (const void* data, size_t size, std::uint64_t hash)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const unsigned char*> (data)[i]) * 0x100000001b3ull;

    return hash;
}

/** "refused: why", or "rate channels frames hash". */
juce::String describeDecode (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::String why;
    const auto kick = decodeKickFile (formats, file, &why);

    if (kick == nullptr)
        return "refused: " + why;

    auto hash = 0xcbf29ce484222325ull;

    for (int c = 0; c < kick->buffer.getNumChannels(); ++c)
        hash = fnv1a (kick->buffer.getReadPointer (c), sizeof (float) * (size_t) kick->buffer.getNumSamples(), hash);

    return juce::String (kick->sampleRate) + " " + juce::String (kick->buffer.getNumChannels()) + " "
           + juce::String (kick->buffer.getNumSamples()) + " " + juce::String::toHexString ((juce::int64) hash);
}

/** The kicks the other tests write, each written here the same way under a name of its own. */
void writeTestKicks (const KickFixtures::TemporaryFolder& tmp)
{
    using namespace KickFixtures;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Written
    {
        const char* name;
        juce::AudioFormat& format;
        int channels;
        double rate;
        int bits;
    };

    const Written written[] = {
        { "wav-8.wav", wav, 1, 44100.0, 8 },
        { "wav-16.wav", wav, 1, 22050.0, 16 },
        { "wav-24.wav", wav, 2, 48000.0, 24 },
        { "wav-32.wav", wav, 6, 96000.0, 32 },
        { "aiff-8.aif", aiff, 1, 44100.0, 8 },
        { "aiff-16.aif", aiff, 1, 48000.0, 16 },
        { "aiff-24.aiff", aiff, 2, 44100.0, 24 },
        { "flac-16.flac", flac, 1, 44100.0, 16 },
        { "flac-24.flac", flac, 6, 44100.0, 24 },
        { "ogg-mono.ogg", ogg, 1, 44100.0, 16 },
        { "ogg-stereo.ogg", ogg, 2, 48000.0, 16 },
    };

    for (const auto& w : written)
    {
        ASSERT_TRUE (write (tmp.file (w.name), w.format, sine (w.channels, (int) w.rate, w.rate, 55.0), w.rate, w.bits)) << w.name;
        const auto whole = tmp.file (w.name);

        // An interrupted copy: cut in the audio, and cut inside the header.
        ASSERT_TRUE (writeTruncatedCopy (whole, tmp.file (juce::String ("cut-audio-") + w.name), (size_t) whole.getSize() / 4));
        ASSERT_TRUE (writeTruncatedCopy (whole, tmp.file (juce::String ("cut-header-") + w.name), 30));
    }

    ASSERT_TRUE (writeTruncatedCopy (tmp.file ("wav-16.wav"), tmp.file ("header-only.wav"), 44));
    ASSERT_TRUE (writeHugeWav (tmp.file ("huge.wav"), sine (1, 4410, 44100.0, 55.0), 44100, 44 + 2 * 44100 * 61));

    std::vector<float> floats;

    for (int i = 0; i < 4000; ++i)
        floats.push_back ((float) (0.8 * std::sin (i * 0.05)));

    floats[10] = std::numeric_limits<float>::quiet_NaN();
    floats[20] = std::numeric_limits<float>::infinity();
    floats[30] = -std::numeric_limits<float>::infinity();
    ASSERT_TRUE (writeFloatWavWords (tmp.file ("float-words.wav"), floatWords (floats), 44100));
    ASSERT_TRUE (writeFloatWavWords (tmp.file ("integer-words.wav"), integerSineWords (22050, 44100.0), 44100));

    // One MPEG-1 Layer III frame of silence, three times over.
    juce::MemoryBlock mp3;
    const unsigned char header[] = { 0xff, 0xfb, 0x90, 0xc0 };

    for (int i = 0; i < 3; ++i)
    {
        juce::MemoryBlock frame (417, true);
        frame.copyFrom (header, 0, sizeof (header));
        mp3.append (frame.getData(), frame.getSize());
    }

    ASSERT_TRUE (tmp.file ("silent.mp3").replaceWithData (mp3.getData(), mp3.getSize()));
    ASSERT_TRUE (tmp.file ("notes.txt.wav").replaceWithText ("not a kick"));
}

/** Refusals whose words changed with libsndfile: an AIFF cut inside its COMM chunk was opened by
    JUCE as a kick without samples; now its header is unreadable. */
const std::map<juce::String, juce::String> reworded = {
    { "test/cut-header-aiff-16.aif", "refused: not a readable audio file" },
    { "test/cut-header-aiff-24.aiff", "refused: not a readable audio file" },
    { "test/cut-header-aiff-8.aif", "refused: not a readable audio file" },
};

std::map<juce::String, juce::String> recordedDecodes()
{
    std::map<juce::String, juce::String> decodes;
    juce::StringArray lines;
    lines.addLines (juce::File (DUVO_TEST_DATA_DIR).getChildFile ("kick-decodes.txt").loadFileAsString());

    for (const auto& line : lines)
        if (line.containsChar ('\t'))
            decodes[line.upToFirstOccurrenceOf ("\t", false, false)] = line.fromFirstOccurrenceOf ("\t", false, false);

    return decodes;
}
/** The Windows build's Vorbis and libsndfile are cross-built here with other compiler settings
    than Debian's, and their float arithmetic (Vorbis' synthesis, 32-bit integers scaled to
    floats) may round the last bit otherwise; the other decodes are exact on either system. The
    Windows tests compare the audio those libraries give with Linux's within 1e-3. */
bool decodedByFloatArithmetic (const juce::String& name)
{
#if defined(_WIN32)
    return name.endsWithIgnoreCase (".ogg") || name.endsWith ("wav-32.wav");
#else
    juce::ignoreUnused (name);
    return false;
#endif
}
} // namespace

TEST (KickDecoding, EveryKickDecodesAsRecorded)
{
    KickFixtures::TemporaryFolder tmp;
    writeTestKicks (tmp);

    const std::pair<const char*, juce::File> sources[] = {
        { "test/", tmp.folder },
        { "factory/", juce::File (DUVO_FACTORY_KICKS_DIR) },
        { "seed/", juce::File (DUVO_KICK_SEEDS_DIR) },
    };

    juce::AudioFormatManager formats;
    registerKickFormats (formats);
    const auto recorded = recordedDecodes();
    size_t compared = 0;

    for (const auto& [prefix, folder] : sources)
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false);
        files.sort();
        ASSERT_FALSE (files.isEmpty()) << prefix;

        for (const auto& file : files)
        {
            const auto name = prefix + file.getFileName();
            const auto decoded = describeDecode (formats, file);
            const auto it = recorded.find (name);

            if (it == recorded.end())
            {
                ADD_FAILURE() << "not recorded: " << name << "\t" << decoded;
                continue;
            }

            const auto changed = reworded.find (name);

            if (changed != reworded.end())
            {
                EXPECT_TRUE (it->second.startsWith ("refused: ")) << name;
                EXPECT_EQ (decoded, changed->second) << name;
            }
            else if (decodedByFloatArithmetic (name))
            {
                // The same shape, though the samples may differ in their last bits.
                EXPECT_EQ (decoded.upToLastOccurrenceOf (" ", false, false),
                           it->second.upToLastOccurrenceOf (" ", false, false))
                    << name;
            }
            else
            {
                EXPECT_EQ (decoded, it->second) << name;
            }

            ++compared;
        }
    }

    EXPECT_EQ (compared, recorded.size()) << "a recorded kick is gone";
}
