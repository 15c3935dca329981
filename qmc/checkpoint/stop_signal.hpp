#pragma once
// SIGTERM, SIGINT and SIGUSR1 as a request to stop at the next block's end, with a
// checkpoint: the handler only remembers the signal, which the run looks at between
// blocks. It then gives SIGTERM and SIGINT back their default action, so that a second one
// stops the process at once (the checkpoint on the disk is whole at any moment:
// qmc/checkpoint/checkpoint_file.hpp).
//
// SIGUSR1 is the stop of a run under mpirun: Open MPI's mpirun passes SIGUSR1 on to every
// rank and waits for them, returning their status (128 + 10); SIGTERM sent to mpirun
// itself makes it send SIGTERM to the ranks, SIGKILL them a second later
// (odls_base_sigkill_timeout), whatever they are doing, and exit 1.

namespace qmc {

/// Installs the handler for SIGTERM, SIGINT and SIGUSR1.
void catch_stop_signals();

/// The signal that asked to stop, or 0.
int stop_signal();

/// The signal's name as a message says it: "SIGTERM", "SIGINT", "SIGUSR1".
const char* stop_signal_name(int signal);

}  // namespace qmc
