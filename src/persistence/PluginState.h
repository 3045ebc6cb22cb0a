#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The editor scales that exist, 75 % and 100 %: `requested` itself when it is approximately
    one of them, otherwise 1.0. */
float snapUiScale (float requested) noexcept;

/** Converts the `lengthAmount` values of a saved state written under LENGTH curve 1 or 2 to
    the current curve, so each keeps the fade length it had. States of the current curve are
    left alone. */
void migrateLengthCurve (juce::XmlElement& stateRoot);

/** Unwraps JUCE's binary XML block ("VC2!", little-endian text length, UTF-8 text, zero
    byte). Returns nullptr for anything that is not such a block or whose text is not XML,
    including a text cut off before its last tag and anything `parseOutsideXml` refuses.
    The one exception is the root's "samplePath": when its bytes are not strict UTF-8 it comes
    back empty (present, naming no kick) and the rest of the state is read as usual.

    Never reads outside the block, whatever its header claims. */
std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes);
