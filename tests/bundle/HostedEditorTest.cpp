// Opens the built VST3's editor the way a host does, in a real window on the (virtual) display,
// and checks the main screen and the settings panel on screen in both themes and at both scales,
// and two instances, one light and one dark, side by side. The plug-in reads its theme and scale
// from the preferences file of the test's private home.

#include "editor/MainLayout.h"
#include "support/MessagePump.h"
#include "support/TextContrast.h"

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

/** Stores the theme and scale that the next instance starts with. */
void storePreferences (bool dark, float scale)
{
    ASSERT_TRUE (prefsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (prefsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DUVO_UI uiScale=\""
                                              + juce::String (scale) + "\" uiDarkMode=\"" + (dark ? "1" : "0") + "\"/>\n"));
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

/** The editor of one instance in a host's window at `origin`, a plain one without a title bar,
    so the editor's screen position is the window's. */
struct HostWindow
{
    HostWindow (juce::AudioPluginInstance& pluginToShow, juce::Point<int> origin)
        : plugin (pluginToShow), editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        window.setTitleBarHeight (0);
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (origin);
        ignoreXErrors();
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
    }

    ~HostWindow()
    {
        window.setVisible (false);
        window.clearContentComponent();

        if (editor != nullptr)
            plugin.editorBeingDeleted (editor.get());
    }

    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::DocumentWindow window { "DUVO host", juce::Colours::black, 0, false };
};

/** Logical coordinates of an editor shown at `scale` in a window at `origin`, on the screen. */
struct OnScreen
{
    juce::Point<int> origin;
    float scale;

    int physical (int logical) const { return juce::roundToInt ((float) logical * scale); }
    juce::Point<int> at (int x, int y) const { return origin + juce::Point<int> (physical (x), physical (y)); }
    juce::Colour pixel (const juce::Image& screen, int x, int y) const { return screen.getPixelAt (at (x, y).x, at (x, y).y); }
    juce::Rectangle<int> area (juce::Rectangle<int> logical) const
    {
        return (logical.toFloat() * scale).getSmallestIntegerContainer() + origin;
    }

    void click (int x, int y) const
    {
        commandWorks ("xdotool mousemove " + juce::String (at (x, y).x) + " " + juce::String (at (x, y).y) + " sleep 0.2 click 1");
        testpump::forMs (700);
    }
};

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

    storePreferences (c.dark, c.scale);

    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    const OnScreen screen { { 60, 40 }, c.scale };
    HostWindow host (*plugin, screen.origin);
    auto& editor = host.editor;
    ASSERT_NE (editor, nullptr);

    const auto physical = [&] (int logical) { return screen.physical (logical); };
    EXPECT_EQ (editor->getWidth(), physical (400));
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (710.0f * c.scale));
    testpump::forMs (1500);

    const auto at = [&] (const juce::Image& image, int x, int y) { return screen.pixel (image, x, y); };
    const auto tag = juce::String (c.dark ? "dark-" : "light-") + juce::String (juce::roundToInt (c.scale * 100));

    auto main = screenshot ("hosted-" + tag + "-main");
    ASSERT_TRUE (main.isValid());
    EXPECT_PRED3 (near, at (main, 100, 155), juce::Colour (c.panel), 7) << "chooser bar: " << at (main, 100, 155).toDisplayString (true);
    EXPECT_PRED3 (near, at (main, 60, 642), juce::Colour (c.panel), 7) << "footer: " << at (main, 60, 642).toDisplayString (true);

    // The gear opens the settings panel: its card, and the chosen theme and scale buttons lit.
    screen.click (362, 32);
    auto settings = screenshot ("hosted-" + tag + "-settings");
    ASSERT_TRUE (settings.isValid());
    EXPECT_PRED3 (near, at (settings, 200, 500), juce::Colour (c.panel), 3) << "card: " << at (settings, 200, 500).toDisplayString (true);

    // Toggled buttons are filled with the accent (the framework's button drawing shades it a little).
    const auto lit = [&] (int x, int y) {
        const auto colour = at (settings, x, y);
        return colour.getRed() > 180 && colour.getRed() > colour.getBlue() + 100;
    };
    EXPECT_EQ (lit (30, 299), ! c.dark) << "LIGHT"; // left edge of the LIGHT button, clear of its text
    EXPECT_EQ (lit (215, 299), c.dark) << "DARK";
    EXPECT_EQ (lit (30, 219), c.scale < 0.9f) << "75%";
    EXPECT_EQ (lit (215, 219), c.scale > 0.9f) << "100%";
    EXPECT_TRUE (lit (95, 66)) << "the selected DISPLAY tab";
    EXPECT_FALSE (lit (215, 66)) << "VERSION, not selected";

    prefsFile().deleteFile();
}

INSTANTIATE_TEST_SUITE_P (ThemesAndScales, HostedEditor,
                          ::testing::Values (Case { true, 1.0f, 0xff161513 }, Case { false, 1.0f, 0xff20211d },
                                             Case { true, 0.75f, 0xff161513 }, Case { false, 0.75f, 0xff20211d }));

struct TwoInstancesCase
{
    float scale;
    bool darkOpensFirst;
};

void PrintTo (const TwoInstancesCase& c, std::ostream* os)
{
    *os << (c.darkOpensFirst ? "dark" : "light") << " opens first, at " << c.scale;
}

class HostedEditorsOfTwoInstances : public ::testing::TestWithParam<TwoInstancesCase>
{
};

// Two instances in one host, one stored light and one dark, both editors open side by side: each
// shows its own theme with legible knob names, whichever opened last; a switch in one settings
// panel changes that editor only.
TEST_P (HostedEditorsOfTwoInstances, ShowTwoThemes)
{
    const auto c = GetParam();

    if (std::getenv ("DISPLAY") == nullptr || ! commandWorks ("command -v xdotool") || ! commandWorks ("command -v import"))
        GTEST_SKIP() << "needs a display, xdotool and ImageMagick (scripts/setup.sh installs them)";

    // No tooltip left over from an earlier test: the pointer rests away from both windows.
    commandWorks ("xdotool mousemove 1200 1000");

    // Each instance reads its theme from the preferences as it starts.
    storePreferences (false, c.scale);
    auto lightPlugin = loadVst3();
    storePreferences (true, c.scale);
    auto darkPlugin = loadVst3();
    ASSERT_TRUE (lightPlugin != nullptr && darkPlugin != nullptr);

    const OnScreen light { { 40, 40 }, c.scale }, dark { { 40 + juce::roundToInt (440.0f * c.scale), 40 }, c.scale };
    std::unique_ptr<HostWindow> lightHost, darkHost;

    for (const auto openDark : { c.darkOpensFirst, ! c.darkOpensFirst })
    {
        if (openDark)
            darkHost = std::make_unique<HostWindow> (*darkPlugin, dark.origin);
        else
            lightHost = std::make_unique<HostWindow> (*lightPlugin, light.origin);

        testpump::forMs (1500);
    }

    ASSERT_TRUE (lightHost->editor != nullptr && darkHost->editor != nullptr);

    // What the first showed before the second opened says little: a window paints again whenever
    // it is uncovered, as when both are hidden and shown again here.
    for (auto* host : { lightHost.get(), darkHost.get() })
        host->window.setVisible (false);
    testpump::forMs (300);
    for (auto* host : { lightHost.get(), darkHost.get() })
        host->window.setVisible (true);
    testpump::forMs (1000);

    const auto tag = juce::String (c.darkOpensFirst ? "dark-first-" : "light-first-") + juce::String (juce::roundToInt (c.scale * 100));

    struct Expected
    {
        const OnScreen& editor;
        bool dark;
        const char* name;
    };

    const auto expectThemes = [&] (const juce::Image& shot, std::initializer_list<Expected> editors) {
        for (const auto& e : editors)
        {
            SCOPED_TRACE (e.name);
            const auto panel = juce::Colour (e.dark ? 0xff161513 : 0xff20211d);
            const auto texture = juce::Colour (e.dark ? 0xff1d1c1b : 0xffc5c3ba); // the background's darker end

            EXPECT_PRED3 (near, e.editor.pixel (shot, 100, 155), panel, 7)
                << "chooser bar: " << e.editor.pixel (shot, 100, 155).toDisplayString (true);
            EXPECT_PRED3 (near, e.editor.pixel (shot, 5, 400), texture, 20)
                << "background: " << e.editor.pixel (shot, 5, 400).toDisplayString (true);
            EXPECT_GE (textcontrast::ofTextIn (shot, e.editor.area (MainLayout::knobName (0))), 3.0)
                << "TRANSIENT against the background";
        }
    };

    const auto both = screenshot ("hosted-two-instances-" + tag);
    ASSERT_TRUE (both.isValid());
    expectThemes (both, { { light, false, "light instance" }, { dark, true, "dark instance" } });

    // The light one's settings panel switches it to dark; the dark one stays as it was.
    light.click (362, 32);
    light.click (275, 299); // DARK
    light.click (365, 39);  // the panel's close button
    const auto switched = screenshot ("hosted-two-instances-" + tag + "-switched");
    ASSERT_TRUE (switched.isValid());
    expectThemes (switched, { { light, true, "light instance, switched to dark" }, { dark, true, "dark instance" } });

    lightHost.reset();
    darkHost.reset();
    prefsFile().deleteFile();
}

INSTANTIATE_TEST_SUITE_P (ScalesAndOrders, HostedEditorsOfTwoInstances,
                          ::testing::Values (TwoInstancesCase { 1.0f, false }, TwoInstancesCase { 1.0f, true },
                                             TwoInstancesCase { 0.75f, false }, TwoInstancesCase { 0.75f, true }));
