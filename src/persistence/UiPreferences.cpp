#include "persistence/UiPreferences.h"

#include "persistence/BoundedXml.h"
#include "persistence/PluginState.h"
#include "persistence/StrictNumber.h"
#include "platform/AtomicFile.h"

juce::File uiPrefsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillfen")
        .getChildFile ("DUVO")
        .getChildFile ("ui.xml");
}

void loadUiPrefs (const juce::File& file, float& scale, bool& dark)
{
    scale = 1.0f;
    dark = false;

    const auto xml = parseBoundedXml (file);

    if (xml == nullptr)
        return;

    // Text that is not a strict number (or, for the theme, a word such as "true") counts as
    // missing. Absurd numbers are kept inside float range before narrowing; they snap to 1.0.
    const auto storedScale = readStrictNumber (xml->getStringAttribute ("uiScale")).value_or (1.0);
    scale = snapUiScale ((float) juce::jlimit (-1.0e6, 1.0e6, storedScale));
    dark = readStrictFlag (xml->getStringAttribute ("uiDarkMode")).value_or (false);
}

void loadUiPrefs (float& scale, bool& dark)
{
    loadUiPrefs (uiPrefsFile(), scale, dark);
}

bool saveUiPrefs (const juce::File& file, float scale, bool dark)
{
    if (file.getParentDirectory().createDirectory().failed())
        return false;

    juce::XmlElement root ("DUVO_UI");
    root.setAttribute ("uiScale", (double) scale);
    root.setAttribute ("uiDarkMode", dark ? 1 : 0);

    // The text XmlElement::writeTo would write, written whole or not at all.
    juce::MemoryOutputStream text;
    root.writeTo (text);
    return replaceFileWhole (file, text.getData(), text.getDataSize()) == 0;
}

bool saveUiPrefs (float scale, bool dark)
{
    return saveUiPrefs (uiPrefsFile(), scale, dark);
}
