#pragma once
// The [optimise] table of a run description carried out: the molecule's Jastrow
// coefficients optimised by VMC runs of the [sampling] table's walkers, from the
// coefficient file of [jastrow] or, without one, from the cusps alone (with the nuclear
// cusp term confined, qmc/optimiser/optimisation_start.hpp). After every iteration the
// coefficients that would be kept were it the last (qmc/optimiser/optimisation.hpp) are
// written to optimise.write_coefficients, so that an interrupted optimisation keeps them;
// the file is replaced whole or not at all.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/optimiser/optimisation.hpp"
#include "qmc/orbitals/molecule.hpp"
#include "qmc/run/run_description.hpp"
#include "qmc/run/vmc_report.hpp"
#include "qmc/sampler/vmc.hpp"

namespace qmc {

struct RunOptimisation {
  std::vector<double> coefficients;  ///< the kept ones, in the library's order (as written)
  OptimisationSummary summary;
};

/// An optimisation at an iteration's start, with what its report needs: a restart goes on
/// from there, redoing the iteration from its start.
struct OptimisationCheckpoint {
  OptimisationState state;
  std::vector<IterationSummary> iterations;  ///< the iterations reported before
  double seconds = 0;                         ///< the time spent before
};

/// An optimisation that goes on from a checkpoint, or that is watched.
struct OptimisationWatch {
  const OptimisationCheckpoint* resume = nullptr;  ///< null: from the start
  /// Called on every rank at every iteration's start (and the closing sample's); a throw
  /// stops the run.
  std::function<void(const OptimisationCheckpoint&)> at_start;
  /// Called on every rank at every block's end of every iteration's sampling (a collective,
  /// qmc/sampler/vmc.hpp); a throw stops the run.
  BlockEnd block_end;
};

/// Optimises with the walkers of `sampling` (the run's [sampling] table, spread over the
/// threads and ranks it gives), a collective of its ranks: every rank takes the same
/// steps, rank 0 alone writes the coefficients. `after_each` is called after every
/// iteration on every rank, once its coefficients are written. `run_file` names the
/// description in messages. Throws jastrow::InputError, before any sampling, when no
/// coefficient is free or the file cannot be written where the table says (on every
/// rank, qmc/parallel/shared_failure.hpp), and when a write fails later (on rank 0; the
/// previous file then stays as it was).
RunOptimisation run_optimisation(const Molecule& molecule, const RunDescription& run, const std::string& run_file,
                                 const SamplingSettings& sampling,
                                 const std::function<void(const IterationSummary&)>& after_each,
                                 const OptimisationWatch& watch = {});

}  // namespace qmc
