#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>

/** juce::parseXML for text from outside (a host's project, a file a user may have edited),
    refusing (nullptr) what JUCE 7.0.5's parser cannot take safely:

    - bytes that are not strict UTF-8 (isStrictUtf8): its decoder trusts every lead byte and
      walks past the end of the text, and an overlong form makes a later copy of the text write
      past the end of its buffer;
    - a processing instruction ("<?...?>") anywhere but at the very start: followed by text
      inside an element, it sends the parser round the same spot for ever;
    - elements nested deeper than `maxXmlDepth`: it recurses once per level, so deep nesting
      runs the thread out of stack (comments, CDATA and quoted values are skipped when
      counting, so they cannot hide a level);
    - a zero byte: the parser takes it for the end of the text;
    - an "&" that does not start a reference it reads whole, or a character reference to
      U+0000, a surrogate or anything above U+10FFFF: it stops the text at U+0000 and can then
      walk past its end, and the others become text that is not UTF-8;
    - more than `maxXmlBytes` bytes.

    The text is all `numBytes` bytes. Our own documents are two levels deep, hold no
    instruction but the XML declaration, no zero byte and no reference but those JUCE writes,
    and stay far below the size limit. */
std::unique_ptr<juce::XmlElement> parseBoundedXml (const char* utf8, size_t numBytes);

/** True when `text` passes every check above, so that juce::parseXML can be given it safely,
    whether or not it then finds XML there. For text JUCE parses itself (a PropertiesFile tries
    every value it saves as XML). */
bool isSafeForJuceXmlParser (std::string_view text);

/** The same for a whole file; nullptr when it is missing, unreadable or not a regular file. */
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file);

/** Where the tag opened by the '<' at `lessThan` ends: the position of its '>', past quoted
    attribute values; npos when the text ends first. */
size_t findTagEnd (std::string_view text, size_t lessThan);

/** The root element's opening tag, from its '<' to its '>', when nothing but white space, one
    leading declaration and comments comes before it; empty otherwise. */
std::string_view rootStartTag (std::string_view text);

inline constexpr int maxXmlDepth = 32;
inline constexpr size_t maxXmlBytes = 1 << 20;
