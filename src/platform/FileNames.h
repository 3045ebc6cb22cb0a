#pragma once

#include "platform/StrictUtf8.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

/*  File names as the system holds them: bytes, which need not be UTF-8. A name that is not
    strict UTF-8 (isStrictUtf8) must never become a juce::String or a juce::File as it is. */

/** A readable form of any name: its strict UTF-8 characters as they are, every other byte
    (overlong forms included) read as Latin-1 ("Kick \xe9.wav" becomes "Kick é.wav"). */
juce::String readableFileName (std::string_view name);

/** The names directly inside a folder, "." and ".." left out, as raw bytes. Empty when the
    folder cannot be read. */
std::vector<std::string> rawChildNames (const juce::File& folder);
