#include "engine/DragExport.h"

#include "engine/ApproximatelyEqual.h"
#include "engine/DuvoAudioProcessor.h"
#include "engine/KickVoice.h"
#include "engine/ProcessingStages.h"
#include "library/KickLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #define DUVO_PRIVATE_DRAG_FOLDER 1
 #include <cerrno>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <sys/types.h>
 #include <unistd.h>
#else
 #define DUVO_PRIVATE_DRAG_FOLDER 0
#endif

namespace
{
constexpr int renderSliceLength = 512;
constexpr double renderTailSeconds = 0.1;     // the chain's own tail after the kick
constexpr float audibleLevel = 1.0e-5f;       // the trim keeps everything above this
constexpr double minimumRenderSeconds = 0.005;
constexpr juce::int64 staleExportMs = 300000; // exports older than 5 minutes are swept

const char* const dragFolderName = "DUVO Drag";

bool isWavName (const juce::String& name)
{
    return name.endsWith (".wav");
}

#if DUVO_PRIVATE_DRAG_FOLDER
bool isOursAndReal (const struct stat& info)
{
    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid();
}

/** $XDG_RUNTIME_DIR when it is set and is a real directory of ours that nobody else can enter. */
juce::File usableRuntimeFolder()
{
    const auto* value = std::getenv ("XDG_RUNTIME_DIR");

    if (value == nullptr || value[0] != '/')
        return {};

    struct stat info {};

    if (::lstat (value, &info) != 0 || ! isOursAndReal (info) || (info.st_mode & 077) != 0)
        return {};

    return juce::File (juce::String::fromUTF8 (value));
}

/** A base that does not exist yet (it is made 0700 on export) or is a real directory of ours. */
bool isAvailableBase (const juce::File& folder)
{
    struct stat info {};

    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;

    return isOursAndReal (info);
}

juce::File privateBaseFolder()
{
    if (auto runtime = usableRuntimeFolder(); runtime != juce::File())
        return runtime;

    const auto ownName = "duvo-" + juce::String ((juce::uint64) ::geteuid());
    auto inTemp = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (ownName);

    if (isAvailableBase (inTemp))
        return inTemp;

    // Another user holds that name in the shared temp folder: keep out of it.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache").getChildFile (ownName);
}

/** Makes sure `folder` is a real directory of ours that only we can enter, creating it with mode
    0700 when missing. With `replaceStrays`, a link, file or other non-directory in its place is
    removed first (unlink never follows a link). The final check opens the folder without following
    links, so what is verified and tightened is the folder itself. */
bool ensurePrivateDirectory (const juce::File& folder, bool replaceStrays)
{
    const auto pathText = folder.getFullPathName();
    const auto* path = pathText.toRawUTF8();
    struct stat info {};

    if (::lstat (path, &info) != 0)
    {
        if (errno != ENOENT || (::mkdir (path, 0700) != 0 && errno != EEXIST))
            return false;
    }
    else if (! S_ISDIR (info.st_mode))
    {
        if (! replaceStrays || ::unlink (path) != 0 || ::mkdir (path, 0700) != 0)
            return false;
    }

    const auto fd = ::open (path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return false;

    const auto ok = ::fstat (fd, &info) == 0
                    && isOursAndReal (info)
                    && ((info.st_mode & 077) == 0 || ::fchmod (fd, 0700) == 0);
    ::close (fd);
    return ok;
}
#endif
} // namespace

//==============================================================================
juce::File dragFolderIn (const juce::File& privateBase)
{
    return privateBase.getChildFile (dragFolderName);
}

juce::File dragFolder()
{
   #if DUVO_PRIVATE_DRAG_FOLDER
    return dragFolderIn (privateBaseFolder());
   #else
    // The system temp folder is per user here.
    return dragFolderIn (juce::File::getSpecialLocation (juce::File::tempDirectory));
   #endif
}

bool prepareDragFolder (const juce::File& folder)
{
   #if DUVO_PRIVATE_DRAG_FOLDER
    const auto base = folder.getParentDirectory();
    const auto aboveBase = base.getParentDirectory();

    if (! aboveBase.isDirectory() && ! aboveBase.createDirectory())
        return false;

    return ensurePrivateDirectory (base, false) && ensurePrivateDirectory (folder, true);
   #else
    return folder.createDirectory().wasOk();
   #endif
}

void sweepStaleDragFiles (const juce::File& folder, juce::Time now)
{
    const auto cutOffMs = now.toMilliseconds() - staleExportMs;

   #if DUVO_PRIVATE_DRAG_FOLDER
    // Work through a handle on the folder itself, never re-resolving its path, and look at each
    // entry without following it.
    const auto folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (folderFd < 0)
        return;

    auto* listing = ::fdopendir (folderFd);

    if (listing == nullptr)
    {
        ::close (folderFd);
        return;
    }

    while (const auto* entry = ::readdir (listing))
    {
        if (! isWavName (juce::String::fromUTF8 (entry->d_name)))
            continue;

        struct stat info {};

        // An entry that cannot be examined cannot be shown to be a plain file: it stays.
        if (::fstatat (folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode))
            continue;

        if ((juce::int64) info.st_mtime * 1000 < cutOffMs)
            ::unlinkat (folderFd, entry->d_name, 0); // a file that will not go is simply left
    }

    ::closedir (listing); // closes folderFd too
   #else
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        if (file.getLastModificationTime().toMilliseconds() < cutOffMs)
            file.deleteFile();
   #endif
}

juce::String dragFileBaseName (const juce::String& samplePath)
{
    auto name = cleanFactoryKickName (samplePath.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false));

    if (name.isEmpty())
        name = "DUVO Kick";

    return juce::File::createLegalFileName (name + " (DUVO)");
}

bool writeKickWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    auto fileStream = file.createOutputStream(); // 32 768-byte buffer

    if (fileStream == nullptr || ! fileStream->setPosition (0) || fileStream->truncate().failed())
        return false;

    auto* stream = fileStream.get();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream, sampleRate, juce::AudioChannelSet::canonicalChannelSet (audio.getNumChannels()),
                             24, juce::StringPairArray(), 0));

    if (writer == nullptr)
        return false; // fileStream still owns the stream and closes it

    fileStream.release(); // the writer owns the stream now and closes it when deleted

    const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush();
    stream->flush();
    return written && stream->getStatus().wasOk();
}

juce::File exportToDragFolder (const juce::File& folder, const juce::String& samplePath,
                               const juce::AudioBuffer<float>& audio, double sampleRate, juce::Time now)
{
    if (! prepareDragFolder (folder))
        return {};

    sweepStaleDragFiles (folder, now);

    const auto file = folder.getNonexistentChildFile (dragFileBaseName (samplePath), ".wav");

    if (! writeKickWav (file, audio, sampleRate))
        return {};

    return file;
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
        identical = qfx::approximatelyEqual (left[i], right[i]);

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

    return exportToDragFolder (dragFolder(), samplePath, rendered, rate, juce::Time::getCurrentTime());
}
