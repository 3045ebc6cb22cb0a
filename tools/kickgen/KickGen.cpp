// Writes the factory kick library: every recipe of KickRecipes.h, rendered and encoded into
// the folder given as the only argument. Deterministic: the same build writes the same sounds.

#include "kickgen/KickSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <memory>

namespace
{
    std::unique_ptr<juce::AudioFormat> formatFor (kickgen::KickFormat format)
    {
        switch (format)
        {
            case kickgen::KickFormat::wav:  return std::make_unique<juce::WavAudioFormat>();
            case kickgen::KickFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
            case kickgen::KickFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
            case kickgen::KickFormat::ogg:  return std::make_unique<juce::OggVorbisAudioFormat>();
        }

        return {};
    }

    int qualityIndexFor (kickgen::KickFormat format)
    {
        switch (format)
        {
            case kickgen::KickFormat::flac: return 5;   // libFLAC's default compression
            case kickgen::KickFormat::ogg:  return 8;   // 256 kbps: transparent for a kick
            case kickgen::KickFormat::wav:
            case kickgen::KickFormat::aiff: break;
        }

        return 0;
    }

    bool writeKick (const kickgen::KickRecipe& recipe, const juce::File& folder)
    {
        auto format = formatFor (recipe.format);
        const auto file = folder.getChildFile (recipe.fileName);

        if (format == nullptr || ! format->canHandleFile (file))
            return false; // the file name's extension does not match the recipe's format

        const auto audio = kickgen::renderKick (recipe);

        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        // The Ogg writer numbers its stream from the shared random generator; a fixed seed keeps
        // the file identical from build to build.
        juce::Random::getSystemRandom().setSeed (recipe.seed);

        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(),
                                                                                  recipe.sampleRate,
                                                                                  (unsigned int) audio.getNumChannels(),
                                                                                  recipe.bitsPerSample,
                                                                                  {},
                                                                                  qualityIndexFor (recipe.format)));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now

        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kickgen <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    if (! folder.createDirectory())
    {
        std::cerr << "kickgen: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& recipe : kickgen::factoryKicks)
    {
        if (! writeKick (recipe, folder))
        {
            std::cerr << "kickgen: could not write " << recipe.fileName << "\n";
            return 1;
        }
    }

    std::cout << "kickgen: wrote " << kickgen::factoryKicks.size() << " kicks to " << folder.getFullPathName() << "\n";
    return 0;
}
