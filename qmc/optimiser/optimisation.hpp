#pragma once
// The iterations of an optimisation, apart from how samples are made: a sampler (the VMC
// run) samples |Psi|^2 for given free parameters, keeps the configurations, and reweights
// them for other parameters; the optimisation turns its sums into a step chosen among a
// few shifts, adapts the shift, and reports every iteration (with the best parameters so
// far, which a caller writes out so that an interrupted optimisation keeps them).
//
// Shifts: each iteration tries the shifts a/10, a, 10 a and 100 a (a the settings' shift);
// when no candidate is fit, 1e3 a, 1e4 a and 1e5 a on the same samples, and when none of
// those is either, the parameters stay. (A shift carried from iteration to iteration drifts
// toward large values near the minimum, where the reweighted energies of the candidates
// differ by noise alone, and the optimisation stalls.)

#include <cstddef>
#include <functional>
#include <vector>

#include "qmc/optimiser/derivative_sums.hpp"
#include "qmc/optimiser/step_choice.hpp"

namespace qmc {

/// What one iteration's sampling gives.
struct SampledIteration {
  DerivativeSums sums{0};  ///< over all samples, merged in walker order
  double energy = 0;
  double energy_error = 0;
  double variance = 0;
};

class Sampler {
 public:
  virtual ~Sampler() = default;
  /// Samples |Psi|^2 at the free parameters `x`, about `samples` samples over all walkers,
  /// and keeps the configurations for reweight().
  virtual SampledIteration sample(const std::vector<double>& x, std::size_t samples) = 0;
  /// The kept configurations' reweighted sums for the free parameters `y`.
  virtual Reweighted reweight(const std::vector<double>& y) = 0;
  /// Whether the wave function can take the free parameters `y`.
  virtual bool admissible(const std::vector<double>& y) = 0;
};

/// The choices of an optimisation.
struct OptimisationSettings {
  std::size_t iterations = 12;
  std::size_t samples = 20000;      ///< per iteration, over all walkers
  Method method = Method::energy;   ///< the method of every iteration after the first ones
  std::size_t variance_steps = 0;   ///< the first iterations made by variance minimisation
  double shift = 1e-2;              ///< the middle shift a
};

/// One iteration's report.
struct IterationReport {
  std::size_t iteration = 0;  ///< from 1
  Method method = Method::energy;
  double energy = 0, energy_error = 0, variance = 0;  ///< sampled at the iteration's start parameters
  double shift = 0;        ///< the shift of the step taken (the largest tried, when none was taken)
  double step_size = 0;    ///< the length of the change of the free parameters
  bool moved = false;
  std::vector<double> parameters;       ///< the free parameters after the step
  /// The sampled parameters of the best energy so far: the lowest E + 2 error.
  std::vector<double> best_parameters;
  double best_energy = 0, best_energy_error = 0;
};

/// The optimisation at an iteration's start: all it needs to go on bit for bit (the
/// iteration's sampling is a function of the iteration and the parameters).
struct OptimisationState {
  std::size_t iteration = 1;  ///< the next to sample, from 1; iterations + 1: the closing sample
  std::vector<double> parameters;  ///< the free parameters to sample
  bool have_best = false;
  std::vector<double> best;  ///< the best parameters so far (valid when have_best)
  double best_energy = 0, best_energy_error = 0;
};

/// Runs the iterations from the free parameters `start`; `report` is called after each.
/// Returns the best parameters: those of the lowest sampled E + 2 error (the last
/// iteration's step is sampled once more at the end, so that it can count).
/// `at_start`, when given, is called at the start of each iteration and of the closing
/// sample; `resume`, when given, is a state it was called with, from which the
/// optimisation goes on instead of from `start`.
std::vector<double> optimise(Sampler& sampler, const std::vector<double>& start, const OptimisationSettings& settings,
                             const std::function<void(const IterationReport&)>& report,
                             const std::function<void(const OptimisationState&)>& at_start = {},
                             const OptimisationState* resume = nullptr);

}  // namespace qmc
