/*
 * Counts heap calls made inside processBlock while a second thread keeps replacing the kick,
 * playing the keyboard and toggling compare. The first test checks the counter itself, because a
 * count of zero means nothing if the counter cannot see allocations. The second feeds the
 * processor 6000 blocks with varying sizes, notes and parameter moves, and opens a counting scope
 * around the processBlock call alone.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace processortest;

namespace
{
// Volatile, so the compiler cannot drop a new and delete pair whose memory is otherwise unused.
void* volatile sink = nullptr;

std::unique_ptr<LoadedSample> kickNumber (int n)
{
    // Different lengths, rates and channel counts, so a swap really changes what the voice reads.
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    // Kick 1, for example, is stereo with 2700 samples at 48 kHz, and kick 2 is mono with 3400 at
    // 96 kHz.
    return testkicks::make (1 + n % 2, 2000 + 700 * (n % 5), rates[n % 3], [n] (int c, int i) {
        return (float) ((0.6 + 0.1 * c) * std::exp (-i / 900.0) * std::sin (0.01 * (1 + n % 4) * i));
    });
}
} // namespace

TEST (ConcurrencyAudioThread, CounterSeesAllocationsOnlyInsideItsScope)
{
    const auto before = allocationcounter::count();
    sink = ::operator new (64);
    ::operator delete (sink);
    EXPECT_EQ (allocationcounter::count(), before);

    {
        allocationcounter::Scope scope;
        sink = ::operator new (64);
        ::operator delete (sink);
        sink = ::operator new[](64, std::align_val_t { 64 });
        ::operator delete[](sink, std::align_val_t { 64 });

        if (allocationcounter::countsMalloc())
        {
            sink = std::malloc (64);
            sink = std::realloc (sink, 4096);
            std::free (sink);
        }
    }

    // Two news and two deletes make 4; malloc, realloc and free add 3 where they are counted.
    EXPECT_EQ (allocationcounter::count() - before, allocationcounter::countsMalloc() ? 7 : 4);
}

TEST (ConcurrencyAudioThread, ProcessBlockNeitherAllocatesNorFrees)
{
    constexpr int maxBlock = 512;
    auto p = makeProcessor (kickNumber (0), 48000.0, maxBlock);

    // Stands in for the message thread: swaps kicks, plays the trigger, toggles compare.
    std::atomic<bool> finished { false };
    std::atomic<int> swaps { 0 };
    std::thread messageThread ([&] {
        // Starts at 1 because kick 0 is already loaded.
        for (int n = 1; ! finished.load(); ++n)
        {
            p->engine().replaceLoadedSample (kickNumber (n));
            p->engine().keyboardState().noteOn (1, 60, 1.0f);
            p->engine().keyboardState().noteOff (1, 60, 0.0f);

            if (n % 4 == 0)
                p->engine().compareEnabled() = ! p->engine().compareEnabled().load();

            swaps = n;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    const char* const ids[] = { ParameterIds::transientAmount, ParameterIds::punchAmount, ParameterIds::lengthAmount,
                                ParameterIds::toneAmount, ParameterIds::outputGainDb };

    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::Random random (42);
    const auto before = allocationcounter::count();

    for (int block = 0; block < 6000; ++block)
    {
        // Between blocks, as a host does: a block size, MIDI and parameter moves of its choosing.
        const auto numSamples = block % 7 == 0 ? 1 + random.nextInt (maxBlock) : maxBlock;
        // The last argument avoids reallocating: the buffer keeps its 512-sample storage when a
        // block is shorter.
        buffer.setSize (2, numSamples, false, false, true);
        midi.clear();

        if (block % 3 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), random.nextInt (128), (juce::uint8) (1 + random.nextInt (127))),
                           random.nextInt (numSamples));
        if (block % 101 == 0)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), random.nextInt (numSamples));

        if (block % 2 == 0)
        {
            auto* parameter = p->parameters().getParameter (ids[random.nextInt (5)]);
            parameter->setValueNotifyingHost (random.nextFloat());
        }

        if (block % 50 == 0)
            p->engine().compareEnabled() = ! p->engine().compareEnabled().load();

        // Opened after the host's work, which may allocate, and closed at the end of each pass.
        // The message thread allocates in the meantime without a scope of its own, and that must
        // not show up in the count.
        allocationcounter::Scope audioThread;
        p->processBlock (buffer, midi);
    }

    const auto counted = allocationcounter::count() - before;
    finished = true;
    messageThread.join();

    EXPECT_EQ (counted, 0);
    EXPECT_GT (swaps.load(), 10); // the kick really changed under the audio thread
}
