#pragma once

#include "engine/LoadedSample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Registers every reader a kick may need: WAV, AIFF, FLAC, Ogg Vorbis and MP3. */
void registerKickFormats (juce::AudioFormatManager& formats);

/** Decodes a whole kick file into memory at the file's own rate, every channel kept.

    Returns nullptr when no reader opens the file, it holds no samples or the read fails; the
    reason, for people, goes into `whyNot` when given. Never throws.
*/
std::unique_ptr<LoadedSample> decodeKickFile (juce::AudioFormatManager& formats, const juce::File& file,
                                              juce::String* whyNot = nullptr);
