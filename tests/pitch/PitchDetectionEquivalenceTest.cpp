// detectPitch works out the frames' correlations together, adding the same products in another
// order than the plain frame-by-frame form. Here it is held to that form on every kick the tests
// know: the factory kicks as decoded from their files, the synthetic kicks and sines the other
// tests measure or write, the benchmark's kicks, and the same kicks at the sample rates whose
// analysis hops cut differently (down to a hop with no divisor at all).

#include "pitch/PitchDetection.h"
#include "kickgen/KickSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
struct Kick
{
    juce::String name;
    juce::AudioBuffer<float> audio;
    double rate = 44100.0;
};

juce::AudioBuffer<float> tone (double hz, double rate, int numSamples, int channels, float level, double decaySeconds)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto envelope = decaySeconds > 0.0 ? std::exp (-i / rate / decaySeconds) : 1.0;
            buffer.setSample (c, i, level * (float) (envelope * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));
        }

    return buffer;
}

/** As a 16-bit file stores it: the key cache and library tests write their kicks that way. */
juce::AudioBuffer<float> quantised16 (juce::AudioBuffer<float> audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, std::round (audio.getSample (c, i) * 32767.0f) / 32767.0f);

    return audio;
}

std::vector<Kick> corpus()
{
    std::vector<Kick> kicks;
    const auto add = [&kicks] (juce::String name, juce::AudioBuffer<float> audio, double rate) {
        kicks.push_back ({ std::move (name), std::move (audio), rate });
    };

    // The factory kicks, decoded from the files the product ships.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& recipe : kickgen::factoryKicks)
    {
        const auto file = juce::File (DUVO_FACTORY_KICKS_DIR).getChildFile (recipe.fileName);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
        {
            ADD_FAILURE() << "cannot read " << file.getFullPathName();
            continue;
        }

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        add (recipe.fileName, std::move (audio), reader->sampleRate);

        // The recipe rendered directly, and as the other tests write it.
        const auto rendered = kickgen::renderKick (recipe);
        add (juce::String (recipe.fileName) + " rendered", rendered, recipe.sampleRate);
        add (juce::String (recipe.fileName) + " 16-bit", quantised16 (rendered), recipe.sampleRate);
    }

    // The synthetic kicks of the detection tests: every note from F1 to C2 at both usual rates.
    for (const auto rate : { 44100.0, 48000.0 })
        for (int note = 29; note <= 36; ++note)
        {
            auto recipe = kickgen::factoryKicks.front();
            recipe.sampleRate = rate;
            recipe.midiNote = note;
            recipe.channels = 1 + note % 2;
            add ("synthetic " + juce::String (rate) + " note " + juce::String (note), kickgen::renderKick (recipe), rate);
        }

    // The sines the detection, library and command-line tests measure.
    add ("sine A1", tone (55.0, 44100.0, 44100, 1, 0.8f, 0.0), 44100.0);
    add ("sine C2", tone (65.406392, 48000.0, 48000, 2, 0.8f, 0.5), 48000.0);
    add ("sine F1 96k", tone (43.653529, 96000.0, 96000, 1, 0.8f, 0.5), 96000.0);
    add ("sine G2 22k", tone (97.998859, 22050.0, 22050, 2, 0.8f, 0.5), 22050.0);
    add ("sine C3 8k", tone (130.81278, 8000.0, 8000, 1, 0.8f, 0.5), 8000.0);
    add ("sine D1", tone (36.708096, 44100.0, 44100, 1, 0.8f, 0.5), 44100.0);
    add ("sine 61 Hz", tone (61.0, 44100.0, 30000, 2, 0.8f, 0.4), 44100.0);
    add ("fixture A1", tone (55.0, 44100.0, 44100, 1, 0.5f, 0.0), 44100.0);
    add ("fixture D2", tone (73.4162, 48000.0, 48000, 2, 0.5f, 0.0), 48000.0);
    add ("sine 20 Hz", tone (20.0, 44100.0, 44100, 1, 0.8f, 0.0), 44100.0);
    add ("sine too short", tone (55.0, 44100.0, 3000, 1, 0.8f, 0.0), 44100.0);

    // The benchmark's kicks.
    for (const auto& [rate, ms, channels] : { std::tuple { 44100.0, 1000, 1 }, std::tuple { 48000.0, 1500, 2 } })
    {
        auto recipe = kickgen::factoryKicks.front();
        recipe.sampleRate = rate;
        recipe.lengthMs = ms;
        recipe.channels = channels;
        recipe.decayMs = ms * 0.3;
        add ("bench " + juce::String (rate), kickgen::renderKick (recipe), rate);
    }

    // Rates whose analysis hop splits in other ways: 64, 128, 85 (5 x 17), 90, 88, and 89, a
    // prime, which leaves only whole hops and loose products.
    for (const auto rate : { 8000.0, 16000.0, 32000.0, 192000.0, 88200.0, 11025.0, 22250.0 })
        for (size_t i = 0; i < kickgen::factoryKicks.size(); i += 5)
        {
            auto recipe = kickgen::factoryKicks[i];
            recipe.sampleRate = rate;
            add (juce::String (recipe.fileName) + " at " + juce::String (rate), kickgen::renderKick (recipe), rate);
        }

    return kicks;
}
} // namespace

TEST (PitchDetectionEquivalence, FastFormGivesThePlainFormsResultOnEveryKnownKick)
{
    const auto kicks = corpus();
    int valid = 0;

    for (const auto& kick : kicks)
    {
        SCOPED_TRACE (kick.name);
        const auto plain = detectPitchReference (kick.audio, kick.rate);
        valid += plain.valid ? 1 : 0;

        // Every form of the main loop this processor can run: they round differently.
        for (const auto width : { 2, 4, 8 })
        {
            if (setPitchKernelWidth (width) != width)
                continue;

            SCOPED_TRACE ("width " + std::to_string (width));
            const auto fast = detectPitch (kick.audio, kick.rate);

            EXPECT_EQ (pitchText (fast), pitchText (plain));
            EXPECT_EQ (fast.valid, plain.valid);
            EXPECT_EQ (fast.note, plain.note);
            EXPECT_EQ (fast.cents, plain.cents);
            EXPECT_EQ (fast.approx, plain.approx);
            EXPECT_EQ (fast.glide, plain.glide);
            EXPECT_EQ (fast.settled, plain.settled);
            EXPECT_EQ (fast.hz, plain.hz);
        }

        setPitchKernelWidth (0);
    }

    // Nearly all of them have a pitch: the comparison is about real measurements.
    EXPECT_GT (valid, (int) kicks.size() - 5);
}
