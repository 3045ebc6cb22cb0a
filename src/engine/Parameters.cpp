/*
 * Builds the parameter objects and hands their ownership to the caller, with nothing shared
 * between two calls.
 */
#include "engine/Parameters.h"

#include "engine/ParameterIds.h"

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeParameter (const char* id, const char* name,
                                                          juce::NormalisableRange<float> range, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name, range, defaultValue);
}
} // namespace

std::vector<std::unique_ptr<juce::AudioParameterFloat>> makeInstrumentParameters()
{
    // Values snap to 0.1 dB. The centre lies 48 dB up a 72 dB range, so the skew is ln 0.5 / ln
    // (48 / 72), about 1.71; unskewed, the middle would be -24 dB.
    juce::NormalisableRange<float> outputRange (-60.0f, 12.0f, 0.1f);
    outputRange.setSkewForCentre (-12.0f); // -12 dB at the middle of the travel

    std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
    // The defaults are neutral: at 0 the three stages leave the signal alone, and Length at 1 lies
    // above lengthEnvelopeOffKnob.
    parameters.push_back (makeParameter (ParameterIds::transientAmount, "Transient", { 0.0f, 1.0f }, 0.0f));
    parameters.push_back (makeParameter (ParameterIds::punchAmount, "Punch", { 0.0f, 1.0f }, 0.0f));
    parameters.push_back (makeParameter (ParameterIds::lengthAmount, "Length", { 0.0f, 1.0f }, 1.0f));
    parameters.push_back (makeParameter (ParameterIds::toneAmount, "Tone", { -1.0f, 1.0f }, 0.0f));
    parameters.push_back (makeParameter (ParameterIds::outputGainDb, "Output", outputRange, 0.0f));
    return parameters;
}
