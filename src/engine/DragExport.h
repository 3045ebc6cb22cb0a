#pragma once

#include "engine/LoadedSample.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Drag-out export: the processed kick rendered offline and written as a 24-bit WAV file into a
    folder of its own, "DUVO Drag", from where the user drags it into a host or a file browser.

    The shared system temp folder is open to every local user, so "DUVO Drag" never lives there
    directly: it sits inside a folder private to the current user ($XDG_RUNTIME_DIR, else a
    per-user folder made with mode 0700). A "DUVO Drag" that is a link or a file is replaced, and
    one owned by anyone else is refused, so exports and the sweep of old exports never reach a
    place someone else controls.

    The processor's renderProcessedKick and createDragFile are defined in DragExport.cpp.
*/

/** The control values an offline render reads, as plain parameter values. */
struct OfflineRenderSettings
{
    float transient = 0.0f;
    float punch = 0.0f;
    float length = 1.0f;
    float tone = 0.0f;
    float outputDb = 0.0f;
};

/** Renders `kick` through a private voice and chain at the kick's own rate, as the drag-out does:
    the kick plus its tail, trimmed after the last audible sample, mono when both channels match.
    Shares nothing with any other render, so renders may run on several threads at once. False,
    with the reason for people in `whyNot` when given, when the kick holds no audio or the render
    went out of range (a stage's state or a sample became infinite or NaN): a render is never
    cut short and passed off as whole. */
bool renderKickOffline (const LoadedSample& kick, const OfflineRenderSettings& settings,
                        juce::AudioBuffer<float>& buffer, double& sampleRateOut, juce::String* whyNot = nullptr);

/** The drag folder for the current user. Looks at what exists but creates nothing. */
juce::File dragFolder();

/** "DUVO Drag" inside a given private base folder. */
juce::File dragFolderIn (const juce::File& privateBase);

/** Makes `folder` usable for exports: its parent must be (or is created as) a real directory of
    the current user, tightened to 0700; `folder` itself is created with mode 0700 when missing,
    and a link or a non-directory in its place is removed first. Returns false, touching nothing
    outside, when either belongs to someone else or cannot be made. */
bool prepareDragFolder (const juce::File& folder);

/** Deletes the regular files named *.wav directly inside `folder` whose last modification is
    more than five minutes before `now`. Links and anything else are left alone, and nothing is
    followed out of the folder. */
void sweepStaleDragFiles (const juce::File& folder, juce::Time now);

/** The export's base name for a kick path: the cleaned kick name (or "DUVO Kick") plus " (DUVO)",
    as a legal file name without extension. */
juce::String dragFileBaseName (const juce::String& samplePath);

/** Writes `audio` to `file` as a 24-bit WAV file at `sampleRate`, replacing what the file held.
    Returns false when the file cannot be opened, no writer can be made or the write fails. */
bool writeKickWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** The export itself, into a given drag folder: prepares the folder, sweeps old exports, and
    writes `audio` under the kick's name, numbered when taken. Returns the file, or an empty File
    when nothing could be written. */
juce::File exportToDragFolder (const juce::File& folder, const juce::String& samplePath,
                               const juce::AudioBuffer<float>& audio, double sampleRate, juce::Time now);
