// The ranks of a program built without MPI: this process alone.

#include <string>

#include <jastrow/error.hpp>

#include "qmc/parallel/serial_ranks.hpp"
#include "qmc/parallel/world.hpp"

namespace qmc {

const bool kBuiltWithMpi = false;

std::unique_ptr<Ranks> join_ranks(int&, char**&) {
  if (const int processes = launched_processes(); processes > 1)
    throw jastrow::UsageError("started by an MPI launcher as " + std::to_string(processes) +
                              " processes, but built without MPI: each would make the whole "
                              "run alone; run it without the launcher, or build it with MPI");
  return std::make_unique<SerialRanks>();
}

}  // namespace qmc
