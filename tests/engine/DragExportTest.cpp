/*
 * Renders processed kicks to buffers and WAV files and checks both the audio and the folder it
 * lands in. The audio tests hand a synthetic kick to a processor, call renderProcessedKick and
 * compare the result with the source or with a bare KickVoice. The file tests pass such a render,
 * or a silent buffer, to exportToDragFolder inside a ScratchBase, so that links, foreign owners
 * and old files can be staged away from the real drag folder. Tests that call createDragFile or
 * dragFolder work with the real location, and so remove their files or restore the environment
 * themselves.
 */
#include "engine/DragExport.h"

#include "engine/KickVoice.h"
#include "engine/LengthCurve.h"
#include "library/KickLibrary.h"
#include "ProcessorTestHelpers.h"
#include "WavContents.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace processortest;

namespace
{
constexpr double rate = 48000.0;

/** A decaying 60 Hz kick, half a second at 48 kHz; the right channel differs unless `sameChannels`. */
std::unique_ptr<LoadedSample> halfSecondKick (int numChannels, bool sameChannels = false)
{
    return testkicks::make (numChannels, 24000, rate, [=] (int c, int i) {
        const auto t = i / rate;
        const auto gain = (c == 0 || sameChannels) ? 0.8 : 0.7;
        return (float) (gain * std::exp (-t * 9.0) * std::sin (juce::MathConstants<double>::twoPi * 60.0 * t));
    });
}

std::unique_ptr<DuvoAudioProcessor> processorWith (std::unique_ptr<LoadedSample> kick)
{
    // prepareToPlay is not called here, so the export has to work on a processor that was not set
    // up for playback.
    auto p = std::make_unique<DuvoAudioProcessor>();
    p->replaceLoadedSample (std::move (kick));
    return p;
}

/** Index of the last sample above 1e-5 in either channel, plus one. */
int audibleLength (const juce::AudioBuffer<float>& b)
{
    // Starts at 1, so a silent buffer counts as one sample long, not zero.
    int length = 1;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (c, i)) > 1.0e-5f)
                length = std::max (length, i + 1);
    return length;
}

/** A private scratch folder standing in for the per-user base of the drag folder. */
struct ScratchBase
{
    ScratchBase()
    {
        // createTempFile only picks an unused name, so the folder has to be made here. The
        // explicit mode does not depend on the umask; the last test shows that a base open to
        // others is passed over.
        base.createDirectory();
        ::chmod (base.getFullPathName().toRawUTF8(), 0700);
    }

    ~ScratchBase()
    {
        // False means links are not followed, so a link staged in the base cannot take its
        // target's contents with it.
        base.deleteRecursively (false);
        outside.deleteRecursively (false);
    }

    juce::File base { juce::File::createTempFile ("duvo-drag-base") };
    juce::File outside { juce::File::createTempFile ("duvo-drag-outside") };
    // Derived from base, so it must stay declared after it: members are initialised in declaration
    // order. Nothing is created on disk here, which leaves each test free to put a folder, a link
    // or a file in this place.
    juce::File folder { dragFolderIn (base) };
};

void setAge (const juce::File& file, juce::RelativeTime age)
{
    file.setLastModificationTime (juce::Time::getCurrentTime() - age);
}

bool isLink (const juce::File& file)
{
    // lstat describes the link itself, where stat would describe its target.
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}
} // namespace

TEST (DragExport, DefaultSettingsRenderTheKickItselfWithItsTailTrimmed)
{
    auto kick = halfSecondKick (2);
    const auto original = kick->buffer;
    auto p = processorWith (std::move (kick));

    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;
    ASSERT_TRUE (p->renderProcessedKick (rendered, renderedRate));

    EXPECT_EQ (renderedRate, rate);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    EXPECT_EQ (rendered.getNumSamples(), audibleLength (original)); // defaults add no tail of their own

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (c, i), original.getSample (c, i)) << c << ", " << i;

    // Written as 24-bit at the kick's rate, it reads back within a 24-bit step.
    ScratchBase scratch;
    const auto file = exportToDragFolder (scratch.folder, "/kicks/Test Kick.wav", rendered, renderedRate, juce::Time::getCurrentTime());
    ASSERT_TRUE (file.existsAsFile());

    const auto written = readWav (file);
    EXPECT_EQ (written.sampleRate, rate);
    EXPECT_EQ (written.bitsPerSample, 24u);
    ASSERT_EQ (written.audio.getNumChannels(), 2);
    ASSERT_EQ (written.audio.getNumSamples(), rendered.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_NEAR (written.audio.getSample (c, i), rendered.getSample (c, i), 1.0f / 8388608.0f) << c << ", " << i;
}

TEST (DragExport, IdenticalChannelsCollapseToMono)
{
    struct Case
    {
        const char* name;
        int kickChannels;
        bool sameChannels;
        int expectedChannels;
    };

    const Case cases[] = { { "mono kick", 1, false, 1 },
                           { "stereo kick, channels differ", 2, false, 2 },
                           { "stereo kick, channels identical", 2, true, 1 } };

    for (const auto& c : cases)
    {
        auto p = processorWith (halfSecondKick (c.kickChannels, c.sameChannels));
        setPlain (*p, ParameterIds::punchAmount, 0.5f); // processed, still channel-symmetric
        juce::AudioBuffer<float> rendered;
        double renderedRate = 0.0;
        ASSERT_TRUE (p->renderProcessedKick (rendered, renderedRate)) << c.name;
        EXPECT_EQ (rendered.getNumChannels(), c.expectedChannels) << c.name;
    }
}

TEST (DragExport, BottomOfTheOutputRangeRendersFiveMillisecondsOfMonoSilence)
{
    auto p = processorWith (halfSecondKick (2));
    // As an ordinary gain, -60 dB would be a factor of 0.001; the exact zero below shows that the
    // bottom of the range means off.
    setPlain (*p, ParameterIds::outputGainDb, -60.0f);

    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;
    ASSERT_TRUE (p->renderProcessedKick (rendered, renderedRate));
    // Silent channels are identical, so the stereo kick comes out as mono; 240 samples are 5 ms at
    // 48 kHz.
    ASSERT_EQ (rendered.getNumChannels(), 1);
    ASSERT_EQ (rendered.getNumSamples(), 240);
    EXPECT_EQ (rendered.getMagnitude (0, 240), 0.0f);
}

TEST (DragExport, ShortestLengthEndsWhereTheFadeReachesSilence)
{
    auto kick = halfSecondKick (1);
    // The processor takes the kick itself, so the reference voice gets its own copy, declared
    // before the voice so that it outlives it.
    LoadedSample copy;
    copy.buffer = kick->buffer;
    copy.sampleRate = rate;

    auto p = processorWith (std::move (kick));
    setPlain (*p, ParameterIds::lengthAmount, 0.0f);
    p->compareEnabled = true; // compare is for listening in the instrument; the export ignores it

    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;
    ASSERT_TRUE (p->renderProcessedKick (rendered, renderedRate));

    // The voice alone at LENGTH 0 on the same kick: the other stages are at their neutral defaults.
    KickVoice voice;
    voice.attach (&copy);
    voice.prepare (rate);
    voice.setLength (0.0f);
    voice.trigger (1.0f);
    // A new AudioBuffer has undefined contents, so it is cleared before rendering.
    juce::AudioBuffer<float> expected (2, copy.buffer.getNumSamples());
    expected.clear();
    voice.render (expected, 0, expected.getNumSamples());

    EXPECT_EQ (rendered.getNumSamples(), audibleLength (expected));

    // LENGTH 0: an 18 ms hold and a fade of 0.136 of the rest, over by about 84 ms; the smoothed
    // envelope lets the last audible sample trail it by a few milliseconds, far before 500 ms.
    const auto fadeEnd = 864.0 + (24000.0 - 864.0) * lengthFactorForKnob (0.0);
    // With the factor at 0.136, fadeEnd is 864 + 23136 × 0.136 ≈ 4010 samples. The lower bound
    // shows that the sound outlasts the hold, and the extra 480 samples allow 10 ms for the
    // envelope's smoothing.
    EXPECT_GT (rendered.getNumSamples(), 864);
    EXPECT_LT (rendered.getNumSamples(), (int) fadeEnd + 480);
}

// No kick, or one that drives the render out of range (no loader passes such a kick; the
// render must still not hand out the part before the fault as if it were the whole).
TEST (DragExport, AKickThatCannotRenderWritesNothingAndSaysWhy)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<LoadedSample> kick;
        const char* why;
    };

    const auto withSample = [] (float value)
    {
        auto kick = halfSecondKick (2);
        // Sample 2400 is 50 ms in, so good audio comes before the fault and a render that merely
        // stopped there would have something to hand out.
        kick->buffer.setSample (0, 2400, value);
        return kick;
    };

    Case cases[] = {
        { "no kick", std::make_unique<LoadedSample>(), "the kick holds no audio" },
        { "a sample of 1e20", withSample (1.0e20f), "the render went out of range; the kick may be damaged" },
        { "a NaN", withSample (std::numeric_limits<float>::quiet_NaN()), "the render went out of range; the kick may be damaged" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = processorWith (std::move (c.kick));
        p->samplePath = "/Kicks/Out Of Range.wav";
        setPlain (*p, ParameterIds::transientAmount, 0.5f);
        setPlain (*p, ParameterIds::punchAmount, 0.5f);

        juce::AudioBuffer<float> rendered;
        double renderedRate = 0.0;
        juce::String why;
        EXPECT_FALSE (p->renderProcessedKick (rendered, renderedRate, &why));
        EXPECT_EQ (why, c.why);
        EXPECT_EQ (rendered.getNumSamples(), 0);

        // createDragFile writes to the real drag folder. A file left there by an earlier run is
        // removed first, or the check that nothing was written would find it.
        const auto wouldBe = dragFolder().getChildFile (dragFileBaseName (p->samplePath) + ".wav");
        wouldBe.deleteFile();
        // Cleared so that the next check sees the message from createDragFile, not the one from
        // the render.
        why = {};
        EXPECT_EQ (p->createDragFile (&why), juce::File());
        EXPECT_EQ (why, c.why);
        EXPECT_FALSE (wouldBe.exists());
    }
}

TEST (DragExport, ExportsAreNumberedAndOldOnesSwept)
{
    ScratchBase scratch;
    ASSERT_TRUE (prepareDragFolder (scratch.folder));

    // An old export goes; a recent one, a non-WAV file and an old WAV behind a link stay.
    const auto stale = scratch.folder.getChildFile ("KICK (DUVO)(7).wav");
    const auto recent = scratch.folder.getChildFile ("recent.wav");
    const auto notes = scratch.folder.getChildFile ("notes.txt");
    scratch.outside.createDirectory();
    const auto outsideWav = scratch.outside.getChildFile ("keep.wav");

    for (const auto& f : { stale, recent, notes, outsideWav })
        ASSERT_TRUE (f.replaceWithText ("x"));

    // Read through the link, the modification time is two hours back, so judged by age and
    // extension alone the link would be swept.
    ASSERT_TRUE (outsideWav.createSymbolicLink (scratch.folder.getChildFile ("link.wav"), false));
    // The ages are set after the files are written, since writing renews the time. 5.1 and 4.9
    // minutes sit on either side of the limit, which pins it close to five; notes.txt is far older
    // and stays because of its extension.
    setAge (stale, juce::RelativeTime::minutes (5.1));
    setAge (notes, juce::RelativeTime::hours (2.0));
    setAge (outsideWav, juce::RelativeTime::hours (2.0));
    setAge (recent, juce::RelativeTime::minutes (4.9));

    auto p = processorWith (halfSecondKick (2));
    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;
    ASSERT_TRUE (p->renderProcessedKick (rendered, renderedRate));

    const auto path = "/somewhere/QFX_Kick_Deep_03.wav";
    const auto first = exportToDragFolder (scratch.folder, path, rendered, renderedRate, juce::Time::getCurrentTime());
    // The first file still exists under the plain name, so this one gets a number, and counting
    // starts at 2.
    const auto second = exportToDragFolder (scratch.folder, path, rendered, renderedRate, juce::Time::getCurrentTime());

    const auto expectedName = cleanFactoryKickName ("QFX_Kick_Deep_03.wav") + " (DUVO)";
    EXPECT_EQ (first.getFileName(), expectedName + ".wav");
    EXPECT_EQ (second.getFileName(), expectedName + "(2).wav");
    EXPECT_EQ (first.getParentDirectory(), scratch.folder);
    EXPECT_TRUE (first.existsAsFile() && second.existsAsFile());

    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (recent.existsAsFile());
    EXPECT_TRUE (notes.existsAsFile());
    EXPECT_TRUE (outsideWav.existsAsFile());
    EXPECT_TRUE (isLink (scratch.folder.getChildFile ("link.wav")));
}

TEST (DragExport, KickWithoutANameExportsAsDuvoKick)
{
    // No path at all: the kick was handed over directly, so its display name is empty.
    auto p = processorWith (halfSecondKick (2));
    p->samplePath = {};

    const auto file = p->createDragFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "DUVO Kick (DUVO).wav");
    EXPECT_EQ (file.getParentDirectory(), dragFolder());
    // This is the real drag folder, so a file left behind could make the next run's export come
    // out as "DUVO Kick (DUVO)(2).wav".
    file.deleteFile();
}

TEST (DragExport, LinkOrFileInPlaceOfTheFolderIsReplacedNotFollowed)
{
    struct Case
    {
        const char* name;
        bool link;
    };

    for (const auto& c : { Case { "link to another folder", true }, Case { "plain file", false } })
    {
        ScratchBase scratch;
        scratch.outside.createDirectory();
        const auto victim = scratch.outside.getChildFile ("victim.wav");
        ASSERT_TRUE (victim.replaceWithText ("someone's file"));
        // An hour is well past the sweep's age limit, so a sweep that followed the link would
        // delete this file.
        setAge (victim, juce::RelativeTime::hours (1.0));

        if (c.link)
            ASSERT_TRUE (scratch.outside.createSymbolicLink (scratch.folder, false));
        else
            ASSERT_TRUE (scratch.folder.replaceWithText ("not a folder"));

        auto p = processorWith (halfSecondKick (1));
        juce::AudioBuffer<float> rendered;
        double renderedRate = 0.0;
        ASSERT_TRUE (p->renderProcessedKick (rendered, renderedRate));
        const auto file = exportToDragFolder (scratch.folder, "Kick.wav", rendered, renderedRate, juce::Time::getCurrentTime());

        SCOPED_TRACE (c.name);
        EXPECT_TRUE (victim.existsAsFile());
        EXPECT_EQ (scratch.outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_FALSE (isLink (scratch.folder));
        EXPECT_TRUE (scratch.folder.isDirectory());
        EXPECT_EQ (file.getParentDirectory(), scratch.folder);
        EXPECT_TRUE (file.existsAsFile());

        struct stat info {};
        ASSERT_EQ (::lstat (scratch.folder.getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits and keeps the permissions: full access for the owner,
        // none for group and others.
        EXPECT_EQ (info.st_mode & 0777, 0700u);
    }
}

TEST (DragExport, FoldersOwnedBySomeoneElseAreRefused)
{
    // Giving a folder to another user is reserved for root, so an ordinary run skips the test
    // instead of failing it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";

    constexpr uid_t otherUser = 65534; // nobody

    for (const bool foreignBase : { false, true })
    {
        ScratchBase scratch;
        ASSERT_TRUE (scratch.folder.createDirectory());
        // Giving away the base while the folder inside stays ours checks that owning the folder
        // alone is not enough: whoever owns the base can rename or replace it.
        const auto owned = foreignBase ? scratch.base : scratch.folder;
        ASSERT_EQ (::chown (owned.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);

        juce::AudioBuffer<float> audio (1, 480);
        audio.clear();
        const auto file = exportToDragFolder (scratch.folder, "Kick.wav", audio, rate, juce::Time::getCurrentTime());

        EXPECT_EQ (file, juce::File()) << (foreignBase ? "base" : "drag folder");
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (DragExport, DragFolderLivesInAPrivateBase)
{
    // $XDG_RUNTIME_DIR is used only when it is ours and closed to others.
    const auto* saved = std::getenv ("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv call below may change or free the string that getenv
    // returned. From then on the pointer only tells unset from empty.
    const juce::String savedValue (saved != nullptr ? saved : "");
    ScratchBase scratch;

    ::setenv ("XDG_RUNTIME_DIR", scratch.base.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (dragFolder(), dragFolderIn (scratch.base));
    EXPECT_FALSE (dragFolder().exists()); // looked at, not created

    ::chmod (scratch.base.getFullPathName().toRawUTF8(), 0755);
    const auto fallback = dragFolder();
    // Up to the restore below the checks are EXPECT, not ASSERT: an ASSERT would return on failure
    // and leave the variable pointing at a deleted scratch folder for later tests.
    EXPECT_NE (fallback, dragFolderIn (scratch.base));

    if (saved != nullptr)
        ::setenv ("XDG_RUNTIME_DIR", savedValue.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");

    // Whatever base is chosen, preparing it leaves a real directory of ours that only we enter.
    const auto folder = dragFolder();
    EXPECT_EQ (folder.getFileName(), "DUVO Drag");
    ASSERT_TRUE (prepareDragFolder (folder));

    // The parent counts too, since someone able to write there could swap the folder for another.
    for (const auto& f : { folder, folder.getParentDirectory() })
    {
        struct stat info {};
        ASSERT_EQ (::lstat (f.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISDIR (info.st_mode)) << f.getFullPathName();
        EXPECT_EQ (info.st_uid, ::geteuid());
        EXPECT_EQ (info.st_mode & 077, 0u) << f.getFullPathName();
    }
}
