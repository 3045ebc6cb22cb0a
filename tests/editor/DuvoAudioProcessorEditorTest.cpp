#include "editor/DuvoAudioProcessorEditor.h"

#include "engine/DuvoAudioProcessor.h"
#include "persistence/UiPreferences.h"
#include "ui/Theme.h"
#include "MessagePump.h"
#include "ui/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct EditorFixture : ::testing::Test
{
    EditorFixture() { uiPrefsFile().deleteFile(); }
    ~EditorFixture() override
    {
        uiPrefsFile().deleteFile();
        qfx::darkTheme = false;
    }

    static std::unique_ptr<DuvoAudioProcessorEditor> openEditor (DuvoAudioProcessor& p)
    {
        return std::unique_ptr<DuvoAudioProcessorEditor> (dynamic_cast<DuvoAudioProcessorEditor*> (p.createEditor()));
    }
};
} // namespace

TEST_F (EditorFixture, ScalesTheLogicalScreen)
{
    DuvoAudioProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds().getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 710);

    editor->setUiScale (0.75f);
    EXPECT_EQ (editor->getWidth(), 300);
    EXPECT_EQ (editor->getHeight(), 532); // 532.5 rounds to the even neighbour
    auto& content = editor->getContent();
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 710)); // still logical

    // A physical point maps into the logical space: the gear sits at (352, 22, 20, 20).
    const auto logical = content.getLocalPoint (editor.get(), juce::Point<float> (271.5f, 24.0f));
    EXPECT_FLOAT_EQ (logical.x, 362.0f);
    EXPECT_FLOAT_EQ (logical.y, 32.0f);
    editor->setVisible (true);
    EXPECT_EQ (editor->getComponentAt (271, 24), &content.getGearButton());

    for (const float odd : { 1.25f, 0.5f, 0.8f })
    {
        editor->setUiScale (odd);
        EXPECT_EQ (editor->getWidth(), 400) << odd;
        EXPECT_FLOAT_EQ (editor->getContentScale(), 1.0f);
    }
}

TEST_F (EditorFixture, WritesPreferencesOnlyOnAnEffectiveChange)
{
    // A stored 0.8 opens at 100 % and is left alone until the user picks a scale.
    ASSERT_TRUE (uiPrefsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (uiPrefsFile().replaceWithText ("<?xml version=\"1.0\"?>\n<DUVO_UI uiScale=\"0.8\" uiDarkMode=\"0\"/>\n"));
    const auto original = uiPrefsFile().loadFileAsString();

    DuvoAudioProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (uiPrefsFile().loadFileAsString(), original);

    auto& panel = editor->getContent().getSettingsPanel();
    panel.onScaleChosen (0.75f);
    EXPECT_EQ (editor->getWidth(), 300);
    float scale = 0.0f;
    bool dark = true;
    loadUiPrefs (scale, dark);
    EXPECT_FLOAT_EQ (scale, 0.75f);
    EXPECT_FALSE (dark);

    // The same choice again writes nothing (the file, gone now, is not made again).
    ASSERT_TRUE (uiPrefsFile().deleteFile());
    panel.onScaleChosen (0.75f);
    EXPECT_FALSE (uiPrefsFile().exists());

    panel.onThemeChosen (true);
    EXPECT_TRUE (qfx::darkTheme);
    loadUiPrefs (scale, dark);
    EXPECT_TRUE (dark);
    EXPECT_FLOAT_EQ (scale, 0.75f);

    ASSERT_TRUE (uiPrefsFile().deleteFile());
    panel.onThemeChosen (true); // re-applies colours, writes nothing
    EXPECT_FALSE (uiPrefsFile().exists());

    // A new editor of the same instance opens as the user left it.
    editor.reset();
    qfx::darkTheme = false;
    editor = openEditor (processor);
    EXPECT_TRUE (qfx::darkTheme);
    EXPECT_EQ (editor->getWidth(), 300);
}

// The standalone's window on a screen too small for 100 %: the editor shows 75 % while the stored
// 100 % stays, in ui.xml and in the state a project or the standalone saves, until the user picks
// a scale, even the one on show.
TEST_F (EditorFixture, AScaleForThisWindowOnlyIsNotStored)
{
    DuvoAudioProcessor processor;
    auto editor = openEditor (processor);
    editor->showAtScaleForThisWindow (0.75f);
    EXPECT_EQ (editor->getWidth(), 300);
    EXPECT_EQ (editor->getHeight(), 532);
    auto& panel = editor->getContent().getSettingsPanel();
    EXPECT_TRUE (panel.scale75Button.getToggleState());
    EXPECT_FALSE (uiPrefsFile().exists());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    DuvoAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (restored.uiScale, 1.0f);

    panel.onScaleChosen (0.75f);
    float scale = 0.0f;
    bool dark = true;
    loadUiPrefs (scale, dark);
    EXPECT_FLOAT_EQ (scale, 0.75f);
}

TEST_F (EditorFixture, TooltipWindowOnlyWhileThePointerIsOverTheEditor)
{
    DuvoAudioProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_FALSE (editor->hasTooltipWindow()); // nothing polls the pointer of an editor it is not over

    auto& gear = editor->getContent().getGearButton();
    const auto overGear = widgettest::mouseEvent (gear, { 5.0f, 5.0f });
    editor->mouseEnter (overGear);
    ASSERT_TRUE (editor->hasTooltipWindow());

    // The pointer is really nowhere near: leaving lets the window go once the event is over.
    editor->mouseExit (overGear);
    EXPECT_TRUE (editor->hasTooltipWindow());
    testpump::until ([&] { return ! editor->hasTooltipWindow(); }, 1000);
    EXPECT_FALSE (editor->hasTooltipWindow());
}
