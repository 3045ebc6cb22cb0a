#pragma once

/* Ctrl-C (SIGINT) and SIGTERM during a run: instead of dying with a kick half written, the run
   is asked to stop. Kicks in flight are discarded before they are written (a temporary file is
   always removed by its writer), finished files stay, and the command exits 128 + the signal
   (130, 143), as a shell reports a process the signal ended. */

/** Catches SIGINT and SIGTERM from now on; one the parent set to be ignored stays ignored. */
void catchInterrupts();

/** The signal that asked the run to stop, or 0. Any thread. */
int interruptingSignal() noexcept;

/** The exit code for a run that `interruptingSignal` stopped. */
inline int exitCodeForSignal (int signal) noexcept { return 128 + signal; }
