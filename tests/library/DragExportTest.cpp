/*
 * Checks the path from a loaded kick to the WAV file handed to a drag: a kick goes into a
 * processor's engine, the session renders it offline through the current settings, and the export
 * writes the render into a drag folder or finds the same bytes already there. Synthetic kicks give
 * known lengths and levels, so results can be compared by sample, by byte and by file name.
 * ScratchBase gives export tests a folder of their own; tests that go through createDragFile or
 * dragFolder work on the per-user folder instead.
 */
#include "library/DragExport.h"

#include "engine/KickVoice.h"
#include "engine/LengthCurve.h"
#include "library/KickLibrary.h"
#include "platform/FileNames.h"
#include "support/ProcessorTestHelpers.h"
#include "support/WavContents.h"
#include "support/Files.h"
#include "LinuxOnly.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>

#if DUVO_LINUX_ONLY_TESTS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using testfiles::namesIn;
using namespace processortest;

namespace
{
constexpr double rate = 48000.0;

/** A decaying 60 Hz kick, half a second at 48 kHz; the right channel differs unless `sameChannels`. */
std::unique_ptr<LoadedSample> halfSecondKick (int numChannels, bool sameChannels = false)
{
    // At the last sample, 23999, the envelope is about 0.011 and the sine about 0.008 from zero,
    // which leaves about 7e-5 on the left. That is still above the 1e-5 of audibleLength, so this
    // kick counts as audible over its full 24000 samples.
    return testkicks::make (numChannels, 24000, rate, [=] (int c, int i) {
        const auto t = i / rate;
        const auto gain = (c == 0 || sameChannels) ? 0.8 : 0.7;
        return (float) (gain * std::exp (-t * 9.0) * std::sin (juce::MathConstants<double>::twoPi * 60.0 * t));
    });
}

// Unlike makeProcessor it does not call prepareToPlay: the offline render is expected to work from
// the loaded kick alone, at the kick's own rate.
std::unique_ptr<DuvoAudioProcessor> processorWith (std::unique_ptr<LoadedSample> kick)
{
    auto p = std::make_unique<DuvoAudioProcessor>();
    p->engine().replaceLoadedSample (std::move (kick));
    return p;
}

/** Index of the last sample above 1e-5 in either channel, plus one. */
int audibleLength (const juce::AudioBuffer<float>& b)
{
    int length = 1;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (c, i)) > 1.0e-5f)
                length = std::max (length, i + 1);
    return length;
}

/** A private scratch folder standing in for the per-user folder that holds the drag folder. */
struct ScratchBase
{
    ScratchBase()
    {
        // createTempFile in the members below just picks an unused name, so the base has to be
        // made here. outside is left for a test to create when it needs it, and folder for the
        // export itself. On Linux the mode is set by hand so that it does not depend on the umask.
        base.createDirectory();
#if DUVO_LINUX_ONLY_TESTS
        ::chmod (base.getFullPathName().toRawUTF8(), 0700);
#endif
    }

    ~ScratchBase()
    {
        // Passing false keeps the deletion from following links: where a test put a link at
        // folder, the link goes and what it points to is left for the next line.
        base.deleteRecursively (false);
        outside.deleteRecursively (false);
    }

    juce::File base { juce::File::createTempFile ("duvo-drag-base") };
    juce::File outside { juce::File::createTempFile ("duvo-drag-outside") };
    // Built from base, so it must stay declared after it.
    juce::File folder { base.getChildFile ("Drag Exports") };
};

void setAge (const juce::File& file, juce::RelativeTime age)
{
    file.setLastModificationTime (juce::Time::getCurrentTime() - age);
}

// Uses EXPECT because an ASSERT can't return from a function that has a result; after a failed
// render the caller carries on with whatever is in the buffer. The kick must have been made at
// rate.
juce::AudioBuffer<float> renderOf (DuvoAudioProcessor& p)
{
    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;
    EXPECT_TRUE (p.session().renderProcessedKick (rendered, renderedRate));
    EXPECT_EQ (renderedRate, rate);
    return rendered;
}

#if DUVO_LINUX_ONLY_TESTS
bool isLink (const juce::File& file)
{
    struct stat info
    {};
    // lstat describes the link itself, where stat would describe the folder it leads to. A path
    // with nothing there also gives false.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}
#endif
} // namespace

TEST (DragExport, DefaultSettingsRenderTheKickItselfWithItsTailTrimmed)
{
    auto kick = halfSecondKick (2);
    const auto original = kick->buffer;
    auto p = processorWith (std::move (kick));

    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;
    ASSERT_TRUE (p->session().renderProcessedKick (rendered, renderedRate));

    EXPECT_EQ (renderedRate, rate);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    EXPECT_EQ (rendered.getNumSamples(), audibleLength (original)); // defaults add no tail of their own

    // Compared exactly, not within a tolerance: at the defaults the processing has to pass the
    // samples through unchanged, and even a gain that is off by a rounding step would fail here.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (c, i), original.getSample (c, i)) << c << ", " << i;

    // Written as 24-bit at the kick's rate, it reads back within a 24-bit step.
    ScratchBase scratch;
    const auto file = exportToDragFolder (scratch.folder, "/kicks/Test Kick.wav", rendered, renderedRate);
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

    // A mono kick has just channel 0, so sameChannels makes no difference to it. In stereo, gains
    // of 0.8 and 0.7 keep two channels, while 0.8 on both sides gives equal samples and the render
    // drops to one.
    const Case cases[] = { { "mono kick", 1, false, 1 },
                           { "stereo kick, channels differ", 2, false, 2 },
                           { "stereo kick, channels identical", 2, true, 1 } };

    for (const auto& c : cases)
    {
        auto p = processorWith (halfSecondKick (c.kickChannels, c.sameChannels));
        setPlain (*p, ParameterIds::punchAmount, 0.5f); // processed, still channel-symmetric
        juce::AudioBuffer<float> rendered;
        double renderedRate = 0.0;
        ASSERT_TRUE (p->session().renderProcessedKick (rendered, renderedRate)) << c.name;
        EXPECT_EQ (rendered.getNumChannels(), c.expectedChannels) << c.name;
    }
}

// The lowest gain setting has to give true zeros: taken as plain -60 dB it would be a factor of
// 0.001, and a kick peaking near 0.8 would still leave about 0.0008, well above the audible
// threshold. With nothing audible the length falls to a floor of 240 samples, 5 ms at 48 kHz, and
// two silent channels are equal, so they collapse to one.
TEST (DragExport, BottomOfTheOutputRangeRendersFiveMillisecondsOfMonoSilence)
{
    auto p = processorWith (halfSecondKick (2));
    setPlain (*p, ParameterIds::outputGainDb, -60.0f);

    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;
    ASSERT_TRUE (p->session().renderProcessedKick (rendered, renderedRate));
    ASSERT_EQ (rendered.getNumChannels(), 1);
    ASSERT_EQ (rendered.getNumSamples(), 240);
    EXPECT_EQ (rendered.getMagnitude (0, 240), 0.0f);
}

TEST (DragExport, ShortestLengthEndsWhereTheFadeReachesSilence)
{
    auto kick = halfSecondKick (1);
    // The voice below needs a kick of its own, because the engine takes over the first one; attach
    // is given a pointer, so copy has to stay in scope until the voice has rendered.
    LoadedSample copy;
    copy.buffer = kick->buffer;
    copy.sampleRate = rate;

    auto p = processorWith (std::move (kick));
    setPlain (*p, ParameterIds::lengthAmount, 0.0f);
    p->engine().compareEnabled() = true; // compare is for listening in the instrument; the export ignores it

    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;
    ASSERT_TRUE (p->session().renderProcessedKick (rendered, renderedRate));

    // The voice alone at LENGTH 0 on the same kick: the other stages are at their neutral defaults.
    KickVoice voice;
    voice.attach (&copy);
    voice.prepare (rate);
    voice.setLength (0.0f);
    voice.trigger (1.0f);
    // Stereo and as long as the kick, so the fade has room to end inside it. A new AudioBuffer
    // holds undefined memory, hence the clear before rendering, or audibleLength could count
    // leftovers.
    juce::AudioBuffer<float> expected (2, copy.buffer.getNumSamples());
    expected.clear();
    voice.render (expected, 0, expected.getNumSamples());

    EXPECT_EQ (rendered.getNumSamples(), audibleLength (expected));

    // LENGTH 0: an 18 ms hold and a fade of 0.136 of the rest, over by about 84 ms; the smoothed
    // envelope lets the last audible sample trail it by a few milliseconds, far before 500 ms.
    const auto fadeEnd = 864.0 + (24000.0 - 864.0) * lengthFactorForKnob (0.0);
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

    const auto withSample = [] (float value) {
        auto kick = halfSecondKick (2);
        // Sample 2400 lies 50 ms in, so good audio comes before the fault and a render that
        // stopped there would have something to hand out.
        kick->buffer.setSample (0, 2400, value);
        return kick;
    };

    // Not const, since the loop moves each kick out of its case into a processor. An empty
    // LoadedSample stands for having no kick.
    Case cases[] = {
        { "no kick", std::make_unique<LoadedSample>(), "the kick holds no audio" },
        { "a sample of 1e20", withSample (1.0e20f), "the render went out of range; the kick may be damaged" },
        { "a NaN", withSample (std::numeric_limits<float>::quiet_NaN()), "the render went out of range; the kick may be damaged" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = processorWith (std::move (c.kick));
        p->session().setKickPath ("/Kicks/Out Of Range.wav");
        setPlain (*p, ParameterIds::transientAmount, 0.5f);
        setPlain (*p, ParameterIds::punchAmount, 0.5f);

        juce::AudioBuffer<float> rendered;
        double renderedRate = 0.0;
        juce::String why;
        EXPECT_FALSE (p->session().renderProcessedKick (rendered, renderedRate, &why));
        EXPECT_EQ (why, c.why);
        EXPECT_EQ (rendered.getNumSamples(), 0);

        // createDragFile takes no folder, so this looks in the per-user one. A file of that name
        // left by an earlier run is deleted first, or the check that none was written would fail
        // for the wrong reason.
        const auto wouldBe = dragFolder().getChildFile (dragFileName (p->session().kickPath()));
        wouldBe.deleteFile();
        why = {};
        EXPECT_EQ (p->session().createDragFile (&why), juce::File());
        EXPECT_EQ (why, c.why);
        EXPECT_FALSE (wouldBe.exists());
    }
}

TEST (DragExport, AnIdenticalExportHandsOutTheSameFileAndNoExportIsEverSwept)
{
    ScratchBase scratch;
    ASSERT_EQ (prepareDragFolder (scratch.folder), juce::String());

    // Exports of any age stay: a host may still refer to them.
    const auto old = scratch.folder.getChildFile ("OLD KICK (DUVO).wav");
    ASSERT_TRUE (old.replaceWithText ("a day-old export"));
    setAge (old, juce::RelativeTime::days (1.0));

    // Paths as the system spells them: the kick's name is what follows the last separator.
    const auto native = [] (const char* p) { return juce::String (p).replaceCharacter ('/', juce::File::getSeparatorChar()); };
    const auto path = native ("/somewhere/QFX_Kick_Deep_03.wav");
    const auto name = cleanFactoryKickName ("QFX_Kick_Deep_03.wav") + " (DUVO)";
    auto p = processorWith (halfSecondKick (2));
    const auto plain = renderOf (*p);
    setPlain (*p, ParameterIds::punchAmount, 0.7f);
    const auto punched = renderOf (*p);

    // A file of the kick's name and size whose bytes differ is not the same export.
    juce::MemoryBlock plainWav;
    ASSERT_TRUE (encodeKickWav (plain, rate, plainWav));
    juce::MemoryBlock lookalike (plainWav);
    // Flips the lowest bit of the last byte, so the size matches the real export and it takes a
    // comparison of contents to tell the two apart.
    static_cast<char*> (lookalike.getData())[lookalike.getSize() - 1] ^= 1;
    // Placed at number 3 so that the search for a name runs into it: the half-rate export finds
    // other bytes at the plain name, at (2) and at (3), and so lands on (4).
    const auto impostor = scratch.folder.getChildFile (name + "(3).wav");
    ASSERT_TRUE (impostor.replaceWithData (lookalike.getData(), lookalike.getSize()));

    struct Step
    {
        const char* what;
        const juce::AudioBuffer<float>* audio;
        juce::String samplePath;
        double rate;
        const char* expectedName; // after the kick's name
    };

    // A name goes with the content, not with the settings or the source folder: the first name
    // that is free or already holds the same bytes is used. Halving the rate leaves the samples
    // alone but changes the rate in the WAV header, which makes it another export.
    const Step steps[] = {
        { "the first export", &plain, path, rate, ".wav" },
        { "the same export again", &plain, path, rate, ".wav" },
        { "other knob values", &punched, path, rate, "(2).wav" },
        { "the first settings again", &plain, path, rate, ".wav" },
        { "the second settings again", &punched, path, rate, "(2).wav" },
        { "the same audio from a kick of that name elsewhere", &plain, native ("/elsewhere/QFX_Kick_Deep_03.wav"), rate, ".wav" },
        { "the same audio at another rate", &plain, path, rate / 2, "(4).wav" },
    };

    std::map<juce::String, juce::Time> firstWritten;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        juce::String whyNot;
        const auto file = exportToDragFolder (scratch.folder, step.samplePath, *step.audio, step.rate, &whyNot);
        EXPECT_EQ (whyNot, juce::String());
        EXPECT_EQ (file.getFileName(), name + step.expectedName);

        juce::MemoryBlock expected;
        ASSERT_TRUE (encodeKickWav (*step.audio, step.rate, expected));
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (file.loadFileAsData (onDisk));
        EXPECT_EQ (onDisk, expected);

        // Handed out again, not written again.
        if (const auto [it, isNew] = firstWritten.emplace (file.getFileName(), file.getLastModificationTime()); ! isNew)
        {
            EXPECT_EQ (file.getLastModificationTime(), it->second);
        }

        juce::Thread::sleep (10);
    }

    juce::StringArray expected { "OLD KICK (DUVO).wav", name + ".wav", name + "(2).wav", name + "(3).wav", name + "(4).wav" };
    expected.sort (false);
    EXPECT_EQ (namesIn (scratch.folder), expected) << namesIn (scratch.folder).joinIntoString (" | ");
    EXPECT_EQ (old.loadFileAsString(), "a day-old export");
    juce::MemoryBlock impostorNow;
    ASSERT_TRUE (impostor.loadFileAsData (impostorNow));
    EXPECT_EQ (impostorNow, lookalike);
}

TEST (DragExport, NamesFitTheDiskOnACharacterBoundary)
{
    // Each letter is three bytes in UTF-8, so a cut by bytes could split one and leave an invalid
    // name.
    const auto cjk = [] (int letters) { return juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\xbc\x93"), letters); };

    struct Case
    {
        const char* what;
        juce::String samplePath;
        int number;
        juce::String expected; // empty: only shortened to fit
    };

    // 83 letters and ".wav" are 253 bytes, a name a disk takes, but the ending " (DUVO).wav" has
    // 11 bytes and brings it to 260. At most 81 letters, 254 bytes in all, fit within 255; with
    // "(12345)" the ending is 18 bytes and 79 letters fill the 255 exactly.
    const Case cases[] = {
        { "a factory kick", "/f/QFX_Kick_Deep_03.wav", 1, cleanFactoryKickName ("QFX_Kick_Deep_03.wav") + " (DUVO).wav" },
        { "numbered", "/f/QFX_Kick_Deep_03.wav", 2, cleanFactoryKickName ("QFX_Kick_Deep_03.wav") + " (DUVO)(2).wav" },
        { "no name", "", 1, "DUVO Kick (DUVO).wav" },
        { "characters file names should not hold", "/k/a#b@c,d;e:f<g>h*i^j|k?l\"m.wav", 1, "" },
        { "83 CJK letters", "/k/" + cjk (83) + ".wav", 1, "" },
        { "83 CJK letters, numbered", "/k/" + cjk (83) + ".wav", 12345, "" },
        { "300 ASCII letters", "/k/" + juce::String::repeatedString ("k", 300) + ".wav", 7, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samplePath = c.samplePath.replaceCharacter ('/', juce::File::getSeparatorChar()); // as the system spells it
        const auto name = dragFileName (samplePath, c.number);
        const auto utf8 = name.toStdString();
        const auto ending = juce::String (" (DUVO)") + (c.number > 1 ? "(" + juce::String (c.number) + ")" : juce::String()) + ".wav";

        if (c.expected.isNotEmpty())
        {
            EXPECT_EQ (name, c.expected);
        }

        EXPECT_LE (utf8.size(), 255u);
        EXPECT_TRUE (isStrictUtf8 (utf8));
        EXPECT_TRUE (name.endsWith (ending)) << name;
        EXPECT_FALSE (name.containsAnyOf ("\"#@,;:<>*^|?\\/")) << name;

        // Only what did not fit was left out: the name is as long as it may be, to the character.
        const auto kick = name.dropLastCharacters (ending.length());
        // Worked out here without any shortening, so it can be compared with what dragFileName
        // kept. It is empty for the case with no name, where a stock name is used and there is
        // nothing to compare.
        const auto full = cleanFactoryKickName (samplePath.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false)).removeCharacters ("\"#@,;:<>*^|?\\/");
        if (full.isNotEmpty())
        {
            EXPECT_TRUE (full.startsWith (kick)) << name;
            if (kick != full)
            {
                // Adding the next character of the full name has to go over the limit: with 81
                // three-byte letters, 254 + 3 is 257.
                EXPECT_GT (utf8.size() + full.substring (kick.length(), kick.length() + 1).getNumBytesAsUTF8(), 255u);
            }
        }

        // The disk takes it.
        ScratchBase scratch;
        ASSERT_EQ (prepareDragFolder (scratch.folder), juce::String());
        juce::AudioBuffer<float> audio (1, 480);
        audio.clear();
        juce::String whyNot;
        const auto file = exportToDragFolder (scratch.folder, c.samplePath, audio, rate, &whyNot);
        EXPECT_TRUE (file.existsAsFile()) << whyNot;
        EXPECT_EQ (file.getFileName(), dragFileName (c.samplePath));
    }
}

TEST (DragExport, KickWithoutANameExportsAsDuvoKick)
{
    // No path at all: the kick was handed over directly, so its display name is empty.
    auto p = processorWith (halfSecondKick (2));
    p->session().setKickPath ({});

    // This goes to the per-user folder, so the file is deleted at the end; a different export left
    // under this name would push a later one to "(2)".
    const auto file = p->session().createDragFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "DUVO Kick (DUVO).wav");
    EXPECT_EQ (file.getParentDirectory(), dragFolder());
    file.deleteFile();
}

#if DUVO_LINUX_ONLY_TESTS
TEST (DragExport, ALinkOrFileInPlaceOfTheFolderIsRefusedAndLeftAlone)
{
    struct Case
    {
        const char* name;
        bool link;
        const char* whyNot;
    };

    for (const auto& c : { Case { "link to another folder", true, "Drag Exports is a link, not a folder" },
                           Case { "plain file", false, "Drag Exports is not a folder" } })
    {
        SCOPED_TRACE (c.name);
        ScratchBase scratch;
        scratch.outside.createDirectory();
        const auto victim = scratch.outside.getChildFile ("victim.wav");
        ASSERT_TRUE (victim.replaceWithText ("someone's file"));

        if (c.link)
            ASSERT_TRUE (scratch.outside.createSymbolicLink (scratch.folder, false));
        else
            ASSERT_TRUE (scratch.folder.replaceWithText ("not a folder"));

        auto p = processorWith (halfSecondKick (1));
        juce::String whyNot;
        const auto file = exportToDragFolder (scratch.folder, "Kick.wav", renderOf (*p), rate, &whyNot);

        EXPECT_EQ (file, juce::File());
        EXPECT_EQ (whyNot, c.whyNot);
        EXPECT_EQ (namesIn (scratch.outside), juce::StringArray { "victim.wav" });
        EXPECT_EQ (victim.loadFileAsString(), "someone's file");
        EXPECT_EQ (isLink (scratch.folder), c.link);
        EXPECT_EQ (c.link ? juce::String() : scratch.folder.loadFileAsString(), c.link ? juce::String() : "not a folder");
    }
}
#endif

#if DUVO_LINUX_ONLY_TESTS
TEST (DragExport, FoldersOwnedBySomeoneElseAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";

    constexpr uid_t otherUser = 65534; // nobody

    // The folder above counts too, because the owner of a folder can rename or replace what is
    // inside it. Root may write in either case whatever the permissions, so a refusal here comes
    // from the check on ownership.
    for (const bool foreignBase : { false, true })
    {
        ScratchBase scratch;
        ASSERT_TRUE (scratch.folder.createDirectory());
        const auto owned = foreignBase ? scratch.base : scratch.folder;
        ASSERT_EQ (::chown (owned.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);

        juce::AudioBuffer<float> audio (1, 480);
        audio.clear();
        juce::String whyNot;
        const auto file = exportToDragFolder (scratch.folder, "Kick.wav", audio, rate, &whyNot);

        EXPECT_EQ (file, juce::File()) << (foreignBase ? "base" : "drag folder");
        EXPECT_TRUE (whyNot.contains ("belongs to another user")) << whyNot;
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}
#endif

#if DUVO_LINUX_ONLY_TESTS
TEST (DragExport, TheDragFolderLastsBesideTheUserKicksAndIsPrivate)
{
    // In the per-user application data (the test's own home), not the runtime or temp folder.
    const auto folder = dragFolder();
    EXPECT_EQ (folder, userKicksFolder().getSiblingFile ("Drag Exports"));
    EXPECT_TRUE (folder.isAChildOf (juce::File (juce::String::fromUTF8 (std::getenv ("XDG_CONFIG_HOME")))));

    folder.deleteRecursively();
    EXPECT_EQ (dragFolder(), folder);
    EXPECT_FALSE (folder.exists()); // looked at, not created

    // Made private, or tightened when it was made open by hand.
    for (const auto mode : { -1, 0755 })
    {
        // The order of the rounds matters: -1 leaves the folder missing, as deleted above, so
        // prepareDragFolder has to create it; the 0755 round then loosens the folder made in the
        // first.
        if (mode >= 0)
        {
            ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
        }

        ASSERT_EQ (prepareDragFolder (folder), juce::String());
        struct stat info
        {};
        ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISDIR (info.st_mode));
        EXPECT_EQ (info.st_uid, ::geteuid());
        EXPECT_EQ (info.st_mode & 0777, 0700u);
    }
}
#endif
