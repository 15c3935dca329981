#pragma once
// What jastrow-qmc writes: the summary for people, the progress lines and the JSON record.

#include <cstdint>
#include <string>
#include <vector>

#include "qmc/molden/molden_conventions.hpp"
#include "qmc/orbitals/molecule.hpp"
#include "qmc/run/dmc_report.hpp"
#include "qmc/run/run_description.hpp"
#include "qmc/sampler/vmc.hpp"

namespace qmc {

/// One iteration of an optimisation as the report gives it.
struct IterationSummary {
  std::size_t iteration = 0, iterations = 0;  ///< from 1, of how many
  std::string method;                         ///< "energy" or "variance"
  double energy = 0, energy_error = 0, variance = 0;  ///< sampled at the iteration's start
  bool error_converged = true;  ///< whether the reblocking of energy_error levelled off
  std::size_t samples = 0;
  bool moved = false;  ///< false: no shift gave a fit step, the coefficients stayed
  double step_size = 0, shift = 0;
};

/// The optimisation before a run, when there was one.
struct OptimisationSummary {
  std::vector<IterationSummary> iterations;
  std::string coefficients;  ///< the file the kept coefficients were written to
  double seconds = 0;
  /// The coefficients kept: the mean of the steps of iterations first_kept..last_kept,
  /// and their closing sample (its samples, energy, error and whether the error levelled
  /// off).
  std::size_t first_kept = 0, last_kept = 0;
  std::size_t kept_samples = 0;
  double kept_energy = 0, kept_energy_error = 0;
  bool kept_error_converged = true;
};

/// A finished run, with what the report says about it.
struct VmcReport {
  const Molecule* molecule = nullptr;
  const RunDescription* run = nullptr;
  std::string orbitals;     ///< the Molden file as the description names it
  const MoldenConvention* convention = nullptr;  ///< the one the file was read in; none: not named
  std::string jastrow;      ///< what the Jastrow factor is: "off", "cusp coefficients", "coefficients from FILE"
  VmcResult result;
  double seconds = 0;
  std::int32_t threads = 1;   ///< per rank
  /// The ranks of the run; above 1, the report names them and the seconds spent gathering
  /// the walkers' sums and waiting for the slowest rank before each gather (the record's
  /// "ranks", "gather_seconds" and "wait_seconds", which a run without ranks leaves out,
  /// as it is). Rank 0's seconds, over the whole run (the optimisation's too; in the record
  /// of a run with a DMC, the DMC's too, whose every generation gathers).
  std::int32_t ranks = 1;
  double gather_seconds = 0, wait_seconds = 0;
  const OptimisationSummary* optimisation = nullptr;  ///< none: a run of the given coefficients
  const DmcReport* dmc = nullptr;                     ///< the DMC after the VMC, when there was one
};

/// The run's efficiency kappa = 1 / (sigma^2 t), in hartree^-2 s^-1: sigma the energy's
/// error bar, t the seconds of the sampling (an optimisation before it left out).
double efficiency(const VmcReport& report);
/// The first number of the report that is not finite, as "the energy = nan"; empty when
/// every number is finite. A run whose report has one is a failure, never a result.
std::string non_finite_result(const VmcReport& report);

/// An iteration's line on standard output.
std::string iteration_text(const IterationSummary& iteration);
/// The summary on standard output.
std::string summary_text(const VmcReport& report);
/// With more ranks than walkers, "2 of the 8 ranks without walkers (6 walkers)": the
/// summary and the note at the start say so; else "".
std::string ranks_without_walkers_text(int ranks, std::int32_t walkers);
/// The text of an error bar whose reblocking did not level off, after the number.
extern const char* const kNotLevelledOff;

/// The line of the kept coefficients: "kept:        the mean of the steps of iterations
/// 9-12, sampled again: energy -76.391 +/- 0.011 hartree (20000 samples)".
std::string kept_text(const OptimisationSummary& summary);

/// The JSON record of --json.
std::string json_text(const VmcReport& report);
/// A progress line after `done` of `blocks` blocks (0: the warm-up's end).
std::string progress_text(std::int32_t done, std::int32_t blocks, const std::vector<double>& block_energies,
                          double step);

}  // namespace qmc
