#include "support/CliRunner.h"
#include "editor/DuvoEditorContent.h"
#include "editor/MainLayout.h"
#include "support/KickFixtures.h"
#include "plugin/DuvoAudioProcessor.h"
#include "library/KickLibrary.h"
#include "library/SampleLoader.h"
#include "plugin/DuvoAudioProcessor.h"
#include "session/KeyCache.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "support/WidgetTestSupport.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#if DUVO_LINUX_ONLY_TESTS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

/*  Everything DUVO reads as a kick meets the same paths that are not kicks: a FIFO (whose open
    waits for a writer for ever), a link to one, a device that never ends and a folder. None of
    them may block the window, the key cache or duvo-cli, or be listed as a kick. A hang fails
    these tests through ctest's time-out. */

namespace
{
using KickFixtures::TemporaryFolder;

enum class Special
{
    fifo,
    linkToFifo,
    zeroDevice,
    folder
};

#if DUVO_LINUX_ONLY_TESTS
void makeSpecial (Special kind, const juce::File& at, const TemporaryFolder& tmp)
{
    const auto path = at.getFullPathName().toStdString();
    const auto elsewhere = tmp.file ("elsewhere/pipe").getFullPathName().toStdString();

    switch (kind)
    {
        case Special::fifo: ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0); break;
        case Special::linkToFifo:
            ASSERT_EQ (::mkfifo (elsewhere.c_str(), 0600), 0);
            ASSERT_EQ (::symlink (elsewhere.c_str(), path.c_str()), 0);
            break;
        case Special::zeroDevice: ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0); break;
        case Special::folder: ASSERT_TRUE (at.createDirectory()); break;
    }
}
#endif

/** Pixels of the header's note box in the colour of the note. */
int notePixels (DuvoEditorContent& content)
{
    const auto area = MainLayout::pitchText.toNearestInt();
    const auto image = content.createComponentSnapshot (area, true, 1.0f);
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.6f
                && std::abs (image.getPixelAt (x, y).getRed() - qfx::palette::panelText().getRed()) < 40)
                ++count;

    return count;
}

[[maybe_unused]] juce::String capitalised (const juce::String& s)
{
    return s.substring (0, 1).toUpperCase() + s.substring (1);
}

/** A library of one good kick and "x.wav", a good kick too when the window lists it. */
struct Library
{
    Library()
    {
        EXPECT_TRUE (KickFixtures::writeWav (good, KickFixtures::sine (1, 44100, 44100.0, 55.0), 44100.0));
        EXPECT_TRUE (KickFixtures::writeWav (chosen, KickFixtures::sine (1, 44100, 44100.0, 55.0), 44100.0));
    }

    TemporaryFolder tmp;
    juce::File folder = tmp.folder.getChildFile ("Kicks");
    juce::File good = tmp.file ("Kicks/Kick A.wav");
    juce::File chosen = tmp.file ("Kicks/x.wav");
};
} // namespace

#if DUVO_LINUX_ONLY_TESTS
TEST (SpecialFiles, AreNeitherListedNorOpenedByTheWindowTheKeyCacheOrDuvoCli)
{
    struct Case
    {
        Special kind;
        const char* why;
        bool givenToCliAsAKick; // a folder given to duvo-cli is a folder of kicks
    };

    const Case cases[] = {
        { Special::fifo, "not a regular file", true },
        { Special::linkToFifo, "not a regular file", true },
        { Special::zeroDevice, "not a regular file", true },
        { Special::folder, "is a folder", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind);
        Library library;
        DuvoAudioProcessor processor;
        DuvoEditorContent content (processor.session());
        content.factoryFolder = library.folder;
        content.refreshKickList();
        content.selectKickByPath (library.good.getFullPathName());
        ASSERT_EQ (processor.session().kickPath(), library.good.getFullPathName());
        ASSERT_GT (notePixels (content), 20); // A1 beside the kick

        // x.wav was listed as a kick; by the time the user chooses it, it is something else.
        ASSERT_TRUE (library.chosen.deleteFile());
        makeSpecial (c.kind, library.chosen, library.tmp);
        const auto path = library.chosen.getFullPathName();

        EXPECT_EQ (scanKickFolder (library.folder), juce::Array<juce::File> { library.good });

        // The window: the previous kick stays, the toast says why, the header shows no note.
        content.selectKickByPath (path);
        EXPECT_EQ (processor.session().kickPath(), library.good.getFullPathName());
        EXPECT_EQ (content.getToastText(), capitalised (c.why));
        EXPECT_EQ (notePixels (content), 0);

        juce::String why;
        EXPECT_FALSE (processor.session().loadSample (library.chosen, &why));
        EXPECT_EQ (why, c.why);

        // A host project that names it as its kick: refused without blocking, its path kept as
        // the project's kick, which plays nothing.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("samplePath", path);
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.session().kickPath(), path);
        EXPECT_EQ (processor.session().missingKickMessage(), juce::String ("Kick not loaded: x.wav (") + c.why + "); choose another kick");
        EXPECT_EQ (processor.session().loadedSample().buffer.getNumSamples(), 0);

        // The list the window builds afterwards leaves it out.
        content.refreshKickList();
        for (const auto& [id, listed] : content.getKickPaths())
            EXPECT_NE (listed, path);

        // The key cache: no pitch, and the worker's own reader returns at once.
        KeyCache cache;
        EXPECT_FALSE (cache.analyseFile (path).valid);
        EXPECT_TRUE (cache.analyseFile (library.good.getFullPathName()).valid);

        // duvo-cli: the folder's list leaves it out; named as a kick it fails with the reason.
        const auto listed = cli::runCli ({ "analyse", library.folder.getFullPathName() });
        EXPECT_EQ (listed.exitCode, 0);
        EXPECT_FALSE (listed.output.contains ("x.wav")) << listed.output;
        EXPECT_TRUE (listed.output.contains ("Kick A.wav")) << listed.output;

        if (! c.givenToCliAsAKick)
            continue;

        const auto analysed = cli::runCli ({ "analyse", path }, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (analysed.exitCode, 1);
        EXPECT_EQ (analysed.output.trimEnd(), "duvo-cli analyse: " + path + ": " + c.why);

        const auto output = library.tmp.folder.getChildFile ("out.wav");
        const auto rendered = cli::runCli ({ "render", path, "-o", output.getFullPathName() }, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (rendered.exitCode, 1);
        EXPECT_TRUE (rendered.output.contains ("'" + path + "': " + c.why)) << rendered.output;
        EXPECT_FALSE (output.exists());
    }
}
#endif

// A 1 GiB WAV with a valid header: 16-bit mono at 44.1 kHz, three hours and 22 minutes. It
// starts with a second of a pitched kick, so a reader that measured its start would find A1.
TEST (SpecialFiles, AKickLongerThanAMinuteIsRefusedFromItsHeader)
{
    Library library;
    const auto huge = library.tmp.file ("Kicks/huge.wav");
    ASSERT_TRUE (KickFixtures::writeHugeWav (huge, KickFixtures::sine (1, 44100, 44100.0, 55.0), 44100, (juce::int64) 1 << 30));
    const juce::String why = "too long for a kick: 3 h 22 min";

    juce::AudioFormatManager formats;
    registerKickFormats (formats);
    juce::String reason;
    EXPECT_EQ (openKickReader (formats, huge, &reason).reader, nullptr);
    EXPECT_EQ (reason, why);

    // The window.
    DuvoAudioProcessor processor;
    DuvoEditorContent content (processor.session());
    content.factoryFolder = library.folder;
    content.refreshKickList();
    content.selectKickByPath (library.good.getFullPathName());
    ASSERT_GT (notePixels (content), 20);

    content.selectKickByPath (huge.getFullPathName());
    EXPECT_EQ (content.getToastText(), "Too long for a kick: 3 h 22 min");
    widgettest::saveSnapshot (content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f), "content-kick-too-long");
    // Whole in the toast's 190-point box, not cut short with an ellipsis.
    EXPECT_LT (qfx::Fonts::bold (14.0f).getStringWidthFloat (content.getToastText()), 186.0f);
    EXPECT_EQ (processor.session().kickPath(), library.good.getFullPathName());
    EXPECT_EQ (processor.session().loadedSample().buffer.getNumSamples(), 44100);
    EXPECT_EQ (notePixels (content), 0);

    // The key cache.
    KeyCache cache;
    EXPECT_FALSE (cache.analyseFile (huge.getFullPathName()).valid);

    // duvo-cli.
    const auto analysed = cli::runCli ({ "analyse", huge.getFullPathName() }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (analysed.exitCode, 1);
    EXPECT_EQ (analysed.output.trimEnd(), "duvo-cli analyse: " + huge.getFullPathName() + ": " + why);

    const auto output = library.tmp.folder.getChildFile ("out.wav");
    const auto rendered = cli::runCli ({ "render", huge.getFullPathName(), "-o", output.getFullPathName() },
                                       juce::ChildProcess::wantStdErr);
    EXPECT_EQ (rendered.exitCode, 1);
    EXPECT_TRUE (rendered.output.contains (why)) << rendered.output;
    EXPECT_FALSE (output.exists());
}

TEST (SpecialFiles, TheLimitIsAMinuteOfAudioWhateverTheRate)
{
    TemporaryFolder tmp;
    juce::AudioFormatManager formats;
    registerKickFormats (formats);

    struct Case
    {
        int rate;
        juce::int64 frames;
        const char* why;
    };
    const Case cases[] = {
        { 44100, 44100 * 60, "" }, // exactly a minute loads
        { 44100, 44100 * 60 + 1, "too long for a kick: 1 min" },
        { 8000, 8000 * 90, "too long for a kick: 1 min 30 s" },
        { 192000, 192000 * 61, "too long for a kick: 1 min 1 s" },
    };

    for (const auto& c : cases)
    {
        const auto file = tmp.file ("k" + juce::String (c.rate) + "-" + juce::String (c.frames) + ".wav");
        ASSERT_TRUE (KickFixtures::writeHugeWav (file, KickFixtures::sine (1, 100, c.rate, 55.0), c.rate, 44 + 2 * c.frames));

        juce::String why;
        const auto kick = openKickReader (formats, file, &why);
        EXPECT_EQ (kick.reader != nullptr, juce::String (c.why).isEmpty()) << file.getFileName();
        EXPECT_EQ (why, c.why) << file.getFileName();
    }

    EXPECT_EQ (describeDuration (45.9), "45 s");
    EXPECT_EQ (describeDuration (120.0), "2 min");
    EXPECT_EQ (describeDuration (3 * 3600.0 + 59.0), "3 h");
    EXPECT_EQ (describeDuration (50 * 3600.0 + 61.0), "50 h 1 min");
}
