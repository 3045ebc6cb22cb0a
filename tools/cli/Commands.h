#pragma once

#include "CommandLine.h"

/* The duvo-cli commands. Each takes the arguments that follow its name and returns the
   process exit code: 0 done, 1 some input could not be used, 2 bad usage. */

/** Measures the recorded pitch of kick files and folders. */
int runAnalyse (const Arguments& args);

/** Renders a kick through the instrument offline. */
int runRender (const Arguments& args);
