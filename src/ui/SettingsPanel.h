#pragma once

#include "session/UpdateService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qfx
{
/** The overlay the gear button opens over the whole editor: it dims the main screen and shows a
    card with a close button, four tabs (DISPLAY, VERSION, UPDATES, HELP) and the selected page.
    It takes the keyboard focus when shown; the close button and a plain Escape raise onClose.

    The panel only reports the scale and theme choices; the editor applies and stores them. The
    UPDATES page asks the processor's update service for a newer version and, once one is known,
    opens its download page. Laid out for the editor's 400 x 710 logical area.
*/
class SettingsPanel : public juce::Component
{
public:
    enum class Tab
    {
        display,
        version,
        updates,
        help
    };

    /** `updateService` must outlive the panel (the processor owns it, the editor the panel). */
    explicit SettingsPanel (UpdateService& updateService);
    ~SettingsPanel() override;

    /** 75% is on exactly when `scale` is 0.75 (float tolerance), 100% when it is 1.0; no callbacks. */
    void setScaleToggles (float scale);

    /** LIGHT or DARK on, without callbacks. */
    void setThemeToggles (bool dark);

    /** Recolours every child for the theme its look-and-feel carries; the editor calls it after a switch. */
    void applyTheme();

    /** Shows what the update service knows: the button's text, the UPDATES tab's highlight and,
        when a newer version is known, the status line. */
    void refreshUpdateDisplay();

    Tab getCurrentTab() const noexcept { return currentTab; }
    juce::Rectangle<int> getCardArea() const noexcept { return cardArea; }
    juce::Rectangle<int> getTabArea() const noexcept { return tabArea; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================
    std::function<void()> onClose;
    std::function<void (float)> onScaleChosen;
    std::function<void (bool dark)> onThemeChosen;

    /** How a download page is opened; the system browser unless replaced. */
    std::function<void (const juce::URL&)> openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    Tab currentTab = Tab::display;
    UpdateService& updates;

public:
    // The children are public so that the editor can set the toggle states (through the setters
    // above) and find the buttons; they belong to the panel.
    juce::TextButton closeButton { "X" };

    juce::TextButton displayTab { "DISPLAY" };
    juce::TextButton versionTab { "VERSION" };
    juce::TextButton updatesTab { "UPDATES" };
    juce::TextButton helpTab { "HELP" };

    juce::Label displayTitle;
    juce::Label windowSizeLabel;
    juce::TextButton scale75Button { "75%" };
    juce::TextButton scale100Button { "100%" };
    juce::Label appearanceLabel;
    juce::TextButton lightButton { "LIGHT" };
    juce::TextButton darkButton { "DARK" };
    juce::Label rememberNote;

    juce::Label versionTitle;
    juce::Label aboutText;

    juce::Label updatesTitle;
    juce::Label currentVersionLabel;
    juce::TextButton updateButton { "CHECK FOR UPDATES" };
    juce::Label updateStatus;

    juce::Label helpTitle;
    juce::Label helpText;
    juce::HyperlinkButton supportLink;
    juce::HyperlinkButton websiteLink;
    juce::HyperlinkButton manualLink;

private:
    void showTab (Tab tab);
    void applyTabVisibility();
    void startUpdateCheck();
    void finishUpdateCheck (const UpdateInfo& info, bool ok, bool wasAvailable);
    void setStatus (const juce::String& text, juce::Colour colour);

    juce::Rectangle<int> cardArea;
    juce::Rectangle<int> tabArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace qfx
