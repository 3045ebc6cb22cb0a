#pragma once

#include <juce_core/juce_core.h>

/** Reading back what a test's files hold. */
namespace testfiles
{
/** The file's bytes; empty when it cannot be read. */
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Every name in `folder`, hidden ones too (so a temporary file left behind shows), sorted. */
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());

    names.sort (false);
    return names;
}
} // namespace testfiles
