#pragma once

#include "editor/DuvoEditorContent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DuvoSession;

/** The plug-in window: shows the main screen at 75 % or 100 % through a scale transform, and
    switches between the light and dark theme. Both choices are the user's, made in the settings
    panel, and are remembered through the session for new instances. */
class DuvoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    /** `sessionToShow` is the instance's, owned by `processorToEdit`. */
    DuvoAudioProcessorEditor (juce::AudioProcessor& processorToEdit, DuvoSession& sessionToShow);
    ~DuvoAudioProcessorEditor() override;

    /** Shows the content at 75 % or 100 % (anything else is 100 %) and remembers an effective change. */
    void setUiScale (float requestedScale);
    /** Shows the content at 75 % or 100 % while this editor is open, and leaves the stored choice
        as it is: the standalone's window opens at 75 % on a screen too small for 100 %. */
    void showAtScaleForThisWindow (float requestedScale);
    /** Switches this editor's theme, re-colours the content and remembers an effective change. */
    void setDarkMode (bool dark);

    void resized() override;
    /** In the standalone, gives the window DUVO's icon each time the editor lands in a window. */
    void parentHierarchyChanged() override;

    /** The tooltip window lives only while the pointer is over the editor: it polls the pointer
        on two timers of its own (its 123 ms check and the desktop's global mouse poll), which an
        idle window left open for hours should not pay for. */
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool hasTooltipWindow() const noexcept { return tooltipWindow != nullptr; }

    float getContentScale() const noexcept { return contentScale; }
    DuvoEditorContent& getContent() noexcept { return content; }

private:
    DuvoSession& session;
    DuvoEditorContent content;
    float contentScale = 1.0f;
    // The header buttons and the gear carry tooltips; hosts show none without a tooltip window.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvoAudioProcessorEditor)
};
