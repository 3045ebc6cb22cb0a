#include "library/UserKicks.h"

#include "engine/DragExport.h"
#include "library/KickLibrary.h"
#include "library/Trash.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool hasKickExtension (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    const auto dot = name.lastIndexOfChar ('.');

    if (dot < 0)
        return false;

    return kickFileExtensions().contains (name.substring (dot).toLowerCase());
}

namespace
{
/** Opens the file's header only: is there a reader that sees at least one sample? */
bool holdsAudio (juce::AudioFormatManager& formats, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr && reader->lengthInSamples > 0;
}
} // namespace

juce::Array<juce::File> copyKicksToUserFolder (const juce::Array<juce::File>& files,
                                               const juce::File& userFolder,
                                               const juce::File& dragOutFolder)
{
    juce::Array<juce::File> copied;

    if (! userFolder.createDirectory())
        return copied;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& file : files)
    {
        if (file.getFullPathName().isEmpty() || file.isDirectory() || ! file.existsAsFile())
            continue;

        if (! hasKickExtension (file.getFullPathName()))
            continue;

        // A kick dragged out of the window and dropped back in is not a new kick.
        if (file.getParentDirectory().getFullPathName() == dragOutFolder.getFullPathName())
            continue;

        if (! holdsAudio (formats, file))
            continue;

        const auto existing = userFolder.getChildFile (file.getFileName());

        if (existing.existsAsFile() && existing.getSize() == file.getSize())
            continue;

        const auto target = userFolder.getNonexistentChildFile (file.getFileNameWithoutExtension(),
                                                                file.getFileExtension(), false);
        if (file.copyFileTo (target))
            copied.add (target);
    }

    return copied;
}

juce::Array<juce::File> copyKicksToUserFolder (const juce::Array<juce::File>& files)
{
    return copyKicksToUserFolder (files, userKicksFolder(), dragFolder());
}

qfx::trash::Result removeUserKickFile (const juce::File& file, const juce::File& userFolder)
{
    if (file.getFullPathName().isEmpty() || ! file.isAChildOf (userFolder)
        || file.isDirectory() || ! file.existsAsFile())
        return { false, {}, "not a user kick" };

    return qfx::trash::moveToTrash (file);
}
