#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/* The options analyse and render share for long runs: how many kicks at once, and whether to
   show progress. */

/** Most kicks worked on at once; more threads than that only cost memory. */
constexpr int maximumJobs = 1024;

/** One job per core this process may run on. */
int defaultJobs();

/** The number after --jobs or -j: a whole number from 1 to maximumJobs, or nothing. */
std::optional<int> parseJobs (const juce::String& text);

/** What --jobs accepts, for the message that refuses anything else. */
juce::String jobsAccepted();
