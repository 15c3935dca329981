#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "qmc/parallel/world.hpp"

namespace qmc {

namespace {

/// The first of the variables that holds a whole number >= `least`, else -1.
template <std::size_t N>
int launcher_number(const char* const (&names)[N], long least) {
  for (const char* name : names) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      char* end = nullptr;
      const long number = std::strtol(value, &end, 10);
      if (*end == '\0' && number >= least && number <= 1L << 30) return static_cast<int>(number);
    }
  }
  return -1;
}

}  // namespace

// Open MPI's launcher, then the PMI of MPICH's (and of srun --mpi=pmi2). Not a batch
// system's own variables (SLURM_NTASKS): a batch job's script has them too, where the
// program runs alone.
int launched_processes() {
  constexpr const char* kNames[] = {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE"};
  return std::max(0, launcher_number(kNames, 1));
}

int launched_rank() {
  constexpr const char* kNames[] = {"OMPI_COMM_WORLD_RANK", "PMI_RANK"};
  return std::max(0, launcher_number(kNames, 0));
}

}  // namespace qmc
