#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads .mp3 kicks through libmpg123 (MPEG 1, 2 and 2.5, layers I to III), as 32-bit float
    at the file's own rate and channel count, with the length counted from the frames that are
    there (and the encoder's padding removed when a LAME tag gives it).

    JUCE's own MP3 decoder is not used: a crafted intensity-stereo frame makes it write past
    its sample arrays, and it counts 1152 samples for every frame, twice what an MPEG-2 or 2.5
    frame holds, so those files never read to their end. Reading only; no writer. */
class Mp3Format final : public juce::AudioFormat
{
public:
    Mp3Format();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** A reader when the stream holds an MPEG audio frame (after any ID3v2 tag); otherwise
        nullptr, and the stream is deleted only when `deleteStreamIfOpeningFails` says so. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;
};
