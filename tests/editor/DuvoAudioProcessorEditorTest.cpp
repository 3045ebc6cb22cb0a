#include "editor/DuvoAudioProcessorEditor.h"

#include "editor/GrainOverlay.h"
#include "editor/MainLayout.h"
#include "persistence/UiPreferences.h"
#include "plugin/DuvoAudioProcessor.h"
#include "ui/Palette.h"
#include "ui/Theme.h"
#include "support/MessagePump.h"
#include "support/TextContrast.h"
#include "support/WidgetTestSupport.h"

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

    /** A new instance that finds this theme stored in the preferences. */
    static std::unique_ptr<DuvoAudioProcessor> instanceStored (bool dark)
    {
        EXPECT_TRUE (uiPrefsFile().getParentDirectory().createDirectory());
        EXPECT_TRUE (uiPrefsFile().replaceWithText (juce::String ("<?xml version=\"1.0\"?>\n<DUVO_UI uiScale=\"1\" uiDarkMode=\"")
                                                    + (dark ? "1" : "0") + "\"/>\n"));
        return std::make_unique<DuvoAudioProcessor>();
    }
};

juce::Image snapshotOf (juce::Component& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "first difference at " << x << ", " << y << ": "
                                                     << a.getPixelAt (x, y).toDisplayString (true) << " and "
                                                     << b.getPixelAt (x, y).toDisplayString (true);

    return ::testing::AssertionSuccess();
}

/** The editor paints its own theme on every screen, as the process stands and whatever the
    process-wide default says; returns its main screen. */
juce::Image expectOwnTheme (DuvoAudioProcessorEditor& editor, bool dark)
{
    SCOPED_TRACE (dark ? "the dark editor" : "the light editor");
    auto& content = editor.getContent();

    const auto painted = [&] (const char* screen) {
        const auto asItStands = snapshotOf (editor);
        widgettest::saveSnapshot (asItStands, juce::String ("two-instances-") + widgettest::themeName (dark) + "-" + screen);

        const auto savedDefault = qfx::darkTheme;
        for (const auto forcedDefault : { false, true })
        {
            qfx::darkTheme = forcedDefault;
            EXPECT_TRUE (samePixels (snapshotOf (editor), asItStands))
                << screen << " with the default " << widgettest::themeName (forcedDefault);
        }
        qfx::darkTheme = savedDefault;
        return asItStands;
    };

    const auto main = painted ("main");
    EXPECT_GE (textcontrast::ofTextIn (main, MainLayout::knobName (0)), 3.0) << "TRANSIENT against the background";

    // The free background is this theme's texture, under the grain's light touch.
    const auto texture = BackgroundTexture::generate (MainLayout::width, MainLayout::height,
                                                      qfx::palette::textureLow (dark), qfx::palette::textureHigh (dark));
    for (const auto point : { juce::Point<int> (5, 400), juce::Point<int> (395, 300) })
        EXPECT_TRUE (widgettest::colourNear (main.getPixelAt (point.x, point.y), texture.getPixelAt (point.x, point.y), 5))
            << "background at " << point.toString();

    content.getSettingsPanel().setVisible (true);
    const auto settings = painted ("settings");
    EXPECT_TRUE (widgettest::colourNear (settings.getPixelAt (200, 500), qfx::palette::panel (dark), 3)) << "settings card";
    content.getSettingsPanel().setVisible (false);

    content.toggleBrowser();
    EXPECT_TRUE (content.getBrowser().isVisible());
    painted ("browser");
    content.toggleBrowser();

    return main;
}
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
    EXPECT_TRUE (qfx::isDarkTheme (editor->getContent()));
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
    EXPECT_TRUE (qfx::isDarkTheme (editor->getContent()));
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
    EXPECT_FLOAT_EQ (restored.session().uiScale(), 1.0f);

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

// Every editor of the process paints from one decoded grain and one background texture per
// theme. A second editor, opened after the first has closed and after the framework's image cache
// has let go of what nobody holds, finds the very images the first one had: a mark set on them
// through the first editor is still there.
TEST_F (EditorFixture, ASecondEditorReusesTheFirstOnesGrainAndBackground)
{
    DuvoAudioProcessor processor;
    const auto paintedImages = [] (DuvoAudioProcessorEditor& editor) {
        juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (canvas);
        editor.paintEntireComponent (g, false);

        auto* grain = dynamic_cast<GrainOverlay*> (editor.getContent().getChildren().getLast());
        return std::pair (grain != nullptr ? grain->getImage() : juce::Image(),
                          editor.getContent().getBackgroundTexture().currentImage());
    };
    const juce::Identifier mark ("markedByTheFirstEditor");

    {
        auto first = openEditor (processor);
        auto [grain, background] = paintedImages (*first);
        ASSERT_TRUE (grain.isValid() && background.isValid());
        grain.getProperties()->set (mark, true);
        background.getProperties()->set (mark, true);
    }
    juce::ImageCache::releaseUnusedImages();

    auto second = openEditor (processor);
    auto [grain, background] = paintedImages (*second);
    EXPECT_TRUE (grain.getProperties()->contains (mark)) << "the grain was decoded again";
    EXPECT_TRUE (background.getProperties()->contains (mark)) << "the background was generated again";
    grain.getProperties()->remove (mark);
    background.getProperties()->remove (mark);
}

// Two instances in one host, one stored light and one dark: each editor keeps its own theme
// whichever opened last, and a switch in one leaves the other as it was.
TEST_F (EditorFixture, TwoInstancesShowTwoThemes)
{
    for (const bool darkOpensFirst : { false, true })
    {
        SCOPED_TRACE (darkOpensFirst ? "dark opens first" : "light opens first");
        auto lightInstance = instanceStored (false);
        auto darkInstance = instanceStored (true);
        std::unique_ptr<DuvoAudioProcessorEditor> lightEditor, darkEditor;

        // Each opens while the process-wide default names the other theme.
        const auto open = [&] (bool dark) {
            qfx::darkTheme = ! dark;
            (dark ? darkEditor : lightEditor) = openEditor (dark ? *darkInstance : *lightInstance);
        };
        open (darkOpensFirst);
        open (! darkOpensFirst);
        ASSERT_TRUE (lightEditor != nullptr && darkEditor != nullptr);

        const auto lightMain = expectOwnTheme (*lightEditor, false);
        expectOwnTheme (*darkEditor, true);

        // The dark one's settings panel switches it to light; the other editor is untouched.
        darkEditor->getContent().getSettingsPanel().onThemeChosen (false);
        expectOwnTheme (*darkEditor, false);
        EXPECT_TRUE (samePixels (snapshotOf (*lightEditor), lightMain));
    }
}
