#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The containers a kick's extension may name, as libsndfile reads them. */
enum class KickContainer
{
    wav,  // RIFF, WAVE_FORMAT_EXTENSIBLE and RF64
    aiff, // AIFF and AIFC
    flac,
    mp3
};

/** A reader over `stream` through libsndfile, which reads from the stream only (it never opens a
    path), as 32-bit float at the file's own rate with integers scaled by 2^(bits - 1).
    `lengthInSamples` is the frames that are there: a WAV or AIFF whose header claims more than
    the file holds is held to what it holds, and an MP3 is decoded whole at once to count them
    (one longer than `maxSeconds` is counted no further).

    nullptr when the stream is an Ogg one (libsndfile is never given one), libsndfile refuses
    it or finds another container than `expected` in it, with `whyNot` set to a reason for people when the header tells one (a WAV or AIFF
    of a sample size nothing decodes, or one without audio), else emptied. The stream is
    deleted either way. */
std::unique_ptr<juce::AudioFormatReader> openSndfileReader (std::unique_ptr<juce::InputStream> stream,
                                                            KickContainer expected, double maxSeconds,
                                                            juce::String* whyNot = nullptr);
