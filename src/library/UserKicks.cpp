#include "library/UserKicks.h"

#include "library/DragExport.h"
#include "library/KickLibrary.h"
#include "library/SampleLoader.h"
#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "platform/Trash.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>

bool hasKickExtension (const juce::String& path)
{
    // Cutting the folders off first keeps a dot in a folder name from counting: "/My.wav/kick"
    // leaves "kick", which has no dot and is refused.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    const auto dot = name.lastIndexOfChar ('.');

    if (dot < 0)
        return false;

    return kickFileExtensions().contains (name.substring (dot).toLowerCase());
}

namespace
{
/** Opens the file's header only, as a kick is loaded: a regular file that a reader opens, with
    at least one sample and not too long for a kick. */
bool holdsAudio (juce::AudioFormatManager& formats, const juce::File& file)
{
    return openKickReader (formats, file).reader != nullptr;
}

/** Copies a regular file (opened again, so whatever is at the path now must still be one) to a
    free name in `folder` made from the source's, never replacing a file that takes the name
    meanwhile, reading no more than its size when opened. Returns the copy, or an empty File with
    `whyNot` set. */
juce::File copyRegularFile (const juce::File& source, const juce::File& folder, juce::String& whyNot)
{
    auto status = RegularFileStatus::ok;
    int readError = 0;
    auto in = openRegularFile (source, &status, &readError);

    if (in == nullptr)
    {
        whyNot = describeRegularFileStatus (status, readError);
        return {};
    }

    const auto freeName = [&] { return folder.getNonexistentChildFile (source.getFileNameWithoutExtension(),
                                                                       source.getFileExtension(), false); };
    auto target = freeName();
    AtomicFileWriter writer (target);

    if (writer.writeFrom (*in, in->sizeWhenOpened()) && ! in->hadError())
    {
        // A name taken between the choice and the rename: the next free one.
        for (int attempt = 0; attempt < 10 && ! writer.createAs (target) && writer.error() == EEXIST; ++attempt)
            target = freeName();

        if (writer.error() == 0)
            return target;
    }

    whyNot = describeFileError (writer.error() != 0 ? writer.error() : EIO);
    return {};
}

/** Makes the user folder when missing. Empty when it is there, else why not. */
juce::String makeUserFolder (const juce::File& folder)
{
    const auto error = makeFolders (folder);

    if (error == 0)
        return {};

    if (fileKind (folder, false) == FileKind::link)
        return folder.getFileName() + " is a link to a missing folder";

    return describeFileError (error);
}
} // namespace

KickAddReport addKicksToUserFolder (const juce::Array<juce::File>& files, const juce::File& userFolder,
                                    const juce::File& dragOutFolder)
{
    KickAddReport report;

    if (const auto whyNot = makeUserFolder (userFolder); whyNot.isNotEmpty())
    {
        report.notCopied = files.size();
        report.whyNotCopied = whyNot;
        return report;
    }

    juce::AudioFormatManager formats;
    registerKickFormats (formats);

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

        juce::String whyNot;

        if (const auto copy = copyRegularFile (file, userFolder, whyNot); copy != juce::File())
        {
            report.added.add (copy);
        }
        else
        {
            ++report.notCopied;

            if (report.whyNotCopied.isEmpty())
                report.whyNotCopied = whyNot;
        }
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
        { report.notCopied, "could not copy (" + report.whyNotCopied + ")" },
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

trash::Result removeUserKickFile (const juce::File& file, const juce::File& userFolder)
{
    if (file.getFullPathName().isEmpty() || ! file.isAChildOf (userFolder)
        || file.isDirectory() || ! file.existsAsFile())
        return { false, {}, "not a user kick" };

    return trash::moveToTrash (file);
}

int giveUserKicksReadableNames (const juce::File& userFolder)
{
    int renamed = 0;
    const auto folderPath = userFolder.getFullPathName().toStdString() + "/";

    for (const auto& name : rawChildNames (userFolder))
    {
        if (isStrictUtf8 (name))
            continue;

        const auto from = folderPath + name;
        const auto readable = readableFileName (name);

        if (! hasKickExtension (readable) || fileKind (from, true) != FileKind::regular)
            continue;

        const auto dot = readable.lastIndexOfChar ('.');

        // RENAME_NOREPLACE: a kick that takes the same name meanwhile is never written over.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto target = userFolder.getNonexistentChildFile (readable.substring (0, dot), readable.substring (dot), false);

            const auto error = renameWithoutReplacing (from, target);

            if (error == 0)
            {
                ++renamed;
                break;
            }

            if (error != EEXIST)
                break;
        }
    }

    return renamed;
}
