#pragma once
// The ranks of the program's run. A program started by an MPI launcher (mpirun) runs among
// all the launcher's processes when it is built with MPI; started without one, it is this
// process alone and MPI is never set up, so that it runs exactly as a program without MPI.

#include <memory>

#include "qmc/parallel/ranks.hpp"

namespace qmc {

/// Whether the program was built with MPI (the build's JASTROW_MPI).
extern const bool kBuiltWithMpi;

/// The number of processes the MPI launcher started, read from what it puts in each
/// process's environment; 0 when no launcher started this one.
int launched_processes();
/// This process's number among them, from the same environment; 0 without a launcher.
int launched_rank();

/// The ranks this process runs among (see above); MPI, when set up here, is finished when
/// the object is destroyed. Throws jastrow::UsageError for a launcher's several processes
/// in a program built without MPI, each of which would make the whole run alone.
std::unique_ptr<Ranks> join_ranks(int& argc, char**& argv);

}  // namespace qmc
