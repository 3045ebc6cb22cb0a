#include "editor/DuvoAudioProcessorEditor.h"
#include "editor/MainLayout.h"
#include "platform/QuitSignalListener.h"
#include "platform/SystemFolders.h"
#include "standalone/Desktop.h"
#include "standalone/JackServer.h"
#include "standalone/SettingsFileCheck.h"
#include "standalone/WindowPlacement.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>
#include <optional>
#include <string_view>

/*  JUCE's own standalone application, except for where it keeps its settings and what it lets
    JUCE read of them. JUCE reads ~/.config/DUVO.settings whole, by its name, before the window
    exists, and then parses and converts its values without limits (SettingsFileCheck.h lists
    what). The file is checked first; when it is not one JUCE reads safely, this session keeps
    in memory the values that are, and leaves the file as it is. And a quit signal quits as
    closing the window does, saving the kick and knobs.

    Besides: with no audio setup saved, a running JACK server is where the sound goes; the window
    opens inside what the desktop's panels leave free; and main() answers --help and --version,
    and refuses to start without a display, before JUCE's message loop opens it. */

namespace
{
// The setup JUCE saves for DUVO's outputs on `client`'s ports through JACK, with no input: JUCE
// then connects out_1 and out_2 to the client's first two playback ports, as JACK programs do.
std::unique_ptr<juce::XmlElement> jackOutputSetup (const juce::String& client)
{
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    setup->setAttribute ("audioOutputDeviceName", client);
    setup->setAttribute ("audioInputDeviceName", juce::String());
    return setup;
}

// What JUCE restores the audio devices from; without it JUCE opens the default device of the
// first kind that has any, ALSA's.
bool hasSavedAudioSetup (const juce::PropertySet& settings)
{
    const auto saved = settings.getXmlValue ("audioSetup");
    return saved != nullptr && saved->hasTagName ("DEVICESETUP");
}

// Where the window may go: the display's area less the desktop's panels. JUCE 7.0.5 takes the
// whole screen for a display's user area on Linux, so the window manager's work area is read there.
juce::Rectangle<int> workAreaOf (const juce::Displays::Display& display)
{
    const auto work = desktopWorkArea();

    if (! work)
        return display.userArea;

    const auto free = display.userArea.getIntersection (juce::Desktop::getInstance().getDisplays().physicalToLogical (
        juce::Rectangle<int> (work->x, work->y, work->width, work->height)));
    return free.isEmpty() ? display.userArea : free;
}

// Moves the window inside the work area before it shows, at 75 % for this session when the stored
// scale does not fit there. Returns true in that case, which the window then says.
bool fitInsideWorkArea (juce::StandaloneFilterWindow& window, const juce::PropertySet& settings)
{
    auto* editor = dynamic_cast<DuvoAudioProcessorEditor*> (window.getAudioProcessor()->getActiveEditor());

    if (editor == nullptr)
        return false;

    // JUCE's own "no position saved", and its choice of display.
    constexpr int unset = -100;
    const auto x = settings.getIntValue ("windowX", unset), y = settings.getIntValue ("windowY", unset);
    const auto saved = x != unset && y != unset ? std::optional<juce::Point<int>> ({ x, y }) : std::nullopt;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = saved ? displays.getDisplayForRect (window.getBounds()) : displays.getPrimaryDisplay();

    if (display == nullptr)
        return false;

    const auto placement = placeStandaloneWindow (workAreaOf (*display), { MainLayout::width, MainLayout::height },
                                                  { window.getWidth() - editor->getWidth(), window.getHeight() - editor->getHeight() },
                                                  editor->getContentScale(), saved);

    // The window follows its editor's size by itself.
    if (placement.reducedToFit)
        editor->showAtScaleForThisWindow (placement.scale);

    window.setTopLeftPosition (placement.bounds.getPosition());
    return placement.reducedToFit;
}

class DuvoStandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // A quit signal takes the way of systemRequestedQuit, which saves the kick and knobs as
        // closing the window does. JUCE's own SIGINT handler, installed as its message loop
        // started, stops the loop without asking us, so nothing would save them.
        quitSignals = std::make_unique<QuitSignalListener> ([this] { systemRequestedQuit(); });

        auto* settings = openSettings();

        // Where PipeWire or a JACK server owns the sound card, ALSA's default device is silent or
        // busy. JUCE saves this setup as it would one the user picked, and falls back to ALSA when
        // no server runs next time.
        if (! hasSavedAudioSetup (*settings))
            if (const auto client = runningJackPlaybackClient())
                settings->setValue ("audioSetup", jackOutputSetup (juce::String::fromUTF8 (client->c_str())).get());

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false, juce::String(), nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>());
        const auto reducedToFit = fitInsideWorkArea (*mainWindow, *settings);
        mainWindow->setVisible (true);

        // Settings that will not be saved are a failure the user would not otherwise see; a
        // scale that is not the user's is said once.
        juce::StringArray notes;

        if (settingsInMemory != nullptr)
            notes.add (settingsKeptAsTheyWereMessage);

        if (reducedToFit)
            notes.add (reducedToFitMessage);

        if (! notes.isEmpty())
            if (auto* editor = dynamic_cast<DuvoAudioProcessorEditor*> (mainWindow->getAudioProcessor()->getActiveEditor()))
                editor->getContent().showToast (notes.joinIntoString (". "));
    }

    void shutdown() override
    {
        // The handlers stay: a signal from here on, while the settings are saved, does nothing.
        quitSignals = nullptr;
        mainWindow = nullptr;

        if (settingsFile != nullptr)
            settingsFile->saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::PropertySet* openSettings()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = standaloneSettingsFolderName();

        const auto file = options.getDefaultFile();
        const auto check = checkSettingsFile (file);

        if (check.usable)
        {
            settingsFile = std::make_unique<juce::PropertiesFile> (file, options);

            // JUCE reads the file again, by name. Should it have changed in between, JUCE's
            // values are not the ones checked: those are used instead, and this copy, which
            // has nothing to save, is dropped.
            if (settingsFile->getAllProperties() == check.values)
                return settingsFile.get();

            settingsFile = nullptr;
        }

        settingsInMemory = std::make_unique<juce::PropertySet>();
        settingsInMemory->getAllProperties() = check.values;
        return settingsInMemory.get();
    }

    // One PropertiesFile, not juce::ApplicationProperties: on Linux its "common" file for all
    // users resolves to the same ~/.config path, which it would read a second time.
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<juce::PropertySet> settingsInMemory;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<QuitSignalListener> quitSignals;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new DuvoStandaloneApp();
}

namespace
{
constexpr const char* usage =
    "Usage: duvo [--help | --version]\n"
    "\n"
    "Starts DUVO, the kick-drum instrument, in a window of its own on the X display that DISPLAY\n"
    "names. With no audio setup saved it plays through JACK when a JACK server (or PipeWire's)\n"
    "is running, and through ALSA otherwise; the window's Options button chooses the audio\n"
    "output and the MIDI inputs, which are kept in ~/.config/DUVO.settings.\n"
    "\n"
    "  --help     show this help and quit\n"
    "  --version  show the version and quit\n";

// What the command line asks for before any window: an exit status, or nothing to start as usual.
std::optional<int> answerCommandLine (int argc, char* argv[])
{
    if (argc < 2)
        return std::nullopt;

    const std::string_view first (argv[1]);
    const auto isHelp = first == "--help" || first == "-h", isVersion = first == "--version";

    if (argc == 2 && isHelp)
    {
        std::fputs (usage, stdout);
        return 0;
    }

    if (argc == 2 && isVersion)
    {
        std::printf ("%s %s\n", JucePlugin_Name, JucePlugin_VersionString);
        return 0;
    }

    std::fprintf (stderr, "duvo: unexpected argument '%s'; see duvo --help\n", argv[isHelp || isVersion ? 2 : 1]);
    return 2;
}
} // namespace

// JUCE's own main(), after the questions that need no window.
int main (int argc, char* argv[])
{
    if (const auto status = answerCommandLine (argc, argv))
        return *status;

    // Without a display JUCE carries on and crashes in its first window.
    if (const auto problem = displayProblem())
    {
        std::fprintf (stderr, "%s\n", problem->c_str());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
#if JUCE_WINDOWS
    // JUCE's Windows GUI applications read their arguments from the system themselves and have no
    // main (argc, argv).
    return juce::JUCEApplicationBase::main();
#else
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
#endif
}
