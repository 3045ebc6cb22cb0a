#include "JobOptions.h"

#include "platform/Process.h"

#include <thread>

int defaultJobs()
{
    // The cores this process is allowed on (a container or taskset may give fewer than the machine has).
    if (const auto count = allowedCores(); count > 0)
        return juce::jmin (count, maximumJobs);

    return (int) juce::jlimit (1u, (unsigned int) maximumJobs, std::thread::hardware_concurrency());
}

std::optional<int> parseJobs (const juce::String& text)
{
    const auto digits = text.trim();

    if (digits.isEmpty() || digits.length() > 4 || ! digits.containsOnly ("0123456789"))
        return {};

    const auto value = digits.getIntValue();

    if (value < 1 || value > maximumJobs)
        return {};

    return value;
}

juce::String jobsAccepted()
{
    return "a whole number of kicks to work on at once, 1 to " + juce::String (maximumJobs) + " (default "
           + juce::String (defaultJobs()) + ", one per core)";
}
