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

KickAddReport addKicksToUserFolder (const juce::Array<juce::File>& files, const juce::File& userFolder,
                                    const juce::File& dragOutFolder)
{
    KickAddReport report;

    if (! userFolder.createDirectory())
    {
        report.notCopied = files.size();
        return report;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& file : files)
    {
        if (file.getFullPathName().isEmpty() || ! file.exists())
        {
            ++report.notFound;
            continue;
        }

        if (file.isDirectory() || ! file.existsAsFile() || ! hasKickExtension (file.getFullPathName()))
        {
            ++report.notAudio;
            continue;
        }

        // A kick dragged out of the window and dropped back in is not a new kick.
        if (file.getParentDirectory().getFullPathName() == dragOutFolder.getFullPathName())
        {
            ++report.ownExport;
            continue;
        }

        if (! holdsAudio (formats, file))
        {
            ++report.notAudio;
            continue;
        }

        const auto existing = userFolder.getChildFile (file.getFileName());

        if (existing.existsAsFile() && existing.getSize() == file.getSize())
        {
            ++report.alreadyThere;
            continue;
        }

        const auto target = userFolder.getNonexistentChildFile (file.getFileNameWithoutExtension(),
                                                                file.getFileExtension(), false);
        if (file.copyFileTo (target))
            report.added.add (target);
        else
            ++report.notCopied;
    }

    return report;
}

juce::Array<juce::File> copyKicksToUserFolder (const juce::Array<juce::File>& files,
                                               const juce::File& userFolder,
                                               const juce::File& dragOutFolder)
{
    return addKicksToUserFolder (files, userFolder, dragOutFolder).added;
}

juce::String kickAddMessage (const KickAddReport& report, int extraSkipped)
{
    const auto skipped = report.skipped() + extraSkipped;
    const auto count = [] (int n, const char* one, const char* many) { return juce::String (n) + (n == 1 ? one : many); };

    if (! report.added.isEmpty())
    {
        auto text = count (report.added.size(), " kick added", " kicks added");

        if (skipped > 0)
            text << ", " << count (skipped, " file skipped", " files skipped");

        return text;
    }

    if (skipped == 0)
        return "Nothing added";

    // One reason for everything: say it; several: say how many were skipped.
    const auto notAudio = report.notAudio + extraSkipped;
    const std::pair<int, juce::String> reasons[] = {
        { notAudio, notAudio == 1 ? "not an audio file" : "not audio files" },
        { report.notFound, "file not found" },
        { report.alreadyThere, "already in your kicks" },
        { report.ownExport, "DUVO's own drag-out" },
        { report.notCopied, "could not copy" },
    };

    for (const auto& [n, reason] : reasons)
        if (n == skipped)
            return "Nothing added: " + reason;

    return "Nothing added: " + count (skipped, " file skipped", " files skipped");
}

juce::Array<juce::File> copyKicksToUserFolder (const juce::Array<juce::File>& files)
{
    return copyKicksToUserFolder (files, userKicksFolder(), dragFolder());
}

bool removeUserKickFile (const juce::File& file, const juce::File& userFolder)
{
    if (file.getFullPathName().isEmpty() || ! file.isAChildOf (userFolder)
        || file.isDirectory() || ! file.existsAsFile())
        return false;

    return qfx::trash::moveToTrash (file) || file.deleteFile();
}
