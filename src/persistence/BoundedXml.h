#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Elements a document from outside may hold. JUCE's parser recurses once per nesting level,
    so a hostile file or state of nothing but open tags would run the thread out of stack;
    every element needs a '<', so counting them bounds the depth. Our own documents hold a
    handful. */
inline constexpr int maxXmlElements = 1024;

/** juce::parseXML, refusing (nullptr) a text with more than `maxXmlElements` elements. */
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text);

/** The same for a file; nullptr when it is missing or unreadable. */
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file);
