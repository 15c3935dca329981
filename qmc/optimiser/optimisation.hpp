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
//
// The coefficients kept: the mean of the free parameters after the steps of the last
// iterations (kept_window), sampled once more at the end on fresh samples. No sampled
// energy chooses them, so no lucky sample can win: picking the lowest of several noisy
// energies picks the one the noise put lowest, and its error bar then flatters it. The
// closing sample is independent of the choice, so its energy and error are those of the
// kept coefficients. (Near the minimum the steps scatter about it by the noise of their
// samples; their mean scatters less.)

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
  bool error_converged = true;  ///< whether the reblocking of the error levelled off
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

/// The number of last iterations whose steps' mean is kept: a third of them, from 1 to 4.
std::size_t kept_window(std::size_t iterations);

/// One iteration's report.
struct IterationReport {
  std::size_t iteration = 0;  ///< from 1
  Method method = Method::energy;
  double energy = 0, energy_error = 0, variance = 0;  ///< sampled at the iteration's start parameters
  bool error_converged = true;  ///< whether the reblocking of energy_error levelled off
  double shift = 0;        ///< the shift of the step taken (the largest tried, when none was taken)
  double step_size = 0;    ///< the length of the change of the free parameters
  bool moved = false;
  std::vector<double> parameters;  ///< the free parameters after the step
  /// The free parameters to keep were the optimisation to end here: before the last
  /// kept_window iterations the parameters after the step, within them the mean of the
  /// parameters after their steps so far.
  std::vector<double> kept_parameters;
};

/// The optimisation at an iteration's start: all it needs to go on bit for bit (the
/// iteration's sampling is a function of the iteration and the parameters).
struct OptimisationState {
  std::size_t iteration = 1;  ///< the next to sample, from 1; iterations + 1: the closing sample
  std::vector<double> parameters;  ///< the free parameters to sample
  /// The mean of the parameters after the steps of the kept iterations before this one
  /// (valid when have_kept: some of them are done); their number follows from `iteration`.
  bool have_kept = false;
  std::vector<double> kept;
};

/// The end of an optimisation.
struct Optimised {
  std::vector<double> parameters;  ///< the free parameters kept
  /// The iterations whose steps' mean they are (first..last, from 1); 0, 0 without
  /// iterations: the start.
  std::size_t first_kept = 0, last_kept = 0;
  /// The closing sample of the kept parameters: their energy, its error and the variance.
  SampledIteration closing;
};

/// Runs the iterations from the free parameters `start`; `report` is called after each.
/// Returns the parameters kept (the mean of the last kept_window iterations' steps) with
/// their closing sample. Without iterations the start is kept, and sampled.
/// `at_start`, when given, is called at the start of each iteration and of the closing
/// sample; `resume`, when given, is a state it was called with, from which the
/// optimisation goes on instead of from `start`.
Optimised optimise(Sampler& sampler, const std::vector<double>& start, const OptimisationSettings& settings,
                   const std::function<void(const IterationReport&)>& report,
                   const std::function<void(const OptimisationState&)>& at_start = {},
                   const OptimisationState* resume = nullptr);

}  // namespace qmc
