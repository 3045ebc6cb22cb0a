#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** An invisible area that turns a click and the mouse's presence into callbacks. */
class ClickCatcher : public juce::Component
{
public:
    ClickCatcher();
    ~ClickCatcher() override;

    /** Called when the mouse button is released inside the area. */
    std::function<void()> onClick;

    /** Called with true when the mouse enters the area and false when it leaves. */
    std::function<void (bool)> onHover;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickCatcher)
};
