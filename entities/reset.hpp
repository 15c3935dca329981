#pragma once
// The reset of a graph to its initial state, for tests: every flag false, no array with
// storage (the scratch included), every scalar zero, the fixed system, no storage fault,
// no trace and no record stream. The teardown is something else: it releases storage at
// the end of a run and leaves the flags of scalar-only providers as they are.

#include "entities/state.hpp"

namespace tavo {
void reset_core(Graph& g);
}
