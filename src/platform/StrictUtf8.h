#pragma once

#include <cstddef>
#include <string_view>

/*  Text from outside (a host's project, a file a user or another program wrote, a file name, a
    command-line argument) is bytes, which need not be UTF-8. JUCE 7.0.5's String trusts every
    lead byte: it walks past the end of a cut sequence, and it sizes a copy from the characters it
    decodes while copying the bytes as they are, so an overlong form (three bytes for a character
    that takes two) makes it write past the end of its buffer. Such bytes never become a
    juce::String: they are checked here first. */

/** True when `text` is strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
    no sequence cut short, no stray continuation byte, and no zero byte (which would end the
    text early for JUCE). */
bool isStrictUtf8 (std::string_view text);

/** The length of the strict UTF-8 sequence that starts at `text[i]` (1 to 4), or 0 when there is
    none there. A zero byte counts as a sequence of 1 here; `isStrictUtf8` refuses it. */
size_t strictUtf8SequenceLength (std::string_view text, size_t i);
