#include "persistence/RegularFile.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/*  JUCE's own standalone application, except for where it keeps its settings. JUCE reads
    ~/.config/DUVO.settings whole, by its name, before the window exists: a FIFO there would keep
    the window from ever appearing, and a link to a device would fill memory. When that path
    holds anything but a regular file of a sensible size, this session keeps its settings in
    memory and leaves the path alone. */

namespace
{
// The settings hold the audio setup and a few hundred bytes of plug-in state.
constexpr juce::int64 maxSettingsBytes = 4 << 20;

bool isUsableSettingsFile (const juce::File& file)
{
    if (! file.exists() && ! file.isSymbolicLink())
        return true; // JUCE creates it when it first saves

    auto stream = openRegularFile (file);
    return stream != nullptr && stream->sizeWhenOpened() <= maxSettingsBytes;
}

class DuvoStandaloneApp final : public juce::JUCEApplication
{
public:
    DuvoStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";

        if (isUsableSettingsFile (options.getDefaultFile()))
            appProperties.setStorageParameters (options);
        else
            settingsInMemory = std::make_unique<juce::PropertySet>();
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = settingsInMemory != nullptr ? settingsInMemory.get()
                                                     : static_cast<juce::PropertySet*> (appProperties.getUserSettings());

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false, juce::String(), nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>());
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;

        if (settingsInMemory == nullptr)
            appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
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
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::PropertySet> settingsInMemory;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new DuvoStandaloneApp();
}
