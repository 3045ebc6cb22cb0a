#pragma once

#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>

/*  For the floor's own files only: the few steps each system does its own way that the shared
    files of the floor call. */

/** Creates one folder whose parent exists. Returns 0, or the error number (EEXIST when
    anything already has the name). */
int makeOneFolder (const juce::File& folder);

/** Sets what openRegularFile reports, where it was asked for. */
inline void reportRegularFileStatus (RegularFileStatus* status, int* errorNumber, RegularFileStatus value, int error)
{
    if (status != nullptr)
        *status = value;

    if (errorNumber != nullptr)
        *errorNumber = error;
}
