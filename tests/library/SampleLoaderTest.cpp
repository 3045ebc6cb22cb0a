/*
 * Checks how kick files turn into the session's loaded sample, path and pitch, and what happens
 * when they can't. The tests write kicks into a temporary folder or take seed files, pass them to
 * the session of a DuvoAudioProcessor, then read back loadedSample(), kickPath() and kickPitch().
 * For refused kicks, stateOf takes a snapshot after a good kick has loaded, and expectUnchanged
 * compares it once the load has failed, so the order is load, snapshot, fail, compare. The last
 * two tests leave the session out and call decodeKickFile with a format manager of their own,
 * which registerKickFormats has to fill first.
 */
#include "plugin/DuvoAudioProcessor.h"
#include "support/KickFixtures.h"
#include "library/SampleLoader.h"
#include "session/KeyCache.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using KickFixtures::TemporaryFolder;

namespace
{
// Three octaves below 440 Hz, which is MIDI 69: 69 - 36 = 33. Tests that expect note 33 or the
// text "A1" depend on this value.
constexpr double sineHz = 55.0; // A1, MIDI 33

/** One MPEG-1 Layer III frame (128 kbit/s, 44.1 kHz, mono) whose side information and main data
    are all zero: it decodes to 1152 samples of silence. No encoder needed. */
void appendSilentMp3Frame (juce::MemoryBlock& bytes)
{
    const unsigned char header[] = { 0xff, 0xfb, 0x90, 0xc0 };
    // 18432000 / 44100 is 417.96; without a padding byte the fraction is dropped. A wrong length
    // would put the next frame's header where the decoder doesn't expect it.
    constexpr size_t frameBytes = 417; // 144 * 128000 / 44100, no padding
    // The second argument zeroes the block, so only the header bytes have to be copied in.
    juce::MemoryBlock frame (frameBytes, true);
    frame.copyFrom (header, 0, sizeof (header));
    // Appending lets repeated calls lay frames back to back, which is all a plain MP3 stream
    // needs.
    bytes.append (frame.getData(), frame.getSize());
}

/** The size of a WAV file's header: everything up to the first byte of its data chunk. */
size_t headerBytes (const juce::File& wavFile)
{
    juce::MemoryBlock bytes;
    wavFile.loadFileAsData (bytes);
    // The explicit length matters: a header holds zero bytes, which would end a string built from
    // the pointer alone. Only the first 4096 bytes are searched.
    const auto data = std::string (static_cast<const char*> (bytes.getData()), std::min<size_t> (bytes.getSize(), 4096)).find ("data");
    // Adding 8 steps over the chunk's four-byte name and four-byte size. With "data" at byte 36
    // the result is 44. Returns 0 when the name isn't found.
    return data == std::string::npos ? 0 : data + 8;
}

// What a failed load must leave alone, taken before the attempt.
struct KickState
{
    // Kept for its address only and never read through, so the comparison shows whether another
    // LoadedSample has taken its place, not whether the samples inside it have changed.
    const LoadedSample* sample;
    juce::String path;
    PitchInfo pitch;
};

// Call this after the kick that should survive has loaded and before the load that should fail.
KickState stateOf (const DuvoAudioProcessor& p)
{
    return { &p.session().loadedSample(), p.session().kickPath(), p.session().kickPitch() };
}

// Uses EXPECT rather than ASSERT, so one failed case reports every field that moved and the
// calling loop goes on. The frequency is compared exactly, as an untouched pitch has no rounding
// to allow for.
void expectUnchanged (const DuvoAudioProcessor& p, const KickState& before, const juce::String& what)
{
    EXPECT_EQ (&p.session().loadedSample(), before.sample) << what;
    EXPECT_EQ (p.session().kickPath(), before.path) << what;
    EXPECT_EQ (p.session().kickPitch().valid, before.pitch.valid) << what;
    EXPECT_EQ (p.session().kickPitch().hz, before.pitch.hz) << what;
    EXPECT_EQ (p.session().kickPitch().note, before.pitch.note) << what;
}

// The largest absolute difference over the first numSamples samples of the channels both buffers
// have. numSamples must not exceed the length of either buffer. Extra channels in one buffer are
// ignored, so a test that cares about the channel count checks it separately.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numSamples)
{
    float worst = 0.0f;

    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < numSamples; ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return worst;
}
} // namespace

TEST (LoadSample, DecodesEveryFormatWholeAtItsOwnRate)
{
    // One processor serves all the cases, so each load also has to replace the kick of the case
    // before, with its different channel count, rate or format.
    TemporaryFolder tmp;
    DuvoAudioProcessor processor;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        const char* path;
        // A reference, so the format objects must be declared before the cases and outlive them.
        juce::AudioFormat& format;
        int channels;
        double rate;
        int bits;
        float tolerance; // decoded against written; negative: lossy, content not compared
    };

    // The tolerances follow the bit depth. One 16-bit step is 1 / 32768, about 3.1e-5, so 4.0e-5
    // allows little more than one step; one 24-bit step is about 1.2e-7, well inside 1.0e-6.
    const Case cases[] = {
        { "Kicks/Deep 03.wav", wav, 2, 48000.0, 24, 1.0e-6f },
        { "mono.aif", aiff, 1, 44100.0, 16, 4.0e-5f },
        { "six.flac", flac, 6, 44100.0, 24, 1.0e-6f },
        { "surround.wav", wav, 6, 96000.0, 32, 1.0e-7f },
        { "LOUD.WAV", wav, 1, 22050.0, 16, 4.0e-5f },
        { "vorbis.ogg", ogg, 2, 44100.0, 16, -1.0f },
    };

    for (const auto& c : cases)
    {
        const auto numSamples = (int) c.rate; // one second
        const auto audio = KickFixtures::sine (c.channels, numSamples, c.rate, sineHz);
        const auto file = tmp.file (c.path);
        ASSERT_TRUE (KickFixtures::write (file, c.format, audio, c.rate, c.bits)) << c.path;

        ASSERT_TRUE (processor.session().loadSample (file)) << c.path;

        const auto& loaded = processor.session().loadedSample();
        EXPECT_EQ (loaded.buffer.getNumChannels(), c.channels) << c.path;
        EXPECT_EQ (loaded.buffer.getNumSamples(), numSamples) << c.path;
        // The file's own rate, compared exactly: together with the unchanged sample count this
        // shows that loading doesn't resample.
        EXPECT_EQ (loaded.sampleRate, c.rate) << c.path;
        EXPECT_EQ (loaded.fileName, file.getFileName()) << c.path;
        EXPECT_EQ (processor.session().kickPath(), file.getFullPathName()) << c.path;

        // The Vorbis case has a tolerance of -1 and skips this; its channels, length, rate and
        // pitch are still checked.
        if (c.tolerance >= 0.0f)
        {
            EXPECT_LE (maxDifference (loaded.buffer, audio, numSamples), c.tolerance) << c.path;
        }

        EXPECT_TRUE (processor.session().kickPitch().valid) << c.path;
        EXPECT_EQ (processor.session().kickPitch().note, 33) << c.path;
        EXPECT_EQ (pitchText (processor.session().kickPitch()), "A1") << c.path;
    }
}

TEST (LoadSample, Mp3OfEveryMpegVersionLoadsWhole)
{
    // Encoded by lame from kickgen's 8 and 11 kHz seed kicks (tools/kickgen/make-fuzz-seeds.sh).
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        // For example 1600 samples at 8000 Hz and 6400 at 32000 Hz are both 0.2 seconds.
        int sourceSamples; // the WAV's length at the MP3's rate
        const char* pitch; // as the WAV it was made from measures
    };

    const Case cases[] = {
        { "mpeg25-8k-mono.mp3", 8000.0, 1, 1600, "A1" },
        { "mpeg1-32k-vbr.mp3", 32000.0, 1, 6400, "A1" },
        { "mpeg2-22k-stereo-id3.mp3", 22050.0, 2, 2205, "~C2" },
        { "mpeg1-44k-cbr.mp3", 44100.0, 1, 8820, "A1" }, // without a LAME tag: the encoder's padding stays
    };

    DuvoAudioProcessor processor;

    for (const auto& c : cases)
    {
        const auto file = juce::File (DUVO_KICK_SEEDS_DIR).getChildFile (c.name);
        juce::String why;
        // The reason is passed out so that a failing case prints why the file was refused.
        ASSERT_TRUE (processor.session().loadSample (file, &why)) << c.name << ": " << why;

        const auto& loaded = processor.session().loadedSample();
        EXPECT_EQ (loaded.sampleRate, c.rate) << c.name;
        EXPECT_EQ (loaded.buffer.getNumChannels(), c.channels) << c.name;
        // Whole: at least the source, at most two frames of encoder delay and padding more.
        EXPECT_GE (loaded.buffer.getNumSamples(), c.sourceSamples) << c.name;
        // 2 * 1152 is 2304, so the 8 kHz file may give from 1600 to 3903 samples.
        EXPECT_LT (loaded.buffer.getNumSamples(), c.sourceSamples + 2 * 1152) << c.name;
        EXPECT_EQ (pitchText (processor.session().kickPitch()), c.pitch) << c.name;
    }
}

TEST (LoadSample, SameFileTwiceGivesTheSameKick)
{
    TemporaryFolder tmp;
    DuvoAudioProcessor processor;
    const auto file = tmp.file ("Kick.wav");
    ASSERT_TRUE (KickFixtures::writeWav (file, KickFixtures::sine (2, 30000, 44100.0, 70.0), 44100.0));

    ASSERT_TRUE (processor.session().loadSample (file));
    // It has to be a copy: a reference would follow the session's sample, and the second load
    // would then be compared with itself.
    const auto firstBuffer = processor.session().loadedSample().buffer; // a copy
    const auto firstPitch = processor.session().kickPitch();

    ASSERT_TRUE (processor.session().loadSample (file));
    // Zero tolerance, because decoding the same bytes again must give identical samples. The next
    // line checks the length, which this comparison doesn't cover.
    EXPECT_EQ (maxDifference (processor.session().loadedSample().buffer, firstBuffer, firstBuffer.getNumSamples()), 0.0f);
    EXPECT_EQ (processor.session().loadedSample().buffer.getNumSamples(), firstBuffer.getNumSamples());
    EXPECT_TRUE (firstPitch.valid);
    EXPECT_EQ (processor.session().kickPitch().hz, firstPitch.hz);
    EXPECT_EQ (processor.session().kickPitch().note, firstPitch.note);
    EXPECT_EQ (processor.session().kickPitch().cents, firstPitch.cents);
}

TEST (LoadSample, SilenceAndSilentMp3LoadWithoutPitch)
{
    TemporaryFolder tmp;
    DuvoAudioProcessor processor;

    const auto silentWav = tmp.file ("silence.wav");
    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();
    ASSERT_TRUE (KickFixtures::writeWav (silentWav, silence, 44100.0));

    juce::MemoryBlock mp3;
    // 40 frames of 1152 samples make 46080, a little over one second at 44.1 kHz.
    for (int i = 0; i < 40; ++i)
        appendSilentMp3Frame (mp3);

    const auto silentMp3 = tmp.file ("silence.mp3");
    ASSERT_TRUE (silentMp3.replaceWithData (mp3.getData(), mp3.getSize()));

    for (const auto& file : { silentWav, silentMp3 })
    {
        // A pitched kick first, so a stale pitch would show.
        const auto pitched = tmp.file ("pitched.wav");
        ASSERT_TRUE (KickFixtures::writeWav (pitched, KickFixtures::sine (1, 44100, 44100.0, sineHz), 44100.0));
        ASSERT_TRUE (processor.session().loadSample (pitched));
        ASSERT_TRUE (processor.session().kickPitch().valid);

        ASSERT_TRUE (processor.session().loadSample (file)) << file.getFileName();
        // A loose lower bound that suits both files: it only has to show that audio was decoded,
        // since an empty buffer would pass the silence check below.
        EXPECT_GT (processor.session().loadedSample().buffer.getNumSamples(), 1000) << file.getFileName();
        EXPECT_EQ (processor.session().loadedSample().sampleRate, 44100.0) << file.getFileName();
        EXPECT_EQ (processor.session().loadedSample().buffer.getMagnitude (0, processor.session().loadedSample().buffer.getNumSamples()), 0.0f);
        // Silence is a valid kick without a pitch: the load succeeds and the path moves on, but
        // the pitch of the sine loaded just before must be gone.
        EXPECT_FALSE (processor.session().kickPitch().valid) << file.getFileName();
        EXPECT_EQ (pitchText (processor.session().kickPitch()), "--");
        EXPECT_EQ (processor.session().kickPath(), file.getFullPathName());
    }
}

TEST (LoadSample, FailuresLeaveThePreviousKick)
{
    TemporaryFolder tmp;
    DuvoAudioProcessor processor;

    const auto good = tmp.file ("good.wav");
    ASSERT_TRUE (KickFixtures::writeWav (good, KickFixtures::sine (2, 44100, 44100.0, sineHz), 44100.0));

    // Whole files of each format, to cut short below.
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto audio = KickFixtures::sine (2, 44100, 44100.0, sineHz);
    const auto wholeAiff = tmp.file ("whole/k.aif");
    const auto wholeFlac = tmp.file ("whole/k.flac");
    const auto wholeOgg = tmp.file ("whole/k.ogg");
    ASSERT_TRUE (KickFixtures::write (wholeAiff, aiff, audio, 44100.0, 24));
    ASSERT_TRUE (KickFixtures::write (wholeFlac, flac, audio, 44100.0, 24));
    ASSERT_TRUE (KickFixtures::write (wholeOgg, ogg, audio, 44100.0, 16));

    // The two helpers use EXPECT because a fatal ASSERT returns without a value, which a lambda
    // that returns a file can't do.
    const auto textAs = [&tmp] (const char* name) {
        const auto f = tmp.file (name);
        EXPECT_TRUE (f.replaceWithText ("this is not audio, just a few words of text\n"));
        return f;
    };

    const auto cut = [&tmp] (const juce::File& whole, const char* name, size_t bytes) {
        const auto f = tmp.file (name);
        EXPECT_TRUE (KickFixtures::writeTruncatedCopy (whole, f, bytes));
        return f;
    };

    const auto emptyFile = tmp.file ("empty.wav");
    ASSERT_TRUE (emptyFile.create());

    // A well-formed WAV with two channels and no frames: the header reads fine, but there is
    // nothing to play.
    const auto noSamples = tmp.file ("no-samples.wav");
    ASSERT_TRUE (KickFixtures::writeWav (noSamples, juce::AudioBuffer<float> (2, 0), 44100.0));

    // A folder with a kick's extension, so the name alone can't rule it out.
    const auto folder = tmp.file ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());

    // Noise without a single MPEG sync byte (0xff).
    juce::MemoryBlock mp3Garbage (4000);
    // A fixed seed gives the same noise on every run.
    juce::Random random (7);
    // nextInt (0xf0) yields 0 to 0xef, so 0xff can't occur. The loop also sets every byte of the
    // block, which was created without being cleared.
    for (size_t i = 0; i < mp3Garbage.getSize(); ++i)
        mp3Garbage[i] = (char) random.nextInt (0xf0);

    const auto garbageMp3 = tmp.file ("garbage.mp3");
    ASSERT_TRUE (garbageMp3.replaceWithData (mp3Garbage.getData(), mp3Garbage.getSize()));

    // Covers text under kick and non-kick names, files with no audio, files cut inside or right
    // after the header, noise, a folder and a path that doesn't exist. The cut at headerBytes
    // (good) keeps a header that promises audio but not one sample of it.
    const juce::File failures[] = {
        textAs ("text.wav"),
        textAs ("text.aiff"),
        textAs ("text.flac"),
        textAs ("text.ogg"),
        textAs ("text.mp3"),
        textAs ("notes.txt"),
        emptyFile,
        noSamples,
        cut (good, "header-cut.wav", 20),
        cut (good, "header-only.wav", headerBytes (good)),
        cut (wholeAiff, "header-cut.aif", 30),
        cut (wholeFlac, "header-cut.flac", 20),
        cut (wholeOgg, "header-cut.ogg", 40),
        garbageMp3,
        folder,
        tmp.folder.getChildFile ("missing.wav"),
    };

    // A good kick must be in place first, or there would be nothing for a failure to disturb.
    ASSERT_TRUE (processor.session().loadSample (good));
    const auto before = stateOf (processor);

    // One snapshot serves the whole list: as no case may change anything, a change made by one
    // would show up in the later ones too.
    for (const auto& file : failures)
    {
        EXPECT_FALSE (processor.session().loadSample (file)) << file.getFileName();
        expectUnchanged (processor, before, file.getFileName());
    }

    // loadSample was called without a reason above, so the decoder is asked directly here. A
    // folder gets its own message instead of the general one.
    juce::AudioFormatManager formats;
    registerKickFormats (formats);
    juce::String reason;
    EXPECT_EQ (decodeKickFile (formats, emptyFile, &reason), nullptr);
    EXPECT_EQ (reason, "not a readable audio file");
    EXPECT_EQ (decodeKickFile (formats, folder, &reason), nullptr);
    EXPECT_EQ (reason, "is a folder");
}

TEST (LoadSample, FileCutShortInItsAudioLoadsWhatIsThere)
{
    // An interrupted copy: the header promises one second, the file holds about a quarter.
    TemporaryFolder tmp;
    DuvoAudioProcessor processor;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto audio = KickFixtures::sine (2, 44100, 44100.0, sineHz);

    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        bool keepsHeaderLength;
    };
    // The formats differ in how a missing end shows: the WAV and AIFF cases come back shorter, the
    // FLAC case keeps its full length.
    const Case cases[] = {
        { "k.wav", wav, false },
        { "k.aif", aiff, false },
        // The FLAC decoder reports the stream header's length and pads the rest with silence.
        { "k.flac", flac, true },
    };

    for (const auto& c : cases)
    {
        const auto whole = tmp.file (juce::String ("whole/") + c.name);
        // 24 bits and two channels make the 6-byte frames that the length checks below count with.
        ASSERT_TRUE (KickFixtures::write (whole, c.format, audio, 44100.0, 24));

        const auto cutFile = tmp.file (c.name);
        // For a WAV with a 44-byte header this is (264600 + 44) / 4 = 66161 bytes.
        const auto keptBytes = (size_t) whole.getSize() / 4;
        ASSERT_TRUE (KickFixtures::writeTruncatedCopy (whole, cutFile, keptBytes));

        ASSERT_TRUE (processor.session().loadSample (cutFile)) << c.name;
        const auto& loaded = processor.session().loadedSample().buffer;

        if (c.keepsHeaderLength)
        {
            EXPECT_EQ (loaded.getNumSamples(), 44100) << c.name;
            // The first 2000 samples lie well inside the quarter that was kept, so they must match
            // what was written.
            EXPECT_LE (maxDifference (loaded, audio, 2000), 1.0e-6f) << c.name;
            // Samples 43000 to 44099, the very end of the second, lie far beyond the cut and must
            // be exact silence.
            EXPECT_EQ (loaded.getMagnitude (43000, 1100), 0.0f) << c.name;
        }
        else
        {
            // Exactly the frames present (6 bytes each): every loaded sample is the written one,
            // no silent padding at the end.
            EXPECT_LE (loaded.getNumSamples(), (int) keptBytes / 6) << c.name;
            // The 200 bytes leave room for the header. With 66161 bytes kept and a 44-byte header,
            // 11019 whole frames are present, between the bounds of 10993 and 11026.
            EXPECT_GE (loaded.getNumSamples(), (int) (keptBytes - 200) / 6) << c.name;
            EXPECT_LE (maxDifference (loaded, audio, loaded.getNumSamples()), 1.0e-6f) << c.name;
        }
    }
}

TEST (LoadSample, NonFiniteSamplesReadAsSilence)
{
    TemporaryFolder tmp;
    DuvoAudioProcessor processor;

    auto audio = KickFixtures::sine (1, 4000, 44100.0, sineHz);
    audio.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, 20, std::numeric_limits<float>::infinity());

    const auto file = tmp.file ("float.wav");
    // 32 bits stores the samples as floats; an integer format couldn't hold NaN or infinity.
    ASSERT_TRUE (KickFixtures::writeWav (file, audio, 44100.0, 32));
    ASSERT_TRUE (processor.session().loadSample (file));

    const auto& loaded = processor.session().loadedSample().buffer;
    // Infinity is silenced and the file still loads, whereas a finite sample far over full scale
    // gets the whole file refused, as the next test shows.
    EXPECT_EQ (loaded.getSample (0, 10), 0.0f);
    EXPECT_EQ (loaded.getSample (0, 20), 0.0f);
    // A finite neighbour must come through exactly, so only the bad samples are replaced.
    EXPECT_EQ (loaded.getSample (0, 30), audio.getSample (0, 30));
}

// A float file holding samples no recording reaches (more than 60 dB over full scale: most often
// integers under a float header) is damaged: refused with the reason, like any unreadable kick,
// and the key cache gives it no pitch. Up to that bound a float kick loads as it is.
TEST (LoadSample, DamagedFloatKicksAreRefusedWithTheReason)
{
    TemporaryFolder tmp;
    DuvoAudioProcessor processor;
    KeyCache cache;

    const auto sine = KickFixtures::sine (1, 44100, 44100.0, sineHz);
    // Copies the sine, puts one spike at sample 4000 and returns the floats as raw 32-bit words,
    // so the value reaches the file without passing through an audio writer.
    const auto sineWith = [&sine] (float spike) {
        std::vector<float> samples (sine.getReadPointer (0), sine.getReadPointer (0) + sine.getNumSamples());
        samples[4000] = spike;
        return KickFixtures::floatWords (samples);
    };

    struct Case
    {
        const char* name;
        std::vector<juce::uint32> words;
        bool loads;
    };

    // 60 dB is a factor of 10^(60 / 20) = 1000, so 1000.0 loads and 1000.001 doesn't. 1.8e19
    // squared is 3.24e38, just below the largest float of about 3.4e38, while 1e20 squared
    // overflows; both must be refused, so a check that only looks for an infinite square would
    // miss the first. The negative case shows that the size counts, not the sign.
    const Case cases[] = {
        { "a sample at the bound, 60 dB over full scale", sineWith (1000.0f), true },
        { "a sample just over the bound", sineWith (1000.001f), false },
        { "a sample of 1.8e19, just under what squares to infinity", sineWith (1.8e19f), false },
        { "a sample of 1e20", sineWith (1.0e20f), false },
        { "the largest float", sineWith (-std::numeric_limits<float>::max()), false },
        { "32-bit integers under a float header", KickFixtures::integerSineWords (44100, 44100.0), false },
    };

    const auto good = tmp.file ("good.wav");
    ASSERT_TRUE (KickFixtures::writeWav (good, sine, 44100.0));
    ASSERT_TRUE (processor.session().loadSample (good));
    // Shows that the cache does find a pitch in the plain sine, so an invalid result further down
    // comes from the damage.
    ASSERT_TRUE (cache.analyseFile (good.getFullPathName()).valid);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp.file ("float.wav");
        ASSERT_TRUE (KickFixtures::writeFloatWavWords (file, c.words, 44100));
        // Taken anew in each pass, because the first case loads and replaces good.wav as the kick
        // to be kept.
        const auto before = stateOf (processor);

        juce::String why;
        const auto loaded = processor.session().loadSample (file, &why);
        EXPECT_EQ (loaded, c.loads) << why;

        if (loaded)
        {
            // The constant fits because only the first case loads. The spike must arrive at full
            // size, neither clipped nor scaled down.
            EXPECT_EQ (processor.session().loadedSample().buffer.getSample (0, 4000), 1000.0f);
            EXPECT_EQ (processor.session().loadedSample().buffer.getSample (0, 100), sine.getSample (0, 100));
            continue;
        }

        EXPECT_EQ (why, "damaged: samples more than 60 dB over full scale");
        expectUnchanged (processor, before, c.name);
        EXPECT_FALSE (cache.analyseFile (file.getFullPathName()).valid);
    }
}

TEST (LoadSample, FirstKickOfAFolderOnlyWhenItDecodes)
{
    TemporaryFolder tmp;
    DuvoAudioProcessor processor;

    const auto audio = KickFixtures::sine (1, 20000, 44100.0, sineHz);
    ASSERT_TRUE (KickFixtures::writeWav (tmp.file ("good/Kick 10.wav"), audio, 44100.0));
    ASSERT_TRUE (KickFixtures::writeWav (tmp.file ("good/Kick 2.wav"), audio, 44100.0));
    ASSERT_TRUE (tmp.file ("good/Kick 1.txt").replaceWithText ("not a kick"));

    // Natural order puts "Kick 2" before "Kick 10", where plain text order would do the opposite,
    // and the .txt file is passed over although its number is lowest.
    processor.session().loadFirstKickOf (tmp.folder.getChildFile ("good"));
    EXPECT_EQ (processor.session().kickPath(), tmp.folder.getChildFile ("good/Kick 2.wav").getFullPathName());

    // A first kick that does not decode: nothing changes, the next one is not tried.
    ASSERT_TRUE (tmp.file ("bad/A.wav").replaceWithText ("broken"));
    // B.wav is a good kick, so moving on to it after A.wav fails would change the path and be
    // noticed.
    ASSERT_TRUE (KickFixtures::writeWav (tmp.file ("bad/B.wav"), audio, 44100.0));
    const auto before = stateOf (processor);
    processor.session().loadFirstKickOf (tmp.folder.getChildFile ("bad"));
    expectUnchanged (processor, before, "bad folder");

    processor.session().loadFirstKickOf (tmp.folder.getChildFile ("missing"));
    expectUnchanged (processor, before, "missing folder");
}

TEST (LoadSample, AKickIsReadOnlyAsTheFormatItsNameGives)
{
    // The reader detects formats from the bytes; a kick named for another format is refused
    // anyway, as the window and duvo-cli list and describe kicks by their names.
    TemporaryFolder tmp;
    juce::AudioFormatManager formats;
    registerKickFormats (formats);

    struct Case
    {
        const char* seed;
        const char* name;
    };

    // Each seed is copied under a name that doesn't match its content. The last two have no
    // extension at all and one that isn't a kick's.
    const Case cases[] = {
        { "mono-16bit-8k.wav", "wav.aif" },
        { "mono-16bit-8k.wav", "wav.flac" },
        { "mono-16bit-8k.wav", "wav.mp3" },
        { "mono-16bit-8k.aif", "aiff.wav" },
        { "mono-16bit-8k.flac", "flac.ogg" },
        { "mono-8k.ogg", "ogg.flac" },
        { "mpeg25-8k-mono.mp3", "mp3.wav" },
        { "mono-16bit-8k.wav", "wav" },
        { "mono-16bit-8k.wav", "wav.txt" },
    };

    for (const auto& c : cases)
    {
        const auto source = juce::File (DUVO_KICK_SEEDS_DIR).getChildFile (c.seed);
        const auto file = tmp.file (c.name);
        ASSERT_TRUE (source.copyFileTo (file)) << c.seed;
        // The seed must decode under its own name first; otherwise the refusal below could be due
        // to its content rather than the new name.
        ASSERT_NE (decodeKickFile (formats, source), nullptr) << c.seed;

        juce::String why;
        EXPECT_EQ (decodeKickFile (formats, file, &why), nullptr) << c.name;
        EXPECT_EQ (why, "not a readable audio file") << c.name;
    }
}

TEST (LoadSample, AnOggStreamUnderAnotherNameIsRefusedWithoutLeaking)
{
    // Handed to libsndfile, this Ogg header (found by the kick fuzzer) leaks its Vorbis setup
    // each time it is refused; the sanitizer builds of the tests report the leak.
    TemporaryFolder tmp;
    juce::AudioFormatManager formats;
    registerKickFormats (formats);
    const auto seed = juce::File (DUVO_KICK_SEEDS_DIR).getChildFile ("ogg-refused-header-leak.ogg");

    for (const auto* name : { "ogg.wav", "ogg.aif", "ogg.flac", "ogg.mp3" })
    {
        const auto file = tmp.file (name);
        ASSERT_TRUE (seed.copyFileTo (file));

        juce::String why;
        EXPECT_EQ (decodeKickFile (formats, file, &why), nullptr) << name;
        EXPECT_EQ (why, "not a readable audio file") << name;
        // The reader must already be missing when the file is opened, so the refusal comes before
        // any samples are decoded.
        EXPECT_EQ (openKickReader (formats, file).reader, nullptr) << name;
    }
}
