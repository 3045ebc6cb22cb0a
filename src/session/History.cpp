#include "session/History.h"

#include "engine/ParameterIds.h"
#include "session/DuvoSession.h"

namespace
{
/** The range randomize draws one knob from, in plain parameter values. */
struct RandomizeRange
{
    const char* parameterId;
    float low;
    float high;
};

// Wide enough to surprise, narrow enough that every result still sounds like a kick.
// The output gain is left alone so randomize never jumps the level.
constexpr RandomizeRange randomizeRanges[] = {
    { ParameterIds::transientAmount, 0.0f, 0.7f },
    { ParameterIds::punchAmount, 0.0f, 0.75f },
    { ParameterIds::lengthAmount, 0.0f, 1.0f },
    { ParameterIds::toneAmount, -0.55f, 0.55f },
};
} // namespace

StateSnapshot DuvoSession::captureSnapshot() const
{
    StateSnapshot snapshot;
    const auto& values = kickEngine.parameterValues();
    snapshot.transient = values.transient->load();
    snapshot.punch = values.punch->load();
    snapshot.length = values.length->load();
    snapshot.tone = values.tone->load();
    snapshot.output = values.output->load();
    snapshot.path = samplePath;
    return snapshot;
}

void DuvoSession::applySnapshot (const StateSnapshot& snapshot)
{
    // A kick deleted since the snapshot was taken keeps the current one; the knobs still move.
    if (snapshot.path != samplePath && juce::File::isAbsolutePath (snapshot.path))
    {
        const juce::File kick (snapshot.path);

        if (kick.existsAsFile() && loadSample (kick))
            samplePath = snapshot.path;
    }

    setParameterPlain (ParameterIds::transientAmount, snapshot.transient);
    setParameterPlain (ParameterIds::punchAmount, snapshot.punch);
    setParameterPlain (ParameterIds::lengthAmount, snapshot.length);
    setParameterPlain (ParameterIds::toneAmount, snapshot.tone);
    setParameterPlain (ParameterIds::outputGainDb, snapshot.output);
}

void DuvoSession::pushUndoSnapshot()
{
    undoSteps.push_back (captureSnapshot());
    redoSteps.clear();
    ++historyChanges;

    if (undoSteps.size() > maxUndoSteps)
        undoSteps.erase (undoSteps.begin());
}

bool DuvoSession::undo()
{
    return stepHistory (undoSteps, redoSteps);
}

bool DuvoSession::redo()
{
    return stepHistory (redoSteps, undoSteps);
}

bool DuvoSession::stepHistory (std::vector<StateSnapshot>& from, std::vector<StateSnapshot>& to)
{
    if (from.empty())
        return false;

    // The present state goes to the other history, so the step can be taken back.
    to.push_back (captureSnapshot());
    const auto snapshot = from.back();
    from.pop_back();
    ++historyChanges;
    applySnapshot (snapshot);

    if (onHistoryApplied)
        onHistoryApplied();

    return true;
}

bool DuvoSession::canUndo() const noexcept { return ! undoSteps.empty(); }
bool DuvoSession::canRedo() const noexcept { return ! redoSteps.empty(); }

void DuvoSession::randomizeKnobs()
{
    pushUndoSnapshot();

    auto& random = juce::Random::getSystemRandom();

    for (const auto& range : randomizeRanges)
        setParameterPlain (range.parameterId, range.low + random.nextFloat() * (range.high - range.low));
}

void DuvoSession::setParameterPlain (const juce::String& parameterId, float plainValue)
{
    auto* parameter = parameterTree.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    // A whole gesture per change, so hosts record it like a user's move of the knob.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}
