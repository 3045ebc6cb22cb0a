#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

/*  File names as the system holds them: bytes, which need not be UTF-8. JUCE's String walks an
    invalid lead byte past the following characters, and past the end of the text, so a name
    that is not strict UTF-8 must never become a juce::String or a juce::File. */

/** True when `name` is strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. */
bool isStrictUtf8 (std::string_view name);

/** A readable form of any name: its UTF-8 characters as they are, every other byte read as
    Latin-1 ("Kick \xe9.wav" becomes "Kick é.wav"). */
juce::String readableFileName (std::string_view name);

/** The names directly inside a folder, "." and ".." left out, as raw bytes. Empty when the
    folder cannot be read. */
std::vector<std::string> rawChildNames (const juce::File& folder);
