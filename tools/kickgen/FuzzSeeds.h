#pragma once

#include <juce_core/juce_core.h>

namespace kickgen
{

/** Writes the seed kicks of the kick-file fuzzer (fuzz/seeds/kicks) into `folder`: short
    kicks at low rates, a few KB each, in every layout the readers tell apart (sample sizes,
    channel counts, WAV's extensible and RF64 headers and metadata chunks, AIFF's metadata
    and the AIFC kinds, FLAC and Ogg Vorbis). The MP3 seeds are made from the WAV ones by
    tools/kickgen/make-fuzz-seeds.sh. Deterministic. False when a file could not be written. */
bool writeFuzzSeeds (const juce::File& folder);

} // namespace kickgen
