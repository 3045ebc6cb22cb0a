#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*  Numbers in text from outside: a host's project, or one of our files after a user or another
    version had it. JUCE 7.0.5's readers take the leading number of any text and overflow an int
    on a long exponent (getDoubleValue) or a long digit run (getIntValue), so only text of the
    strict forms below reaches them; anything else reads as if the value were not there. */

/** The longest number text taken. A double as the framework writes it needs at most about 25
    characters (17 significant digits, sign, point, a three-digit exponent); the rest is room for
    zeros written by hand, and nothing longer is a number anyone meant. */
inline constexpr int maxNumberTextLength = 64;

/** `text` as a finite number when it is exactly an optional sign, digits, an optional fraction
    ("." and digits) and an optional exponent ("e" or "E", an optional sign, one to three digits),
    at most `maxNumberTextLength` characters long: no spaces, no "inf", no "nan", no hexadecimal.
    Nothing otherwise, also for text of that form beyond a double's range, such as "1e999". */
std::optional<double> readStrictNumber (const juce::String& text);

/** `text` as an integer when it is an optional sign and one to nine digits, which always fit. */
std::optional<int> readStrictInteger (const juce::String& text);

/** `text` as juce::XmlElement::getBoolAttribute reads it (true when it starts with 1, t, T, y or
    Y: "1", "true", "yes"), when it is a strict number or one word of up to
    `maxNumberTextLength` ASCII letters; nothing otherwise. */
std::optional<bool> readStrictFlag (const juce::String& text);
