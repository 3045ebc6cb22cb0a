/*
 * Decodes each factory kick from disk and holds it to the recipe that describes it. The recipe
 * supplies the file name and the expected format, length and note, so the files and the recipe
 * table have to change together. Stream properties are checked first, then the decoded samples go
 * through detectPitch.
 */
#include "pitch/PitchDetection.h"
#include "kickgen/KickRecipes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Every generated factory kick must show its intended note, steady (no "~"), after the round trip
// through its file format.
TEST (FactoryKicks, EveryKickMeasuresAtItsIntendedNote)
{
    const juce::File folder (DUVO_FACTORY_KICKS_DIR);
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& recipe : kickgen::factoryKicks)
    {
        SCOPED_TRACE (recipe.fileName);
        const auto file = folder.getChildFile (recipe.fileName);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // A file that is missing or cannot be decoded ends the whole test here, because the lines
        // below dereference the reader; later recipes are then not measured.
        ASSERT_NE (reader, nullptr);

        EXPECT_EQ (reader->sampleRate, recipe.sampleRate);
        EXPECT_EQ ((int) reader->numChannels, recipe.channels);

        // Ogg Vorbis is lossy and has no PCM bit depth to compare.
        if (recipe.format != kickgen::KickFormat::ogg)
        {
            EXPECT_EQ ((int) reader->bitsPerSample, recipe.bitsPerSample);
        }

        // Milliseconds need not give whole samples: 333 ms at 44100 Hz is 14685.3, hence the
        // tolerance of one sample.
        const auto expectedLength = recipe.sampleRate * recipe.lengthMs / 1000.0;
        EXPECT_NEAR ((double) reader->lengthInSamples, expectedLength, 1.0);

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));

        const auto info = detectPitch (audio, reader->sampleRate);

        EXPECT_TRUE (info.valid);
        EXPECT_EQ (info.note, recipe.midiNote) << "measured " << info.hz << " Hz";
        EXPECT_FALSE (info.approx) << "settled " << info.settled;

        // Visible with --gtest_output=xml: what each kick measured.
        ::testing::Test::RecordProperty (recipe.fileName, (pitchText (info) + " " + juce::String (info.hz, 2) + " Hz "
                                                           + juce::String (info.cents, 1) + " ct glide "
                                                           + juce::String (info.glide, 2) + " settled "
                                                           + juce::String (info.settled, 3))
                                                              .toStdString());
    }
}
