#include "engine/DragExport.h"

#include "engine/ApproximatelyEqual.h"
#include "engine/DuvoAudioProcessor.h"
#include "engine/KickVoice.h"
#include "engine/ProcessingStages.h"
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
#include <limits>
#include <vector>

namespace
{
constexpr int renderSliceLength = 512;
constexpr double renderTailSeconds = 0.1;     // the chain's own tail after the kick
constexpr float audibleLevel = 1.0e-5f;       // the trim keeps everything above this
constexpr double minimumRenderSeconds = 0.005;
constexpr size_t maxFileNameBytes = 255;      // NAME_MAX of the usual Linux file systems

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
    const auto failed = [whyNot] (const juce::String& reason)
    {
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

//==============================================================================
bool renderKickOffline (const LoadedSample& kick, const OfflineRenderSettings& settings,
                        juce::AudioBuffer<float>& buffer, double& sampleRateOut, juce::String* whyNot)
{
    const auto numKickSamples = kick.buffer.getNumSamples();
    const auto fail = [whyNot] (const char* reason)
    {
        if (whyNot != nullptr)
            *whyNot = reason;

        return false;
    };

    if (numKickSamples < 1 || kick.buffer.getNumChannels() < 1)
        return fail ("the kick holds no audio");

    const auto rate = kick.sampleRate > 0.0 ? kick.sampleRate : 44100.0;
    const auto total = (int) std::min ((juce::int64) numKickSamples + (juce::int64) (renderTailSeconds * rate),
                                       (juce::int64) std::numeric_limits<int>::max());

    buffer.setSize (2, total);
    buffer.clear();

    // Private voice and stages at the kick's own rate: the audio thread's are never touched, and
    // no resampling happens. The settings are read once and hold for the whole kick.
    KickVoice renderVoice;
    renderVoice.attach (&kick);
    renderVoice.prepare (rate);
    renderVoice.setLength (settings.length);

    TransientShaper renderTransient;
    PunchStage renderPunch;
    ToneStage renderTone;
    renderTransient.prepare (rate);
    renderPunch.prepare (rate);
    renderTone.prepare (rate);

    const ChainAmounts amounts { settings.transient, settings.punch, settings.tone };
    const auto gain = DuvoAudioProcessor::outputGainForDecibels (settings.outputDb);

    juce::ScopedNoDenormals noDenormals;
    renderVoice.trigger (1.0f);

    for (int offset = 0; offset < total; offset += renderSliceLength)
    {
        const auto length = std::min (renderSliceLength, total - offset);
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, offset, length);
        slice.clear();
        renderVoice.render (slice, 0, length);
        runProcessingChain (slice, renderTransient, renderPunch, renderTone, amounts, gain, gain, 1.0f);

        if (! resetNonFiniteStages (renderTransient, renderPunch, renderTone)
            || ! std::isfinite (peakMagnitude (slice.getReadPointer (0), length))
            || ! std::isfinite (peakMagnitude (slice.getReadPointer (1), length)))
        {
            buffer.setSize (0, 0);
            return fail ("the render went out of range; the kick may be damaged");
        }
    }

    // Trim the tail after the last audible sample, keeping at least 5 ms.
    int kept = 1;

    for (int c = 0; c < 2; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);

        for (int i = total; --i >= kept;)
        {
            if (std::abs (samples[i]) > audibleLevel)
            {
                kept = i + 1;
                break;
            }
        }
    }

    kept = std::min (std::max (kept, std::min ((int) (minimumRenderSeconds * rate), total)), total);

    if (kept < total)
        buffer.setSize (2, kept, true);

    // Identical channels make a mono file.
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);
    bool identical = true;

    for (int i = 0; i < kept && identical; ++i)
        identical = approximatelyEqual (left[i], right[i]);

    if (identical)
        buffer.setSize (1, kept, true);

    sampleRateOut = rate;
    return true;
}

bool DuvoAudioProcessor::renderProcessedKick (juce::AudioBuffer<float>& buffer, double& sampleRateOut, juce::String* whyNot)
{
    const OfflineRenderSettings settings { transientValue->load(), punchValue->load(), lengthValue->load(),
                                           toneValue->load(), outputValue->load() };
    return renderKickOffline (loadedSample(), settings, buffer, sampleRateOut, whyNot);
}

juce::File DuvoAudioProcessor::createDragFile (juce::String* whyNot)
{
    juce::AudioBuffer<float> rendered;
    double rate = 0.0;

    if (! renderProcessedKick (rendered, rate, whyNot))
        return {};

    return exportToDragFolder (dragFolder(), samplePath, rendered, rate, whyNot);
}
