#include "editor/DuvoAudioProcessorEditor.h"

#include "editor/MainLayout.h"
#include "persistence/PluginState.h"
#include "session/DuvoSession.h"
#include "ui/AppIcon.h"

DuvoAudioProcessorEditor::DuvoAudioProcessorEditor (juce::AudioProcessor& processorToEdit, DuvoSession& sessionToShow)
    : juce::AudioProcessorEditor (processorToEdit),
      session (sessionToShow),
      content (sessionToShow)
{
    contentScale = 1.0f;
    addAndMakeVisible (content);
    content.onScaleChange = [this] (float scale) { setUiScale (scale); };
    content.onThemeChange = [this] (bool dark) { setDarkMode (dark); };
    setUiScale (session.uiScale());
    // This instance's own theme, whatever other editors in the same host show.
    content.applyTheme (session.uiDarkMode());
    content.getSettingsPanel().setThemeToggles (session.uiDarkMode());
    addMouseListener (this, true);
}

DuvoAudioProcessorEditor::~DuvoAudioProcessorEditor()
{
    removeMouseListener (this);
}

void DuvoAudioProcessorEditor::mouseEnter (const juce::MouseEvent&)
{
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this);
}

void DuvoAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    if (isMouseOverOrDragging (true))
        return;

    // Not from inside the event: the pointer may just have left the tip itself.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<DuvoAudioProcessorEditor> (this)] {
        if (safeThis != nullptr && ! safeThis->isMouseOverOrDragging (true))
            safeThis->tooltipWindow.reset();
    });
}

void DuvoAudioProcessorEditor::setUiScale (float requestedScale)
{
    showAtScaleForThisWindow (requestedScale);

    // The session writes the preferences only when the stored scale really changes.
    session.setUiScale (contentScale);
}

void DuvoAudioProcessorEditor::showAtScaleForThisWindow (float requestedScale)
{
    contentScale = snapUiScale (requestedScale);
    content.setTransform (juce::AffineTransform::scale (contentScale));
    setBounds (getX(), getY(), juce::roundToInt ((float) MainLayout::width * contentScale),
               juce::roundToInt ((float) MainLayout::height * contentScale));
    content.getSettingsPanel().setScaleToggles (contentScale);
}

void DuvoAudioProcessorEditor::setDarkMode (bool dark)
{
    content.applyTheme (dark);
    content.getSettingsPanel().setThemeToggles (dark);
    session.setUiDarkMode (dark);
}

void DuvoAudioProcessorEditor::resized()
{
    // The content keeps its unscaled size and only its transform follows the window; giving it the
    // window's bounds would apply the scale twice.
    content.setBounds (0, 0, content.getWidth(), content.getHeight());
}

void DuvoAudioProcessorEditor::parentHierarchyChanged()
{
    // A plug-in's window belongs to its host, which chooses its icon; the standalone's is ours.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        qfx::showAppIconOnWindow (*this);
}
