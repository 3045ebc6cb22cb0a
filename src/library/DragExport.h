#pragma once

#include "platform/DragFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Drag-out export: the processed kick rendered offline and written as a 24-bit WAV file into
    "Drag Exports" beside "User Kicks" in the per-user application-data folder, from where the
    user drags it into a host or a file browser.

    Several hosts keep a reference to a dropped file rather than a copy, so the files stay until
    the user clears the folder; an export identical to one already there hands out that file
    instead of another copy. The folder is private to the user (0700): a link, a file or a
    folder of anyone else's in its place is refused, never followed or replaced. Files are written
    whole under a temporary name first, so a final name never holds part of a WAV.

    The render itself is the engine's (renderKickOffline); the session's createDragFile puts the
    two together.
*/

/** "Drag Exports" in the per-user application-data folder. Looks at nothing and creates nothing. */
juce::File dragFolder();

/** The export's file name for a kick path: the cleaned kick name (or "DUVO Kick"), " (DUVO)",
    for `number` above 1 that number in brackets, and ".wav", with the characters file names
    should not hold left out. The kick name is shortened on a character boundary so that the
    whole name fits in 255 bytes of UTF-8. */
juce::String dragFileName (const juce::String& samplePath, int number = 1);

/** `audio` as the bytes of a 24-bit WAV file at `sampleRate`. False when no writer can be made. */
bool encodeKickWav (const juce::AudioBuffer<float>& audio, double sampleRate, juce::MemoryBlock& wav);

/** The export itself, into a given drag folder: prepares the folder, and hands out the file of
    the kick's name (numbered or not) that holds exactly these bytes already, or else writes them
    under the first free name. Returns the file, or an empty File with `whyNot` set ("disk full",
    "permission denied", ...). */
juce::File exportToDragFolder (const juce::File& folder, const juce::String& samplePath,
                               const juce::AudioBuffer<float>& audio, double sampleRate,
                               juce::String* whyNot = nullptr);
