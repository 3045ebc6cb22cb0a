#include "ui/FineSlider.h"

namespace qfx
{
namespace
{
bool anyPointerHidden()
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isUnboundedMouseMovementEnabled())
            return true;

    return false;
}
} // namespace

float FineSlider::speedFor (juce::ModifierKeys mods) const noexcept
{
    // JUCE's own test for its absolute mode, with its default keys for the velocity swap.
    const auto swapped = getVelocityModeIsSwappable() && mods.testFlags (juce::ModifierKeys::ctrlAltCommandModifiers);
    const auto absolute = getVelocityBasedMode() == swapped;
    return absolute && mods.isShiftDown() ? fineFactor : 1.0f;
}

bool FineSlider::isSingleLinear() const noexcept
{
    const auto style = getSliderStyle();
    return style == LinearHorizontal || style == LinearVertical || style == LinearBar || style == LinearBarVertical;
}

void FineSlider::mouseDown (const juce::MouseEvent& e)
{
    speed = speedFor (e.mods);
    followPointerAgain = false;
    pointerAnchor = lastPointer = e.position;
    givenAnchor = e.position;

    // A track that follows the pointer would jump to it: a fine press starts from the thumb.
    if (speed != 1.0f && isSingleLinear() && getSliderSnapsToMousePosition())
    {
        const auto thumb = getPositionOfValue (getValue());
        givenAnchor = isHorizontal() ? juce::Point<float> (thumb, e.position.y) : juce::Point<float> (e.position.x, thumb);
    }

    lastGiven = givenAnchor;
    juce::Slider::mouseDown (e.withNewPosition (givenAnchor));
}

void FineSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (followPointerAgain)
    {
        // JUCE has put its hidden pointer back over the value and taken that as its new start.
        followPointerAgain = false;
        pointerAnchor = givenAnchor = lastPointer = lastGiven = e.position;
    }

    if (const auto newSpeed = speedFor (e.mods); newSpeed != speed)
    {
        pointerAnchor = lastPointer;
        givenAnchor = lastGiven;
        speed = newSpeed;
    }

    lastPointer = e.position;
    lastGiven = givenAnchor + (e.position - pointerAnchor) * speed;
    juce::Slider::mouseDrag (e.withNewPosition (lastGiven));
}

void FineSlider::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    const auto wasHidden = anyPointerHidden();
    juce::Slider::modifierKeysChanged (mods);

    if (wasHidden && ! anyPointerHidden())
        followPointerAgain = true;
}

void FineSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    notchTime = e.eventTime;
    juce::Slider::mouseWheelMove (e, wheel);
    notchTime.reset();
}
} // namespace qfx
