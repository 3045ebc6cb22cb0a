#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/*  The chunk list of a WAV (RIFF or RF64) or AIFF/AIFC kick, walked the way JUCE's readers walk
    it, and the stream the readers are given.

    DUVO takes only the sample frames from a kick. JUCE's readers also copy every metadata chunk
    they know into memory and parse it, trusting the sizes in the file: a broadcast (bext),
    sampler or cue chunk is allocated at the size it claims (gigabytes, from a 20-byte file)
    and a sampler or cue chunk is then walked by that size; a label list (LIST adtl) that runs
    past the end of the file is walked for ever; an iXML or axml chunk goes to the XML parser,
    which reads past the end of text that stops inside a UTF-8 sequence; an AIFF category chunk
    shorter than a tag is read past its end. So the readers never see those chunks: their ids
    read as "JUNK", which every reader skips by its size.
*/

/** What the loader needs of a kick's chunk list. */
struct KickChunks
{
    /** The first byte of the sample frames, where the reader takes them from (the last data or
        SSND chunk); -1 when the stream is no WAV or AIFF or has no such chunk. */
    juce::int64 audioStart = -1;

    /** Stream positions of the ids of the metadata chunks the readers would parse. */
    std::vector<juce::int64> metadataIds;

    /** Junk no reader should be given: more chunks than any kick holds, a WAV of more than
        128 channels (JUCE's reader would name them with channel types that do not exist), or an
        RF64 size that no file has (the reader would add it up past the range of a position). */
    bool junk = false;
};

/** Walks the chunks of `in` from its start; its position is left anywhere. */
KickChunks readKickChunks (juce::InputStream& in);

/** `source` as the readers should see it: the same bytes, except that the 4-byte ids at
    `idPositions` read "JUNK". Seeking and lengths are the source's. */
std::unique_ptr<juce::InputStream> hideChunks (std::unique_ptr<juce::InputStream> source,
                                               std::vector<juce::int64> idPositions);
