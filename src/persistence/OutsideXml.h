#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>

/*  XML from outside (a host's project, a file a user may have edited, a page from the network)
    is read by pugixml, never by the framework's own parser, and handed on as a juce::XmlElement.
    Writing stays with the framework, whose text our files keep. */

inline constexpr int maxXmlDepth = 32;
inline constexpr size_t maxXmlBytes = 1 << 20;
inline constexpr int maxXmlAttributes = 256;

/** The document in the `numBytes` bytes at `utf8`, or nullptr when it is not one we take:

    - more than `maxXmlBytes` bytes, or a zero byte anywhere;
    - bytes that are not strict UTF-8 (isStrictUtf8), even in a comment: every name and value
      becomes a juce::String, which must never be given anything else;
    - an "&" that does not start a reference to a character XML can hold, read whole: pugixml
      would keep it as text, cut a value at a reference to U+0000 or write a surrogate out as
      bytes that are not UTF-8;
    - no whole, well-formed root element, or text before it (pugixml keeps what it read before
      an error; we take only a whole root). What follows the root is not read;
    - a processing instruction anywhere but at the very start;
    - elements nested deeper than `maxXmlDepth`: a juce::XmlElement frees its children
      recursively;
    - an element of more than `maxXmlAttributes` attributes: a juce::XmlElement takes each in a
      time that grows with the number it holds.

    The tree is the one the framework's parser reads: attribute values keep their white space
    and line ends as written, a line end in text becomes "\n", text on either side of a comment
    is one text element, and text that is only white space (by juce::String's measure) is
    dropped. Of an attribute written twice, the last counts, as the parameter tree takes it.
    Our own documents are two levels deep with a few attributes an element, hold no instruction
    but the declaration and no reference but those the framework writes, and stay far below the
    size limit. */
std::unique_ptr<juce::XmlElement> parseOutsideXml (const char* utf8, size_t numBytes);

/** The same for a whole file; nullptr when it is missing, unreadable or not a regular file. */
std::unique_ptr<juce::XmlElement> parseOutsideXml (const juce::File& file);

/** True when `text` is a document parseOutsideXml takes, its names all ASCII, no attribute
    named twice in one element and no byte-order mark at its start. Then the framework's parser
    can be given it too, and reads the tree that parseOutsideXml gives: each rule above also
    keeps that parser (which a PropertiesFile uses on its file and on every value it saves) from
    reading past the text, looping or recursing without end. */
bool isSafeForJuceXmlParser (std::string_view text);

/** The root element's opening tag, from its '<' to its '>', when pugixml finds the root's name;
    empty otherwise. The text may be anything, UTF-8 or not. */
std::string_view rootStartTag (std::string_view text);
