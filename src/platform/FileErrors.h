#pragma once

#include <juce_core/juce_core.h>

/** A system error number in the words a status message uses: "disk full", "permission denied",
    "read-only disk", or the system's own text in lower case. */
juce::String describeFileError (int errorNumber);

/** The system's own text for an error number, in lower case ("no such file or directory"). */
juce::String systemErrorText (int errorNumber);

/** Creates the folder and its missing parents. Returns 0, or the error number of the step that
    failed (ENOTDIR when a file stands where a folder should be). */
int makeFolders (const juce::File& folder);
