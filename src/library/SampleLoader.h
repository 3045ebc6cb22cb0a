#pragma once

#include "engine/LoadedSample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Kicks are not read by the manager's readers (openKickReader says by which): this registers
    none, and the functions below take the manager only to keep their callers as they are. */
void registerKickFormats (juce::AudioFormatManager& formats);

/** A kick is a few seconds of audio; anything longer is refused from its header, before a
    sample is decoded. */
inline constexpr double maxKickSeconds = 60.0;

/** No recording goes 60 dB over full scale: a kick holding a sample beyond this is damaged (most
    often integers whose header says float), and would only drive the chain out of range. */
inline constexpr float maxKickSampleMagnitude = 1000.0f;

/** Reads NaN and infinity as silence (a float file may hold them, and they would poison the chain
    and the host's mix), and returns why the samples are damaged for people, or an empty string:
    any sample beyond maxKickSampleMagnitude. */
juce::String checkDecodedSamples (juce::AudioBuffer<float>& buffer);

/** A duration for people, cut to whole seconds: "45 s", "1 min 30 s", "3 h 22 min". */
juce::String describeDuration (double seconds);

/** A reader over a kick, checked from its header: libsndfile opened it as the container its
    name's extension promises (WAV, AIFF, FLAC or MP3; Ogg Vorbis is read by JUCE's reader over
    libvorbis, SampleLoader.cpp says why), it holds at least one sample
    and at most `maxKickSeconds`. `numFrames` is the frames that are really there: a file cut
    short (an interrupted copy) or a corrupt size field is held to the bytes the stream holds.
    Returns nullptr, with the reason for people in `whyNot`, otherwise. */
struct KickReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 numFrames = 0;
    double sampleRate = 44100.0; // the reader's rate, or 44100 when it reports none
};

/** Opens a kick from a seekable stream; `fileName` chooses the readers by its extension. */
KickReader openKickReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                           const juce::String& fileName, juce::String* whyNot = nullptr);

/** Opens a kick file, only when it is a regular file (a FIFO, device or folder is refused at
    once, without blocking). */
KickReader openKickReader (juce::AudioFormatManager& formats, const juce::File& file, juce::String* whyNot = nullptr);

/** Decodes a whole kick into memory at its own rate, every channel kept. `fileName` is the name
    the kick goes by (its extension chooses the readers). Returns nullptr when openKickReader
    refuses it, the read fails or checkDecodedSamples finds it damaged, with the reason for
    people in `whyNot` when given. Nothing a refused kick allocated is kept. Never throws. */
std::unique_ptr<LoadedSample> decodeKickStream (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                                                const juce::String& fileName, juce::String* whyNot = nullptr);

/** The same for a file, opened as openKickReader does. */
std::unique_ptr<LoadedSample> decodeKickFile (juce::AudioFormatManager& formats, const juce::File& file,
                                              juce::String* whyNot = nullptr);
