#include "persistence/BoundedXml.h"

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text)
{
    int elements = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() == '<' && ++elements > maxXmlElements)
            return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return parseBoundedXml (file.loadFileAsString());
}
