// A small plug-in host: loads a built DUVO VST3 through JUCE's hosting, as a DAW does, plays the
// same notes with several knob settings and writes what it heard, so the Windows build (run
// under Wine) can be compared with the Linux one sample for sample.
//
//   duvo_render_host VST3_BUNDLE KICK OUTPUT
//
// OUTPUT: the renders one after another, 32-bit float little-endian, left then right.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
struct Knobs
{
    float transient, punch, length, tone, outputDb;
};

// Each stage on its own and all together, at a rate and block size hosts use.
constexpr Knobs settings[] = {
    { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f },
    { 0.8f, 0.0f, 1.0f, 0.0f, -6.0f },
    { 0.0f, 0.7f, 0.5f, 0.0f, 0.0f },
    { 0.0f, 0.0f, 1.0f, -0.6f, 0.0f },
    { 0.9f, 0.6f, 0.3f, 0.5f, -12.0f },
};
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256, renderSamples = 48000, noteAt = 100;

/** A state naming `kick` with plain knob values, wrapped as JUCE's VST3 host keeps one. */
juce::MemoryBlock stateFor (const juce::File& kick, const Knobs& knobs)
{
    juce::XmlElement duvo ("PARAMETERS");
    duvo.setAttribute ("samplePath", kick.getFullPathName());
    duvo.setAttribute ("lengthCurve", 3);

    const std::pair<const char*, float> values[] = { { "transientAmount", knobs.transient }, { "punchAmount", knobs.punch }, { "lengthAmount", knobs.length }, { "toneAmount", knobs.tone }, { "outputGainDb", knobs.outputDb } };
    for (const auto& [id, value] : values)
    {
        auto* parameter = duvo.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
    }

    juce::MemoryBlock component, state;
    juce::AudioProcessor::copyXmlToBinary (duvo, component);
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (host, state);
    return state;
}

int fail (const juce::String& why)
{
    std::fprintf (stderr, "duvo_render_host: %s\n", why.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return fail ("usage: duvo_render_host VST3_BUNDLE KICK OUTPUT");

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    const juce::File kick (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[3])));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.size() != 1)
        return fail ("expected one plug-in in " + bundle.getFullPathName() + ", found " + juce::String (types.size()));

    juce::MemoryOutputStream heard;

    for (const auto& knobs : settings)
    {
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

        if (plugin == nullptr)
            return fail ("cannot load the plug-in: " + error);

        plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
        const auto state = stateFor (kick, knobs);
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        juce::AudioBuffer<float> block (2, blockSize);

        for (int start = 0; start < renderSamples; start += blockSize)
        {
            block.clear();
            juce::MidiBuffer midi;

            if (noteAt >= start && noteAt < start + blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), noteAt - start);

            plugin->processBlock (block, midi);

            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    heard.writeFloat (block.getSample (c, i));
        }

        plugin->releaseResources();
    }

    if (! output.replaceWithData (heard.getData(), heard.getDataSize()))
        return fail ("cannot write " + output.getFullPathName());

    return 0;
}
