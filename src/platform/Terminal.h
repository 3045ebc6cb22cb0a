#pragma once

#include <functional>
#include <string>

/** Whether the process's standard output or error is a terminal (not a file or a pipe), for
    output meant only for a person watching. */
bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

/** Runs `call` with the process's standard error caught, and gives back the first 4 KiB or so
    of what was printed there meanwhile (for a library that explains its failures only there). A
    pipe that fills up loses the rest rather than blocking. When no pipe can be made, `call` runs
    with standard error as it is and nothing comes back. */
std::string printedOnStandardErrorBy (const std::function<void()>& call);
