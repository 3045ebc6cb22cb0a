#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The instrument's five parameters, made fresh with their names, ranges and defaults, in the
    order of ParameterIds. The processor's layout holds one set; duvo-cli checks and snaps its
    values with another, without building a processor. */
std::vector<std::unique_ptr<juce::AudioParameterFloat>> makeInstrumentParameters();
