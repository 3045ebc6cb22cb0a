#include "library/KickLibrary.h"
#include "support/KickFixtures.h"

#include <gtest/gtest.h>

using KickFixtures::TemporaryFolder;

namespace
{
juce::StringArray fileNames (const juce::Array<juce::File>& files)
{
    juce::StringArray names;

    for (const auto& f : files)
        names.add (f.getFileName());

    return names;
}

void touch (const juce::File& file)
{
    ASSERT_TRUE (file.replaceWithText ("x"));
}
} // namespace

TEST (CleanFactoryKickName, NamesFromFileNames)
{
    struct Case
    {
        const char* fileName;
        const char* expected;
    };
    const Case cases[] = {
        { "QFX_Kick_Deep_03.wav", "KICK DEEP 03" },
        { "Rumble - Kick 1.wav", "RUMBLE - KICK 01" },
        { "BD01_Deep Sub.wav", "BD01 - DEEP SUB" },
        { "kick_one_shot.wav", "KICK" },
        { "one_shot.wav", "ONE SHOT" },
        { "Kick 5.wav", "KICK 05" },
        { "Sub_12.flac", "SUB 12" },
        { "808.wav", "808" },
        { "A1.wav", "A1 - KICK" },
        { ".wav", ".wav" },
        { "___.wav", "___" },
        // Beyond the basic table.
        { "my_kick_2.wav", "MY KICK 02" },
        { "my kick.wav", "MY KICK" },
        { "  Boom  .wav", "BOOM" }, // base trimmed
        { "QFX.wav", "QFX" },       // nothing left after the maker token
        { "qfx_Kick.WAV", "KICK" },
        { "Thud - 808_12.aif", "THUD - 808 12" }, // a prefix keeps a letters-less first token
        { " - Kick 4.wav", "KICK 04" },           // trimmed to "- Kick 4": no prefix
        { "Sub - .wav", "SUB" },                  // trimmed to "Sub -": no prefix either
        { "Deep - Kick_Punch_7.wav", "DEEP - KICK PUNCH 07" },
        { "Kick-One-Shot-Hard.wav", "KICK ONE SHOT HARD" },
        { "Kick_007.wav", "KICK 007" },       // leading zeros kept
        { "BD_02.wav", "BD 02" },             // no digits in the code itself
        { "Hat9x_Tight.wav", "HAT9X TIGHT" }, // letters, digits, then letters: no code
        { "noextension", "NOEXTENSION" },
        { "Kick.Deep.wav", "KICK.DEEP" }, // only the last dot cuts
        { "Oneshot Kick.wav", "KICK" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cleanFactoryKickName (c.fileName), juce::String (c.expected)) << c.fileName;
}

TEST (ScanKickFolder, ListsKickFilesInNaturalOrderWithoutRecursing)
{
    TemporaryFolder tmp;

    for (const auto* name : { "Kick 10.wav", "kick 2.WAV", "Kick 1.aif", "notes.txt", "Kick 3.ogg.txt", "Snare.Flac",
                              "Sub.mp3", "Deep.aiff", ".hidden.ogg", "sub/Kick 0.wav" })
        touch (tmp.file (name));

    tmp.file ("Folder.wav").createDirectory(); // a folder with a kick's name is not a kick

    EXPECT_EQ (fileNames (scanKickFolder (tmp.folder)),
               juce::StringArray ({ ".hidden.ogg", "Deep.aiff", "Kick 1.aif", "kick 2.WAV", "Kick 10.wav", "Snare.Flac", "Sub.mp3" }));

    EXPECT_TRUE (scanKickFolder (tmp.folder.getChildFile ("missing")).isEmpty());
    EXPECT_TRUE (scanKickFolder (tmp.folder.getChildFile ("Sub.mp3")).isEmpty());
}

TEST (KickFileExtensions, AreTheSixInOrder)
{
    EXPECT_EQ (kickFileExtensions(), juce::StringArray ({ ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" }));
}

TEST (FactoryKicksFolder, FoundBesideTheBundleOrTheModule)
{
    TemporaryFolder tmp;
    const auto machineWide = tmp.file ("common");
    machineWide.createDirectory();

    struct Case
    {
        const char* moduleFile;
        const char* presetsToCreate; // "" for none
        const char* expected;
    };

    const Case cases[] = {
        { "vst3/DUVO.vst3/Contents/x86_64-linux/DUVO.so", "vst3/DUVO Presets", "vst3/DUVO Presets" },
        { "lv2/DUVO.lv2/DUVO.so", "lv2/DUVO Presets", "lv2/DUVO Presets" },
        { "upper/DUVO.VST3/Contents/x86_64-linux/DUVO.so", "upper/DUVO Presets", "upper/DUVO Presets" },
        { "app/DUVO", "app/DUVO Presets", "app/DUVO Presets" },
        // The eighth path walked is the bundle: still found.
        { "near/N.vst3/b/c/d/e/f/g/DUVO.so", "near/DUVO Presets", "near/DUVO Presets" },
        // The bundle would be the ninth: the module's own folder is the candidate.
        { "far/F.vst3/a/b/c/d/e/f/g/DUVO.so", "far/DUVO Presets", "far/F.vst3/a/b/c/d/e/f/g/DUVO Presets" },
        // Missing everywhere: the candidate is returned although it does not exist.
        { "none/DUVO.vst3/Contents/x86_64-linux/DUVO.so", "", "none/DUVO Presets" },
    };

    for (const auto& c : cases)
    {
        touch (tmp.file (c.moduleFile));

        if (*c.presetsToCreate != 0)
            tmp.file (c.presetsToCreate).createDirectory();

        EXPECT_EQ (factoryKicksFolder (tmp.folder.getChildFile (c.moduleFile), machineWide),
                   tmp.folder.getChildFile (c.expected))
            << c.moduleFile;
    }
}

TEST (FactoryKicksFolder, MachineWideFolderIsTheFallback)
{
    TemporaryFolder tmp;
    const auto machineWide = tmp.file ("common");
    const auto machineWidePresets = machineWide.getChildFile ("Quillfen/DUVO/Presets");
    ASSERT_TRUE (machineWidePresets.createDirectory());

    const auto module = tmp.file ("vst3/DUVO.vst3/Contents/x86_64-linux/DUVO.so");
    touch (module);

    EXPECT_EQ (factoryKicksFolder (module, machineWide), machineWidePresets);

    // The folder beside the bundle wins when both exist.
    ASSERT_TRUE (tmp.file ("vst3/DUVO Presets").createDirectory());
    EXPECT_EQ (factoryKicksFolder (module, machineWide), tmp.folder.getChildFile ("vst3/DUVO Presets"));

    // A file with the folder's name does not count.
    const auto standalone = tmp.file ("app/DUVO");
    touch (standalone);
    touch (tmp.file ("app/DUVO Presets"));
    EXPECT_EQ (factoryKicksFolder (standalone, machineWide), machineWidePresets);
}

TEST (FactoryKicksFolder, LV2BundlesCarryTheirKicksInside)
{
    // LV2 hosts read every folder on their search path as a bundle, so the LV2 build keeps its
    // kicks inside DUVO.lv2. Order: beside the bundle, inside an LV2 bundle, machine-wide.
    struct Case
    {
        const char* name;
        bool beside, inside, machineWide;
        const char* expected; // relative to the case's own folder
    };

    const Case cases[] = {
        { "inside only", false, true, false, "lv2/DUVO.lv2/DUVO Presets" },
        { "inside wins over machine-wide", false, true, true, "lv2/DUVO.lv2/DUVO Presets" },
        { "beside wins over inside", true, true, true, "lv2/DUVO Presets" },
        { "machine-wide when neither", false, false, true, "common/Quillfen/DUVO/Presets" },
        { "nothing: the folder beside", false, false, false, "lv2/DUVO Presets" },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder tmp;
        const auto module = tmp.file ("lv2/DUVO.lv2/libDUVO.so");
        touch (module);

        const std::pair<bool, const char*> folders[] = { { c.beside, "lv2/DUVO Presets" },
                                                         { c.inside, "lv2/DUVO.lv2/DUVO Presets" },
                                                         { c.machineWide, "common/Quillfen/DUVO/Presets" } };
        for (const auto& [wanted, path] : folders)
            ASSERT_TRUE (! wanted || tmp.file (path).createDirectory()) << path;

        EXPECT_EQ (factoryKicksFolder (module, tmp.folder.getChildFile ("common")).getFullPathName(),
                   tmp.folder.getChildFile (c.expected).getFullPathName())
            << c.name;
    }

    // Only an LV2 bundle is looked into: the VST3 layout keeps its folder beside the bundle.
    TemporaryFolder tmp;
    const auto vst3Module = tmp.file ("vst3/DUVO.vst3/Contents/x86_64-linux/DUVO.so");
    touch (vst3Module);
    ASSERT_TRUE (tmp.file ("vst3/DUVO.vst3/DUVO Presets").createDirectory());
    EXPECT_EQ (factoryKicksFolder (vst3Module, tmp.folder.getChildFile ("common")).getFullPathName(),
               tmp.folder.getChildFile ("vst3/DUVO Presets").getFullPathName());
}

TEST (KickDisplayName, UserKicksKeepTheirFileNameFactoryKicksAreCleaned)
{
    TemporaryFolder tmp;
    const auto user = userKicksFolder();

    EXPECT_TRUE (user.getFullPathName().endsWith (juce::String ("Quillfen/DUVO/User Kicks").replaceCharacter ('/', juce::File::getSeparatorChar())));

    struct Case
    {
        juce::File file;
        bool isUser;
        const char* expected;
    };
    const Case cases[] = {
        { user.getChildFile ("my_kick_2.wav"), true, "MY_KICK_2" },
        { user.getChildFile ("my kick.wav"), true, "MY KICK" },
        { user.getChildFile (".wav"), true, ".WAV" },
        { user.getChildFile ("Kick.Deep.flac"), true, "KICK.DEEP" },
        { user.getChildFile ("nested/deeper/Sub 3.wav"), true, "SUB 3" },
        { tmp.folder.getChildFile ("my_kick_2.wav"), false, "MY KICK 02" },
        { tmp.folder.getChildFile ("my kick.wav"), false, "MY KICK" },
        { user.getSiblingFile ("User Kicks 2").getChildFile ("a_b.wav"), false, "A B" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isUserKick (c.file), c.isUser) << c.file.getFullPathName();
        EXPECT_EQ (kickDisplayName (c.file), juce::String (c.expected)) << c.file.getFullPathName();

        const auto entry = makeKickEntry (c.file);
        EXPECT_EQ (entry.path, c.file);
        EXPECT_EQ (entry.fileName, c.file.getFileName());
        EXPECT_EQ (entry.displayName, juce::String (c.expected));
        EXPECT_EQ (entry.isUser, c.isUser);
    }
}
