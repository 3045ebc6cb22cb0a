// Feeds arbitrary blocks to DuvoAudioProcessor::setStateInformation, the one place a host hands
// us bytes from a project file. An input that starts like a state block ('V') is used as the raw
// block; anything else is taken as XML text and wrapped in a correct header, so the fuzzer
// reaches the state reader itself without first having to guess the header. Saved-state
// fixtures of either kind serve as seeds as they are.

#include "engine/ApproximatelyEqual.h"
#include "engine/ParameterIds.h"
#include "plugin/DuvoAudioProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
DuvoAudioProcessor& processor()
{
    // Made once and never destroyed: JUCE's shutdown at exit would otherwise run after statics
    // it needs are gone. Both stay reachable, so the leak checker says nothing.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new DuvoAudioProcessor();
    juce::ignoreUnused (juceInitialiser);
    return *instance;
}

juce::MemoryBlock wrapAsState (const uint8_t* text, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    out.flush();
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 20)
        return 0;

    auto& p = processor();

    if (data[0] == 'V')
    {
        p.setStateInformation (data, (int) size);
    }
    else
    {
        const auto block = wrapAsState (data, size);
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Whatever the block held, every parameter must stay a usable number inside its range.
    for (const auto* id : { ParameterIds::transientAmount, ParameterIds::punchAmount, ParameterIds::lengthAmount,
                            ParameterIds::toneAmount, ParameterIds::outputGainDb })
    {
        const auto value = p.parameters().getRawParameterValue (id)->load();
        const auto range = p.parameters().getParameterRange (id);

        if (! std::isfinite (value) || value < range.start || value > range.end)
            std::abort();
    }

    if (! (approximatelyEqual (p.session().uiScale(), 0.75f) || approximatelyEqual (p.session().uiScale(), 1.0f)))
        std::abort();

    return 0;
}
