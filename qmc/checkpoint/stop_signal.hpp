#pragma once
// SIGTERM and SIGINT as a request to stop at the next block's end, with a checkpoint: the
// handler only remembers the signal, which the run looks at between blocks. It then gives
// the signal back its default action, so that a second one stops the process at once (the
// checkpoint on the disk is whole at any moment: qmc/checkpoint/checkpoint_file.hpp).

namespace qmc {

/// Installs the handler for SIGTERM and SIGINT.
void catch_stop_signals();

/// The signal that asked to stop, or 0.
int stop_signal();

/// The signal's name as a message says it: "SIGTERM", "SIGINT".
const char* stop_signal_name(int signal);

}  // namespace qmc
