// The shaping chain at work: processBlock at 48 kHz in 512-sample blocks with every macro turned
// up and the kick retriggered every 250 ms, the same while compare glides, each stage on its own,
// JUCE's own sampler playing the same kick as a baseline, and the offline render of a drag-out.

#include "engine/KickVoice.h"
#include "engine/ParameterIds.h"
#include "engine/ProcessingStages.h"
#include "kickgen/KickSynth.h"
#include "plugin/DuvoAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int samplesPerTrigger = 12000; // 250 ms

juce::AudioBuffer<float> renderBenchKick (double kickRate)
{
    auto recipe = kickgen::factoryKicks.front();
    recipe.sampleRate = kickRate;
    recipe.lengthMs = 1000;
    recipe.channels = 2;
    return kickgen::renderKick (recipe);
}

/** A one-second stereo factory-style kick at 48 kHz. */
const juce::AudioBuffer<float>& benchKick()
{
    static const auto kick = renderBenchKick (rate);
    return kick;
}

/** The same kick recorded at 44.1 kHz, which the players resample to 48 kHz. */
const juce::AudioBuffer<float>& benchKick44k()
{
    static const auto kick = renderBenchKick (44100.0);
    return kick;
}

std::unique_ptr<LoadedSample> benchSample()
{
    auto sample = std::make_unique<LoadedSample>();
    sample->buffer = benchKick();
    sample->sampleRate = rate;
    sample->fileName = "Bench Kick.wav";
    return sample;
}

void setPlain (DuvoAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void setShaped (DuvoAudioProcessor& p)
{
    setPlain (p, ParameterIds::transientAmount, 0.6f);
    setPlain (p, ParameterIds::punchAmount, 0.7f);
    setPlain (p, ParameterIds::lengthAmount, 0.5f);
    setPlain (p, ParameterIds::toneAmount, 0.4f);
}

/** Fills `midi` with the note-on that falls inside the block starting at `position`, if any. */
void addTriggers (juce::MidiBuffer& midi, int64_t position)
{
    midi.clear();
    const auto intoBeat = (int) (position % samplesPerTrigger);
    const auto untilNext = intoBeat == 0 ? 0 : samplesPerTrigger - intoBeat;

    if (untilNext < blockSize)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), untilNext);
}

void reportRealtime (benchmark::State& state, int64_t samplesPerIteration, double sampleRate)
{
    // Seconds of audio per second of CPU time: the realtime factor.
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * (double) samplesPerIteration / sampleRate,
                                                       benchmark::Counter::kIsRate);
}

void runProcessor (benchmark::State& state, bool compareGliding)
{
    DuvoAudioProcessor processor;
    processor.engine().replaceLoadedSample (benchSample());
    setShaped (processor);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    int64_t position = 0;
    int64_t block = 0;

    for (auto _ : state)
    {
        // Toggled every 6 blocks, before the 7.5-block glide can finish: the mix never rests.
        if (compareGliding && block % 6 == 0)
            processor.engine().compareEnabled() = ! processor.engine().compareEnabled().load();

        addTriggers (midi, position);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += blockSize;
        ++block;
    }

    reportRealtime (state, blockSize, rate);
}

void Chain_FullShaping (benchmark::State& state) { runProcessor (state, false); }
void Chain_FullShapingCompareGliding (benchmark::State& state) { runProcessor (state, true); }

/** JUCE's own sampler playing the same kick, one voice, retriggered every 250 ms. */
void runJuceSampler (benchmark::State& state, const juce::AudioBuffer<float>& kick, double kickRate)
{
    // SamplerSound reads the kick from a format reader: a float WAV in memory.
    juce::MemoryBlock wavData;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (wavData, false), kickRate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (kick, 0, kick.getNumSamples());
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (wavData, false), true));

    juce::BigInteger allNotes;
    allNotes.setRange (0, 128, true);

    juce::Synthesiser synth;
    synth.addVoice (new juce::SamplerVoice());
    synth.addSound (new juce::SamplerSound ("kick", *reader, allNotes, 60, 0.0, 0.01, 2.0));
    synth.setCurrentPlaybackSampleRate (rate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    int64_t position = 0;

    for (auto _ : state)
    {
        buffer.clear();
        addTriggers (midi, position);
        synth.renderNextBlock (buffer, midi, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += blockSize;
    }

    reportRealtime (state, blockSize, rate);
}

void Baseline_JuceSampler (benchmark::State& state) { runJuceSampler (state, benchKick(), rate); }
void Baseline_JuceSamplerResampling (benchmark::State& state) { runJuceSampler (state, benchKick44k(), 44100.0); }

/** One stage alone over a playing kick, to see where the chain's time goes. */
template <typename Process>
void runStage (benchmark::State& state, Process&& process)
{
    const auto& kick = benchKick();
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, kick, c, position, blockSize);

        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + blockSize) % (kick.getNumSamples() - blockSize);
    }

    reportRealtime (state, blockSize, rate);
}

void Stage_Transient (benchmark::State& state)
{
    TransientShaper stage;
    stage.prepare (rate);
    stage.amount = 0.6f;
    runStage (state, [&] (auto& b) { stage.process (b); });
}

void Stage_Punch (benchmark::State& state)
{
    PunchStage stage;
    stage.prepare (rate);
    runStage (state, [&] (auto& b) { stage.process (b, 0.7f); });
}

void Stage_Tone (benchmark::State& state)
{
    ToneStage stage;
    stage.prepare (rate);
    runStage (state, [&] (auto& b) { stage.process (b, 0.4f); });
}

/** The voice alone at LENGTH 0.5, retriggered every 250 ms, into a cleared block. */
void runVoice (benchmark::State& state, const juce::AudioBuffer<float>& kick, double kickRate)
{
    LoadedSample sample;
    sample.buffer = kick;
    sample.sampleRate = kickRate;

    KickVoice voice;
    voice.attach (&sample);
    voice.prepare (rate);
    voice.setLength (0.5f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    int64_t position = 0;

    for (auto _ : state)
    {
        buffer.clear();
        const auto intoBeat = (int) (position % samplesPerTrigger);
        const auto untilNext = intoBeat == 0 ? 0 : samplesPerTrigger - intoBeat;

        if (untilNext < blockSize)
        {
            voice.render (buffer, 0, untilNext);
            voice.trigger (1.0f);
            voice.render (buffer, untilNext, blockSize - untilNext);
        }
        else
        {
            voice.render (buffer, 0, blockSize);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += blockSize;
    }

    reportRealtime (state, blockSize, rate);
}

void Stage_Voice (benchmark::State& state) { runVoice (state, benchKick(), rate); }
void Stage_VoiceResampling (benchmark::State& state) { runVoice (state, benchKick44k(), 44100.0); }

void Stage_CopyOnly (benchmark::State& state)
{
    runStage (state, [] (auto&) {});
}

/** The drag-out render of the one-second kick (plus its 100 ms tail). */
void Render_OneSecondKick (benchmark::State& state)
{
    DuvoAudioProcessor processor;
    processor.engine().replaceLoadedSample (benchSample());
    setShaped (processor);

    juce::AudioBuffer<float> rendered;
    double renderedRate = 0.0;

    for (auto _ : state)
    {
        processor.session().renderProcessedKick (rendered, renderedRate);
        benchmark::DoNotOptimize (rendered.getReadPointer (0));
    }

    reportRealtime (state, benchKick().getNumSamples(), rate);
}
} // namespace

BENCHMARK (Chain_FullShaping);
BENCHMARK (Chain_FullShapingCompareGliding);
BENCHMARK (Baseline_JuceSampler);
BENCHMARK (Baseline_JuceSamplerResampling);
BENCHMARK (Stage_Transient);
BENCHMARK (Stage_Punch);
BENCHMARK (Stage_Tone);
BENCHMARK (Stage_Voice);
BENCHMARK (Stage_VoiceResampling);
BENCHMARK (Stage_CopyOnly);
BENCHMARK (Render_OneSecondKick)->Unit (benchmark::kMillisecond);
