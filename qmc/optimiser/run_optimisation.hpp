#pragma once
// The [optimise] table of a run description carried out: the molecule's Jastrow
// coefficients optimised by VMC runs of the [sampling] table's walkers, from the
// coefficient file of [jastrow] or, without one, from the cusps alone (with the nuclear
// cusp term confined, qmc/optimiser/optimisation_start.hpp). After every iteration the
// best coefficients so far are written to optimise.write_coefficients, so that an
// interrupted optimisation keeps them; the file is replaced whole or not at all.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/orbitals/molecule.hpp"
#include "qmc/run/run_description.hpp"
#include "qmc/run/vmc_report.hpp"

namespace qmc {

struct RunOptimisation {
  std::vector<double> coefficients;  ///< the best found, in the library's order (as written)
  OptimisationSummary summary;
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
                                 const std::function<void(const IterationSummary&)>& after_each);

}  // namespace qmc
