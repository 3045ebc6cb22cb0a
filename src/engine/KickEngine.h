#pragma once

#include "engine/KickHandOver.h"
#include "engine/KickVoice.h"
#include "engine/ProcessingStages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/** The five parameter values the audio thread reads, lock-free, as plain values. Each points at
    a value that outlives the engine (the host's parameters own them). */
struct EngineParameterValues
{
    std::atomic<float>* transient = nullptr;
    std::atomic<float>* punch = nullptr;
    std::atomic<float>* length = nullptr;
    std::atomic<float>* tone = nullptr;
    std::atomic<float>* output = nullptr; // dB
};

/** What the audio thread runs: the voice playing the current kick, then the chain TRANSIENT,
    PUNCH, TONE, output gain and soft clip, with the compare crossfade and the level meters.

    It knows no host and no file. The message thread hands it kicks (replaceLoadedSample) and
    reads what the audio thread leaves behind (meters, last trigger); the audio side never locks,
    allocates or frees.
*/
class KickEngine
{
public:
    explicit KickEngine (const EngineParameterValues& values);

    /** Audio thread stopped: the rate of the blocks to come. */
    void prepare (double sampleRate);

    /** Audio thread: renders one block of the voice for `midi` (plus the notes of the keyboard
        state) and runs the chain over it. Nothing non-finite leaves it. */
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;

    /** The linear output gain for a value of the OUTPUT parameter: silence at -59.9 dB and below. */
    static float outputGainForDecibels (float decibels) noexcept;

    /** Runs the chain over a buffer that holds the voice's output: TRANSIENT, PUNCH and TONE at
        their amounts times `mix`, the output gain ramped from `gainStart` to `gainEnd`, and the
        soft clip. */
    void processChain (juce::AudioBuffer<float>& buffer, float gainStart, float gainEnd, float mix) noexcept;

    /** Any thread: the next block plays at the OUTPUT value then in force, where it would glide
        there from the last block's gain. A restored project sets its level; it does not fade to it. */
    void startOutputAtCurrentLevel() noexcept { outputJumpPending.store (true); }

    /** Message thread: the current kick. */
    const LoadedSample& loadedSample() const noexcept { return kickHandOver.current(); }

    /** Message thread: makes `next` the current kick; the audio thread picks it up at its next
        block, stopping whatever the old kick was playing. */
    void replaceLoadedSample (std::unique_ptr<LoadedSample> next);

    /** Any thread: the parameter values now in force. */
    const EngineParameterValues& parameterValues() const noexcept { return values; }

    /** Any thread: compare plays the kick dry at its full length, crossfading over 80 ms. */
    std::atomic<bool>& compareEnabled() noexcept { return compare; }

    /** Any thread: notes from the window's trigger, merged into the next block's MIDI. */
    juce::MidiKeyboardState& keyboardState() noexcept { return keyboard; }

    /** Any thread: when the last note started (juce::Time::getMillisecondCounter), and each
        channel's peak, falling by a tenth per block. */
    std::atomic<juce::uint32>& lastTriggerMs() noexcept { return lastTrigger; }
    std::atomic<float>& meterLevelLeft() noexcept { return meterLeft; }
    std::atomic<float>& meterLevelRight() noexcept { return meterRight; }

private:
    void updateCompareRamp (int numSamples) noexcept;
    void renderVoiceAndMidi (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;
    /** The chain over the block, or, when `silent`, only what it would change besides the
        samples (see settleProcessingChain). */
    void runChain (juce::AudioBuffer<float>& buffer, float gain, bool silent) noexcept;
    void chainStep (juce::AudioBuffer<float>& buffer, float gainStart, float gainEnd, float mix, bool silent) noexcept;
    /** Lets no NaN or infinity leave the block (see resetNonFiniteStages), then updates the meters. */
    void finishBlock (juce::AudioBuffer<float>& buffer) noexcept;

    EngineParameterValues values;
    std::atomic<bool> compare { false };
    juce::MidiKeyboardState keyboard;
    std::atomic<juce::uint32> lastTrigger { 0 };
    std::atomic<float> meterLeft { 0.0f };
    std::atomic<float> meterRight { 0.0f };

    float compareMix = 1.0f;
    float previousCompareMix = 1.0f;
    double hostSampleRate = 44100.0;
    KickHandOver kickHandOver;
    KickVoice voice;
    TransientShaper transientShaper;
    PunchStage punchStage;
    ToneStage toneStage;
    float lastOutputGain = 1.0f;
    std::atomic<bool> outputJumpPending { false };

    // Host MIDI plus the notes of the user interface; sized once so the audio thread never grows it.
    juce::MidiBuffer blockMidi;

    // The last OUTPUT value and its linear gain, so that a steady setting costs no pow per block.
    float lastOutputDecibels = 0.0f;
    float lastOutputDecibelsGain = 1.0f;

    // Test seam: run the whole chain over every block, silent or not, to compare against.
    bool alwaysRunChain = false;

    friend class DuvoProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KickEngine)
};
