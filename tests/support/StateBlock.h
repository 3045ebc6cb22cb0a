#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The block `text` (raw bytes, taken as they are) makes in JUCE's binary XML wrapper, as a host
    hands a plug-in its saved state: "VC2!", the little-endian text length, the text, a zero. */
inline juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}
