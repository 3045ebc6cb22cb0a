#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** juce::parseXML for text from outside (a host's project, a file a user may have edited),
    refusing (nullptr) what JUCE 7.0.5's parser cannot take safely:

    - bytes that are not well-formed UTF-8: its decoder trusts every lead byte and walks past
      the end of the text;
    - a processing instruction ("<?...?>") anywhere but at the very start: followed by text
      inside an element, it sends the parser round the same spot for ever;
    - more than `maxXmlElements` elements: it recurses once per nesting level, and every
      element needs a '<', so their count bounds the depth the stack has to hold;
    - more than `maxXmlBytes` bytes.

    The text ends at `numBytes` or at its first zero byte. Our own documents hold a handful of
    elements, no instruction but the XML declaration, and a few hundred bytes. */
std::unique_ptr<juce::XmlElement> parseBoundedXml (const char* utf8, size_t numBytes);

/** The same for a whole file; nullptr when it is missing or unreadable. */
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file);

inline constexpr int maxXmlElements = 1024;
inline constexpr size_t maxXmlBytes = 1 << 20;
