#include "standalone/SettingsFileCheck.h"

#include "persistence/BoundedXml.h"
#include "persistence/StrictNumber.h"
#include "platform/RegularFile.h"

namespace
{
// XmlDocument reads this much of a file to learn its root's name before it reads it whole.
constexpr size_t juceFirstReadBytes = 8192;

// BigInteger::parseString shifts the whole number once a digit, so a long mask takes time that
// grows with its square; this is far more channels than any interface has.
constexpr int maxChannelMaskDigits = 4096;

std::string_view utf8Of (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

bool isChannelMask (const juce::String& text)
{
    return text.length() <= maxChannelMaskDigits && text.containsOnly ("01");
}

/** The attributes AudioDeviceManager::initialiseFromXML converts, each time one is there. */
bool isSafeDeviceSetup (const juce::String& text)
{
    const auto xml = parseBoundedXml (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (xml == nullptr || ! xml->hasTagName ("DEVICESETUP"))
        return true; // JUCE finds no setup in it either, and opens the default device

    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto& name = xml->getAttributeName (i);
        const auto& value = xml->getAttributeValue (i);

        if ((name == "audioDeviceBufferSize" && ! readStrictInteger (value))
            || (name == "audioDeviceRate" && ! readStrictNumber (value))
            || ((name == "audioDeviceInChans" || name == "audioDeviceOutChans") && ! isChannelMask (value)))
            return false;
    }

    return true;
}

/** JUCE's base64 text is a byte count, ".", then six bits a character. The count is allocated
    before a character is decoded, so it may not claim more bytes than the characters hold. */
bool isSafeStateBlock (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');

    if (dot < 0)
        return true; // JUCE gives up at once

    const auto count = readStrictInteger (text.substring (0, dot));
    const auto characters = (juce::int64) text.length() - dot - 1;

    return count && *count >= 0 && (juce::int64) *count * 8 <= characters * 6;
}

/** True when some element under `element` holds a text node with an element after it. JUCE
    7.0.5 writes such a child on one line with a null line ending, which it hands to strlen once
    the child's attributes run past 60 characters: PropertiesFile's loading crashes on it. Our
    parser nests at most a few dozen levels, so the recursion is bounded. */
bool hasTextBeforeAnElement (const juce::XmlElement& element)
{
    bool textSeen = false;

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            textSeen = true;
        else if (textSeen || hasTextBeforeAnElement (*child))
            return true;
    }

    return false;
}
} // namespace

bool isSafeSettingsValue (const juce::String& key, const juce::String& value)
{
    // PropertiesFile::save hands every value to juce::parseXML, which reads on past white space
    // only when a '<' comes next.
    if (value.trimStart().startsWithChar ('<') && ! isSafeForJuceXmlParser (utf8Of (value)))
        return false;

    if (key == "audioSetup")
        return isSafeDeviceSetup (value);

    if (key == "windowX" || key == "windowY" || key == "shouldMuteInput")
        return readStrictInteger (value).has_value();

    if (key == "filterState")
        return isSafeStateBlock (value);

    return true;
}

SettingsFileCheck checkSettingsText (std::string_view fileBytes)
{
    SettingsFileCheck check;

    // Nothing to lose: JUCE loads no value from it and writes the file anew.
    if (fileBytes.empty())
    {
        check.usable = true;
        return check;
    }

    auto text = fileBytes;

    if (text.substr (0, 3) == "\xef\xbb\xbf") // a byte-order mark, which JUCE skips too
        text.remove_prefix (3);

    // Text JUCE would load nothing from, and then save over. That includes its binary format,
    // tried first on a file that starts "PROP" or "CPRP" (gzipped, unpacked without a limit):
    // neither can start an XML document.
    const auto doc = parseBoundedXml (text.data(), text.size());

    if (doc == nullptr || ! doc->hasTagName ("PROPERTIES"))
        return check;

    // JUCE learns the root's name from the first bytes alone: an opening tag cut there leaves
    // it without a root, loading nothing and then saving over the file.
    const auto rootTag = rootStartTag (text);
    bool usable = ! rootTag.empty() && (size_t) (rootTag.data() + rootTag.size() - fileBytes.data()) <= juceFirstReadBytes;

    // The values exactly as PropertiesFile::loadAsXml takes them; a later one of the same name wins.
    juce::StringPairArray loaded (false);

    for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");

        if (name.isEmpty())
            continue;

        const auto* stored = e->getFirstChildElement();

        if (stored != nullptr && hasTextBeforeAnElement (*stored))
        {
            usable = false;
            continue;
        }

        loaded.set (name, stored != nullptr
                              ? stored->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                              : e->getStringAttribute ("val"));
    }

    for (int i = 0; i < loaded.size(); ++i)
    {
        const auto& key = loaded.getAllKeys()[i];
        const auto& value = loaded.getAllValues()[i];

        if (isSafeSettingsValue (key, value))
            check.values.set (key, value);
        else
            usable = false;
    }

    check.usable = usable;
    return check;
}

SettingsFileCheck checkSettingsFile (const juce::File& file)
{
    if (! file.exists() && ! file.isSymbolicLink())
    {
        SettingsFileCheck nothingYet;
        nothingYet.usable = true; // JUCE creates it when it first saves
        return nothingYet;
    }

    // Only a regular file, read up to the limit: a FIFO or a device behind the name must
    // neither block nor fill memory.
    juce::MemoryBlock data;

    if (readRegularFile (file, maxXmlBytes, data) != RegularFileStatus::ok)
        return {};

    return checkSettingsText ({ static_cast<const char*> (data.getData()), data.getSize() });
}
