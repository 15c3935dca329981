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

/// Optimises on `threads` threads; `after_each` is called after every iteration, once its
/// coefficients are written. `run_file` names the description in messages. Throws
/// jastrow::InputError, before any sampling, when no coefficient is free or the file
/// cannot be written where the table says, and when a write fails later (the previous
/// file then stays as it was).
RunOptimisation run_optimisation(const Molecule& molecule, const RunDescription& run, const std::string& run_file,
                                 std::int32_t threads, const std::function<void(const IterationSummary&)>& after_each);

}  // namespace qmc
