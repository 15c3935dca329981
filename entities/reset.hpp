#pragma once
// The reset to the initial state of the process, for tests: every flag false, no array
// with storage, every scalar zero, the system's own sizes, no storage fault and no trace.
// The teardown is something else: it releases storage at the end of a run and leaves the
// flags of scalar-only providers as they are.

namespace tavo {
void reset_core();
}
