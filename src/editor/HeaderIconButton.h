#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of the four icon buttons at the top left of the window. The icon is a vector path built
    from the button's size on every paint, so it stays sharp at any scale.
*/
class HeaderIconButton : public juce::Button
{
public:
    enum IconKind
    {
        randomize = 0,
        undo = 1,
        redo = 2,
        compare = 3
    };

    explicit HeaderIconButton (int iconKind);
    ~HeaderIconButton() override;

    const int iconKind;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderIconButton)
};
