#pragma once

#include "persistence/StateSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

/** The editor scales that exist, 75 % and 100 %: `requested` itself when it is approximately
    one of them, otherwise 1.0. */
float snapUiScale (float requested) noexcept;

/** Converts the `lengthAmount` values of a saved state written under LENGTH curve 1 or 2 to
    the current curve, so each keeps the fade length it had. States of the current curve are
    left alone. */
void migrateLengthCurve (juce::XmlElement& stateRoot);

/** Unwraps JUCE's binary XML block ("VC2!", little-endian text length, UTF-8 text, zero
    byte). Returns nullptr for anything that is not such a block or whose text is not XML,
    including a text cut off before its last tag and anything `parseBoundedXml` refuses.
    The one exception is the root's "samplePath": when its bytes are not strict UTF-8 it comes
    back empty (present, naming no kick) and the rest of the state is read as usual.

    Never reads outside the block, whatever its header claims. */
std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes);

/** What a project stores of an instance: the parameter tree, the values in force, the kick and
    the window's scale and theme. */
struct SavedState
{
    juce::ValueTree parameterTree;
    StateSnapshot values; // written into the tree for every parameter; an empty path names no kick
    float uiScale = 1.0f;
    bool uiDarkMode = false;
};

/** `state` as a project's block: the tree's XML with every parameter's value, the kick path, the
    scale, the theme and the LENGTH curve version on its root, wrapped as JUCE's binary XML.
    Leaves `destData` as it is when the tree has no XML form. */
void encodeState (const SavedState& state, juce::MemoryBlock& destData);

/** What a project's block gives back. */
struct RestoredState
{
    juce::ValueTree parameterTree;  // LENGTH migrated to the current curve, unreadable values gone
    std::optional<float> uiScale;   // snapped; absent when not stored as a strict number
    std::optional<bool> uiDarkMode; // absent when not stored as a strict 0 or 1
    bool namesKick = false;         // the block has a kick path, even one that was not valid text
    juce::String kickPath;          // as stored; empty when its bytes were not strict UTF-8
};

/** Reads a block `encodeState` (or an older DUVO) wrote; nothing when `xmlFromStateBlock`
    refuses it. Never throws, never reads outside the block. */
std::optional<RestoredState> decodeState (const void* data, int sizeInBytes);
