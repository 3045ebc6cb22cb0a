#pragma once

#include "kickgen/KickRecipes.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace kickgen
{

/** Encodes `audio` into `file` (replacing it) in the given format. `bitsPerSample` is ignored
    by Ogg Vorbis; `metadata` goes to the writer as is (WAV and AIFF turn it into chunks). Ogg
    pages get `oggSerial` as their stream serial number, so the same call writes the same bytes.
    False when the extension does not name the format or anything fails. */
bool writeKickFile (const juce::File& file, KickFormat format, const juce::AudioBuffer<float>& audio,
                    double sampleRate, int bitsPerSample, juce::uint32 oggSerial,
                    const juce::StringPairArray& metadata = {});

} // namespace kickgen
