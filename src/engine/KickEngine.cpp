#include "engine/KickEngine.h"

#include "engine/ApproximatelyEqual.h"

namespace
{
constexpr int compareSliceLength = 8; // sub-block length while the compare mix moves
constexpr float meterDecayPerBlock = 0.9f;
} // namespace

KickEngine::KickEngine (const EngineParameterValues& parameterValues)
    : values (parameterValues)
{
    jassert (values.transient != nullptr && values.punch != nullptr && values.length != nullptr
             && values.tone != nullptr && values.output != nullptr);

    // Room for any realistic host block's MIDI, so the audio thread never grows it.
    blockMidi.ensureSize (32768);

    voice.attach (&kickHandOver.current());
}

void KickEngine::replaceLoadedSample (std::unique_ptr<LoadedSample> next)
{
    kickHandOver.publish (std::move (next));
}

void KickEngine::prepare (double sampleRate)
{
    // The audio thread is stopped here, so it is safe to take the newest kick directly.
    voice.attach (kickHandOver.acquireForAudio());
    voice.prepare (sampleRate);
    transientShaper.prepare (sampleRate);
    punchStage.prepare (sampleRate);
    toneStage.prepare (sampleRate);
    hostSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    keyboard.reset();
    startOutputAtCurrentLevel();
}

float KickEngine::outputGainForDecibels (float decibels) noexcept
{
    // The bottom of the range is silence rather than -60 dB.
    if (decibels <= -59.9f || ! (decibels > -100.0f))
        return 0.0f;

    return std::pow (10.0f, decibels / 20.0f);
}

void KickEngine::updateCompareRamp (int numSamples) noexcept
{
    const auto target = compare.load() ? 0.0f : 1.0f;
    const auto step = (float) numSamples / (float) std::max (hostSampleRate * 0.08, 1.0); // 80 ms crossfade

    if (target > compareMix)
        compareMix = std::min (compareMix + step, target);
    else
        compareMix = std::max (compareMix - step, target);
}

void KickEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    if (! buffer.hasBeenCleared())
        buffer.clear();

    // A new kick from the message thread: the old one's playback ends here.
    if (auto* latest = kickHandOver.acquireForAudio(); latest != voice.getSample())
    {
        voice.attach (latest);
        voice.stop();
    }

    blockMidi.clear();
    for (const auto event : midi)
        blockMidi.addEvent (event.data, event.numBytes, event.samplePosition);

    if (numSamples > 0)
        keyboard.processNextMidiBuffer (blockMidi, 0, numSamples, true);

    updateCompareRamp (numSamples);

    const auto length = values.length->load();
    voice.setLength (length + (1.0f - compareMix) * (1.0f - length));

    renderVoiceAndMidi (buffer, blockMidi);

    // Taken before OUTPUT is read: a restore sets the value first, then the request.
    const auto jumpToOutput = outputJumpPending.load (std::memory_order_relaxed) && outputJumpPending.exchange (false);
    const auto decibels = values.output->load();

    if (decibels != lastOutputDecibels)
    {
        lastOutputDecibels = decibels;
        lastOutputDecibelsGain = outputGainForDecibels (decibels);
    }

    if (jumpToOutput)
        lastOutputGain = lastOutputDecibelsGain;

    // Nothing sounds and every stage has settled to exact silence: the chain would write zeros
    // and change no state but its amounts, so only those are kept up to date.
    const auto silent = ! alwaysRunChain && buffer.hasBeenCleared()
                        && chainIsAtRest (transientShaper, punchStage, toneStage);

    runChain (buffer, lastOutputDecibelsGain, silent);
    finishBlock (buffer);
}

void KickEngine::renderVoiceAndMidi (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    int rendered = 0;

    for (const auto event : midi)
    {
        const auto position = juce::jlimit (0, numSamples, event.samplePosition);

        if (position > rendered)
        {
            voice.render (buffer, rendered, position - rendered);
            rendered = position;
        }

        const auto message = event.getMessage();

        if (message.isNoteOn()) // velocity 0 counts as a note-off in JUCE
        {
            voice.trigger ((float) message.getVelocity() / 127.0f);
            lastTrigger.store (juce::Time::getMillisecondCounter());
        }
        else if (message.isAllNotesOff() || message.isAllSoundOff())
        {
            voice.stop();
        }
    }

    if (numSamples > rendered)
        voice.render (buffer, rendered, numSamples - rendered);
}

void KickEngine::runChain (juce::AudioBuffer<float>& buffer, float gain, bool silent) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (approximatelyEqual (compareMix, previousCompareMix))
    {
        chainStep (buffer, lastOutputGain, gain, compareMix, silent);
    }
    else if (numSamples > 0)
    {
        // While compare moves, the amounts glide across the block in 8-sample steps.
        for (int offset = 0; offset < numSamples; offset += compareSliceLength)
        {
            const auto length = std::min (compareSliceLength, numSamples - offset);
            const auto t0 = (float) offset / (float) numSamples;
            const auto t1 = (float) (offset + length) / (float) numSamples;
            const auto mix = previousCompareMix + (compareMix - previousCompareMix) * t1;

            if (silent)
            {
                chainStep (buffer, 0.0f, 0.0f, mix, true);
                continue;
            }

            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
            chainStep (slice,
                       lastOutputGain + (gain - lastOutputGain) * t0,
                       lastOutputGain + (gain - lastOutputGain) * t1,
                       mix,
                       false);
        }
    }

    previousCompareMix = compareMix;
    lastOutputGain = gain;
}

void KickEngine::chainStep (juce::AudioBuffer<float>& buffer, float gainStart, float gainEnd, float mix, bool silent) noexcept
{
    if (! silent)
    {
        processChain (buffer, gainStart, gainEnd, mix);
        return;
    }

    const ChainAmounts amounts { values.transient->load(), values.punch->load(), values.tone->load() };
    settleProcessingChain (transientShaper, punchStage, toneStage, amounts, mix);
}

void KickEngine::processChain (juce::AudioBuffer<float>& buffer, float gainStart, float gainEnd, float mix) noexcept
{
    const ChainAmounts amounts { values.transient->load(), values.punch->load(), values.tone->load() };
    runProcessingChain (buffer, transientShaper, punchStage, toneStage, amounts, gainStart, gainEnd, mix);
}

void KickEngine::finishBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    auto peakLeft = 0.0f, peakRight = 0.0f;

    // A block still marked clear is silence the chain skipped, which it does only while every
    // state is exactly zero; the chain marks every block it runs over.
    if (! buffer.hasBeenCleared())
    {
        peakLeft = numChannels > 0 ? peakMagnitude (buffer.getReadPointer (0), numSamples) : 0.0f;
        peakRight = numChannels > 1 ? peakMagnitude (buffer.getReadPointer (1), numSamples) : peakLeft;

        // A state gone non-finite has spoiled the block from where it went; the next starts afresh.
        if (! resetNonFiniteStages (transientShaper, punchStage, toneStage) || ! std::isfinite (peakLeft)
            || ! std::isfinite (peakRight))
        {
            buffer.clear();
            peakLeft = peakRight = 0.0f;
        }
    }

    meterLeft.store (std::max (meterLeft.load() * meterDecayPerBlock, peakLeft));
    meterRight.store (std::max (meterRight.load() * meterDecayPerBlock, peakRight));
}
