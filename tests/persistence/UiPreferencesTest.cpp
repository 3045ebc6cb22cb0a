#include "persistence/UiPreferences.h"

#include "support/KickFixtures.h"
#include "support/StrictUtf8Cases.h"
#include "plugin/DuvoAudioProcessor.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#include <cstring>
#if DUVO_LINUX_ONLY_TESTS
 #include <csignal>
 #include <sys/resource.h>
#endif

#if DUVO_LINUX_ONLY_TESTS
namespace
{
/** Runs `write` while no file of this process may grow: works as root too, where permissions
    would not stop it. */
template <typename Fn>
void withFileWritesFailing (Fn&& write)
{
    rlimit saved {};
    getrlimit (RLIMIT_FSIZE, &saved);
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN); // EFBIG instead of the signal

    rlimit none = saved;
    none.rlim_cur = 0;
    setrlimit (RLIMIT_FSIZE, &none);

    write();

    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);
}
} // namespace
#endif

TEST (UiPreferences, LivesInTheUsersApplicationDataFolder)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Quillfen/DUVO/ui.xml");
    EXPECT_EQ (uiPrefsFile(), expected);
}

TEST (UiPreferences, ReadsWhatTheFileHoldsAndDefaultsTheRest)
{
    KickFixtures::TemporaryFolder folder;
    const auto file = folder.file ("ui.xml");

    // Content null: no file at all.
    const struct
    {
        const char* content;
        float scale;
        bool dark;
    } cases[] = {
        { nullptr, 1.0f, false },
        { "", 1.0f, false },
        { "<DUVO_UI uiScale=\"0.75", 1.0f, false }, // cut inside a value
        { "uiScale=0.75", 1.0f, false },
        { "<DUVO_UI uiScale=\"0.75\" uiDarkMode=\"1\"/>", 0.75f, true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<DUVO_UI uiScale=\"1.0\" uiDarkMode=\"0\"/>\r\n", 1.0f, false },
        { "<SOMETHING_ELSE uiScale=\"0.75\"/>", 0.75f, false },
        { "<DUVO_UI uiScale=\"0.8\" uiDarkMode=\"true\"/>", 1.0f, true },
        { "<DUVO_UI uiScale=\"2\" uiDarkMode=\"yes\"/>", 1.0f, true },
        { "<DUVO_UI uiScale=\"-1e300\" uiDarkMode=\"no\"/>", 1.0f, false },
        { "<DUVO_UI uiDarkMode=\"1\"/>", 1.0f, true },
        { "\xef\xbb\xbf<DUVO_UI uiScale=\"0.75\"/>", 0.75f, false },        // byte-order mark
        { "<DUVO_UI uiScale=\"0.75\">\xc8</DUVO_UI>", 1.0f, false },        // not UTF-8
        { "<DUVO_UI uiScale=\"0.75\"><?x?>text</DUVO_UI>", 1.0f, false },   // would hang JUCE's parser
        { "<DUVO_UI uiScale=\"0.75\" uiDarkMode=\"1\">&#x0", 1.0f, false }, // JUCE's parser reads past the end
        // Numbers count only as strict decimal text (JUCE alone reads the leading number of any
        // text, and overflows an int on a long exponent); the theme also takes a word.
        { "<DUVO_UI uiScale=\"7.5e-1\" uiDarkMode=\"1.0\"/>", 0.75f, true },
        { "<DUVO_UI uiScale=\"0.75abc\" uiDarkMode=\"1abc\"/>", 1.0f, false },
        { "<DUVO_UI uiScale=\" 0.75\" uiDarkMode=\" 1\"/>", 1.0f, false },
        { "<DUVO_UI uiScale=\"0.75e3333333333333333333\" uiDarkMode=\"TRUE\"/>", 1.0f, true },
    };

    for (const auto& c : cases)
    {
        file.deleteFile();
        if (c.content != nullptr)
            file.replaceWithData (c.content, strlen (c.content));

        float scale = 0.0f;
        bool dark = ! c.dark;
        loadUiPrefs (file, scale, dark);

        EXPECT_FLOAT_EQ (scale, c.scale) << (c.content == nullptr ? "no file" : c.content);
        EXPECT_EQ (dark, c.dark) << (c.content == nullptr ? "no file" : c.content);
    }

    // Nested far deeper than a parser's stack allows: refused, not a crash.
    file.replaceWithText ("<DUVO_UI uiScale=\"0.75\">" + juce::String::repeatedString ("<a>", 200000));
    float scale = 0.0f;
    bool dark = true;
    loadUiPrefs (file, scale, dark);
    EXPECT_FLOAT_EQ (scale, 1.0f);
    EXPECT_FALSE (dark);
}

// A file that is not strict UTF-8 anywhere is not read at all, as a damaged one.
TEST (UiPreferences, ReadsOnlyAFileThatIsStrictUtf8)
{
    KickFixtures::TemporaryFolder folder;
    const auto file = folder.file ("ui.xml");

    for (const auto& c : utf8cases::cases())
    {
        const auto text = "<DUVO_UI uiScale=\"0.75\" uiDarkMode=\"1\" note=\"" + c.bytes + "\"/>";
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        float scale = 0.0f;
        bool dark = false;
        loadUiPrefs (file, scale, dark);
        EXPECT_FLOAT_EQ (scale, c.strict ? 0.75f : 1.0f) << c.what;
        EXPECT_EQ (dark, c.strict) << c.what;
    }
}

TEST (UiPreferences, WritesTheDocumentThroughMissingFolders)
{
    KickFixtures::TemporaryFolder folder;
    const auto file = folder.folder.getChildFile ("Quillfen/DUVO/ui.xml");

    ASSERT_TRUE (saveUiPrefs (file, 0.75f, true));
    EXPECT_EQ (file.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<DUVO_UI uiScale=\"0.75\" uiDarkMode=\"1\"/>\r\n");

    ASSERT_TRUE (saveUiPrefs (file, 1.0f, false));
    float scale = 0.0f;
    bool dark = true;
    loadUiPrefs (file, scale, dark);
    EXPECT_FLOAT_EQ (scale, 1.0f);
    EXPECT_FALSE (dark);
    EXPECT_EQ (folder.folder.getChildFile ("Quillfen/DUVO").getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left
}

TEST (UiPreferences, ProcessorWritesOnlyEffectiveChanges)
{
    KickFixtures::TemporaryFolder folder;
    DuvoAudioProcessor processor;
    processor.session().setUiPrefsLocation (folder.folder.getChildFile ("Quillfen/DUVO/ui.xml"));
    processor.session().useUiScale (1.0f);
    processor.session().useUiDarkMode (false);
    const auto& file = processor.session().uiPrefsLocation();

    processor.session().setUiScale (1.0f);
    processor.session().setUiScale (0.8f); // snaps to the scale in force
    processor.session().setUiDarkMode (false);
    EXPECT_FALSE (file.exists());

    processor.session().setUiDarkMode (true);
    EXPECT_TRUE (processor.session().uiDarkMode());
    EXPECT_TRUE (file.loadFileAsString().contains ("<DUVO_UI uiScale=\"1.0\" uiDarkMode=\"1\"/>"));

    processor.session().setUiScale (0.75f);
    EXPECT_FLOAT_EQ (processor.session().uiScale(), 0.75f);
    EXPECT_TRUE (file.loadFileAsString().contains ("<DUVO_UI uiScale=\"0.75\" uiDarkMode=\"1\"/>"));

    file.deleteFile();
    processor.session().setUiScale (0.75f);
    processor.session().setUiDarkMode (true);
    EXPECT_FALSE (file.exists());

    processor.session().setUiScale (2.0f); // snaps to 1.0: a change
    EXPECT_FLOAT_EQ (processor.session().uiScale(), 1.0f);
    EXPECT_TRUE (file.loadFileAsString().contains ("<DUVO_UI uiScale=\"1.0\" uiDarkMode=\"1\"/>"));
}

TEST (UiPreferences, FailedWritesKeepTheOldFileAndTheNewValuesInForce)
{
    KickFixtures::TemporaryFolder folder;
    DuvoAudioProcessor processor;
    processor.session().useUiScale (1.0f);
    processor.session().useUiDarkMode (false);

    // A folder that cannot be created, because a plain file has its parent's name.
    const auto blocker = folder.file ("Quillfen");
    blocker.replaceWithText ("in the way");
    processor.session().setUiPrefsLocation (blocker.getChildFile ("DUVO/ui.xml"));

    EXPECT_FALSE (saveUiPrefs (processor.session().uiPrefsLocation(), 0.75f, true));
    processor.session().setUiDarkMode (true);
    processor.session().setUiScale (0.75f);
    EXPECT_TRUE (processor.session().uiDarkMode());
    EXPECT_FLOAT_EQ (processor.session().uiScale(), 0.75f);
    EXPECT_EQ (blocker.loadFileAsString(), "in the way");

#if DUVO_LINUX_ONLY_TESTS
    // A write that fails part way leaves the previous file whole.
    const auto file = folder.file ("DUVO/ui.xml");
    ASSERT_TRUE (saveUiPrefs (file, 1.0f, false));
    const auto before = file.loadFileAsString();
    processor.session().setUiPrefsLocation (file);

    bool written = true;
    withFileWritesFailing ([&] {
        written = saveUiPrefs (file, 0.75f, true);
        processor.session().setUiScale (1.0f);
    });

    EXPECT_FALSE (written);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_FLOAT_EQ (processor.session().uiScale(), 1.0f);
    EXPECT_TRUE (processor.session().uiDarkMode());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left
#endif
}
