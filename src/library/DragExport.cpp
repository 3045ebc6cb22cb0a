#include "library/DragExport.h"

#include "library/KickLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t maxFileNameBytes = 255; // NAME_MAX of the usual Linux file systems

const char* const dragFolderName = "Drag Exports";
const char* const exportSuffix = " (DUVO)";
const char* const exportExtension = ".wav";

/** `text` cut to at most `maxBytes` bytes of UTF-8, never inside a character. */
juce::String leadingBytes (const juce::String& text, size_t maxBytes)
{
    size_t used = 0;
    auto end = text.getCharPointer();

    while (! end.isEmpty())
    {
        auto next = end;
        next.getAndAdvance();
        const auto bytes = (size_t) (next.getAddress() - end.getAddress());

        if (used + bytes > maxBytes)
            break;

        used += bytes;
        end = next;
    }

    return juce::String (text.getCharPointer(), end);
}

/** The number an export's name carries: n for "Name (DUVO)(n).wav", 1 for one without a
    bracketed number ("Name (DUVO).wav"), 0 for a name of another shape. Whether the name is this
    kick's is for the caller to check. */
int exportNumber (const juce::String& fileName)
{
    const auto stem = fileName.dropLastCharacters ((int) std::strlen (exportExtension));

    if (! fileName.endsWith (exportExtension) || ! stem.endsWithChar (')'))
        return 0;

    const auto digits = stem.fromLastOccurrenceOf ("(", false, false).dropLastCharacters (1);

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return 1;

    return digits.length() <= 6 ? digits.getIntValue() : 0; // more than any export loop counts to
}

/** The files of this kick's name family directly in `folder` (regular files, links not
    followed), by the number their name carries. */
std::vector<std::pair<int, juce::File>> exportsOfTheKick (const juce::File& folder, const juce::String& samplePath)
{
    std::vector<std::pair<int, juce::File>> found;

    for (const auto& raw : rawChildNames (folder))
    {
        if (! isStrictUtf8 (raw))
            continue;

        const auto name = juce::String::fromUTF8 (raw.data(), (int) raw.size());
        const auto number = exportNumber (name);

        if (number < 1 || name != dragFileName (samplePath, number))
            continue;

        const auto file = folder.getChildFile (name);

        if (fileKind (file, false) == FileKind::regular)
            found.emplace_back (number, file);
    }

    return found;
}

/** The export of these bytes already in the family, if any. */
juce::File identicalExport (const std::vector<std::pair<int, juce::File>>& family, const juce::MemoryBlock& wav)
{
    for (const auto& [number, file] : family)
    {
        juce::MemoryBlock existing;

        if (file.getSize() == (juce::int64) wav.getSize()
            && readRegularFile (file, wav.getSize(), existing) == RegularFileStatus::ok
            && existing == wav)
            return file;
    }

    return {};
}
} // namespace

//==============================================================================
juce::File dragFolder()
{
    // Beside "User Kicks": Quillfen/DUVO in the per-user application-data folder.
    return userKicksFolder().getSiblingFile (dragFolderName);
}

juce::String dragFileName (const juce::String& samplePath, int number)
{
    auto name = cleanFactoryKickName (samplePath.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false))
                    .removeCharacters ("\"#@,;:<>*^|?\\/"); // as the framework's legal file names

    if (name.isEmpty())
        name = "DUVO Kick";

    const auto ending = juce::String (exportSuffix) + (number > 1 ? "(" + juce::String (number) + ")" : juce::String())
                        + exportExtension;
    return leadingBytes (name, maxFileNameBytes - ending.getNumBytesAsUTF8()).trimEnd() + ending;
}

bool encodeKickWav (const juce::AudioBuffer<float>& audio, double sampleRate, juce::MemoryBlock& wav)
{
    wav.reset();
    auto stream = std::make_unique<juce::MemoryOutputStream> (wav, false);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, juce::AudioChannelSet::canonicalChannelSet (audio.getNumChannels()),
                                24, juce::StringPairArray(), 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now; deleting it completes the header
    const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();
    return written;
}

juce::File exportToDragFolder (const juce::File& folder, const juce::String& samplePath,
                               const juce::AudioBuffer<float>& audio, double sampleRate, juce::String* whyNot)
{
    const auto failed = [whyNot] (const juce::String& reason) {
        if (whyNot != nullptr)
            *whyNot = reason;

        return juce::File();
    };

    juce::MemoryBlock wav;

    if (! encodeKickWav (audio, sampleRate, wav))
        return failed ("no WAV writer for this kick");

    if (const auto reason = prepareDragFolder (folder); reason.isNotEmpty())
        return failed (reason);

    const auto family = exportsOfTheKick (folder, samplePath);

    if (const auto same = identicalExport (family, wav); same != juce::File())
        return same;

    AtomicFileWriter writer (folder.getChildFile (dragFileName (samplePath)));

    if (! writer.write (wav.getData(), wav.getSize()))
        return failed (describeFileError (writer.error()));

    // The first free number; one taken meanwhile (another instance) moves on to the next.
    for (int number = 1; number < 1000000; ++number)
    {
        if (std::any_of (family.begin(), family.end(), [number] (const auto& f) { return f.first == number; }))
            continue;

        if (const auto file = folder.getChildFile (dragFileName (samplePath, number)); writer.createAs (file))
            return file;

        if (writer.error() != EEXIST)
            break;
    }

    return failed (describeFileError (writer.error()));
}
