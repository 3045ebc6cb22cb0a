// Opens the built VST3's editor the way a host does, in a real window on the (virtual) display,
// and checks the main screen and the settings panel on screen in both themes and at both scales.
// The plug-in reads its theme and scale from the preferences file of the test's private home.

#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
juce::File prefsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillfen/DUVO/ui.xml");
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    static juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, DUVO_VST3_BUNDLE);
    juce::String error;
    return types.size() == 1 ? format.createInstanceFromDescription (*types[0], 48000.0, 512, error) : nullptr;
}

bool commandWorks (const juce::String& command)
{
    return std::system ((command + " > /dev/null 2>&1").toRawUTF8()) == 0;
}

/** The whole screen, through ImageMagick's import, as the user would see it. */
juce::Image screenshot (const juce::String& name)
{
    const auto file = juce::File (DUVO_SCREENSHOT_DIR).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (! commandWorks ("import -window root '" + file.getFullPathName() + "'"))
        return {};

    return juce::ImageFileFormat::loadFrom (file);
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** The plug-in's own copy of the framework installs and removes X error handlers of its own as it
    comes and goes, which can leave Xlib's default handler (print and exit) in place for the host.
    A host ignores X errors, as the framework's own handler does. */
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

struct Case
{
    bool dark;
    float scale;
    juce::uint32 panel;
};

void PrintTo (const Case& c, std::ostream* os) { *os << (c.dark ? "dark" : "light") << " at " << c.scale; }

class HostedEditor : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (HostedEditor, ShowsTheMainScreenAndTheSettingsPanel)
{
    const auto c = GetParam();

    if (std::getenv ("DISPLAY") == nullptr || ! commandWorks ("command -v xdotool") || ! commandWorks ("command -v import"))
        GTEST_SKIP() << "needs a display, xdotool and ImageMagick (scripts/setup.sh installs them)";

    ASSERT_TRUE (prefsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (prefsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DUVO_UI uiScale=\""
                                              + juce::String (c.scale) + "\" uiDarkMode=\"" + (c.dark ? "1" : "0") + "\"/>\n"));

    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    const auto physical = [&] (int logical) { return juce::roundToInt ((float) logical * c.scale); };
    EXPECT_EQ (editor->getWidth(), physical (400));
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (710.0f * c.scale));

    // A plain window without a title bar, so the editor's screen position is the window's.
    const juce::Point<int> origin (60, 40);
    juce::DocumentWindow window ("DUVO host", juce::Colours::black, 0, false);
    window.setTitleBarHeight (0);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (origin);
    ignoreXErrors();
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    testpump::forMs (1500);

    const auto at = [&] (const juce::Image& image, int x, int y) { return image.getPixelAt (origin.x + physical (x), origin.y + physical (y)); };
    const auto tag = juce::String (c.dark ? "dark-" : "light-") + juce::String (juce::roundToInt (c.scale * 100));

    auto main = screenshot ("hosted-" + tag + "-main");
    ASSERT_TRUE (main.isValid());
    EXPECT_PRED3 (near, at (main, 100, 155), juce::Colour (c.panel), 7) << "chooser bar: " << at (main, 100, 155).toDisplayString (true);
    EXPECT_PRED3 (near, at (main, 60, 642), juce::Colour (c.panel), 7) << "footer: " << at (main, 60, 642).toDisplayString (true);

    // The gear opens the settings panel: its card, and the chosen theme and scale buttons lit.
    const auto click = [&] (int x, int y)
    {
        commandWorks ("xdotool mousemove " + juce::String (origin.x + physical (x)) + " " + juce::String (origin.y + physical (y))
                      + " sleep 0.2 click 1");
        testpump::forMs (700);
    };
    click (362, 32);
    auto settings = screenshot ("hosted-" + tag + "-settings");
    ASSERT_TRUE (settings.isValid());
    EXPECT_PRED3 (near, at (settings, 200, 500), juce::Colour (c.panel), 3) << "card: " << at (settings, 200, 500).toDisplayString (true);

    // Toggled buttons are filled with the accent (the framework's button drawing shades it a little).
    const auto lit = [&] (int x, int y)
    {
        const auto colour = at (settings, x, y);
        return colour.getRed() > 180 && colour.getRed() > colour.getBlue() + 100;
    };
    EXPECT_EQ (lit (30, 299), ! c.dark) << "LIGHT";   // left edge of the LIGHT button, clear of its text
    EXPECT_EQ (lit (215, 299), c.dark) << "DARK";
    EXPECT_EQ (lit (30, 219), c.scale < 0.9f) << "75%";
    EXPECT_EQ (lit (215, 219), c.scale > 0.9f) << "100%";
    EXPECT_TRUE (lit (95, 66)) << "the selected DISPLAY tab";
    EXPECT_FALSE (lit (215, 66)) << "VERSION, not selected";

    window.setVisible (false);
    window.clearContentComponent();
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    plugin.reset();
    prefsFile().deleteFile();
}

INSTANTIATE_TEST_SUITE_P (ThemesAndScales, HostedEditor,
                          ::testing::Values (Case { true, 1.0f, 0xff161513 }, Case { false, 1.0f, 0xff20211d },
                                             Case { true, 0.75f, 0xff161513 }, Case { false, 0.75f, 0xff20211d }));
