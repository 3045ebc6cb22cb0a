#include "editor/BackgroundTexture.h"
#include "editor/DuvoAudioProcessorEditor.h"
#include "editor/DuvoEditorContent.h"
#include "plugin/DuvoAudioProcessor.h"
#include "ui/Palette.h"

#include <benchmark/benchmark.h>

namespace
{
// A library of 2,000 tiny kicks, written once and removed at exit: the list refresh scans and
// names every file, so their size doesn't matter, their number does.
struct BigLibrary
{
    BigLibrary()
    {
        folder.createDirectory();
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> audio (1, 64);
        audio.clear();

        for (int i = 0; i < 2000; ++i)
        {
            const auto file = folder.getChildFile ("QFX_Kick_Bench_" + juce::String (i).paddedLeft ('0', 4) + ".wav");
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr ? wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0) : nullptr);
            if (writer == nullptr)
                continue;
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
    }

    ~BigLibrary() { folder.deleteRecursively(); }

    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("duvo-bench-library", {}, false) };
};

BigLibrary& bigLibrary()
{
    static BigLibrary library;
    return library;
}

void paintWhole (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    benchmark::DoNotOptimize (image.getPixelAt (10, 10));
}
} // namespace

// Opening the window again: editor construction plus its first paint of everything at 100 %, in a
// process that has opened one before (the decoded images and the background are shared by then;
// bench/first_open.sh measures the very first window of a process).
static void EditorOpenAndFirstPaint (benchmark::State& state)
{
    DuvoAudioProcessor processor;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        paintWhole (*editor);
    }
}
BENCHMARK (EditorOpenAndFirstPaint)->Unit (benchmark::kMillisecond);

// The share of the first paint that goes on generating the background texture.
static void BackgroundTextureGeneration (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (BackgroundTexture::generate (400, 710, qfx::palette::textureLow(), qfx::palette::textureHigh()));
}
BENCHMARK (BackgroundTextureGeneration)->Unit (benchmark::kMillisecond);

// A full repaint once the texture is cached (theme switches and toasts cost this much).
static void EditorRepaintCached (benchmark::State& state)
{
    DuvoAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    paintWhole (*editor);

    for (auto _ : state)
        paintWhole (*editor);
}
BENCHMARK (EditorRepaintCached)->Unit (benchmark::kMillisecond);

// One idle tick of the content's 33 ms timer: nothing plays, nothing to repaint. Its cost over
// 33 ms is the idle share of a core (the meter's own tick is a few comparisons).
static void EditorIdleTick (benchmark::State& state)
{
    DuvoAudioProcessor processor;
    DuvoEditorContent content (processor.session());

    for (auto _ : state)
        content.tick();
}
BENCHMARK (EditorIdleTick)->Unit (benchmark::kMicrosecond);

// Rebuilding the kick list over a 2,000-kick library (after an add or remove).
static void RefreshKickList2000 (benchmark::State& state)
{
    DuvoAudioProcessor processor;
    DuvoEditorContent content (processor.session());
    content.factoryFolder = bigLibrary().folder;

    for (auto _ : state)
        content.refreshKickList();
}
BENCHMARK (RefreshKickList2000)->Unit (benchmark::kMillisecond);
