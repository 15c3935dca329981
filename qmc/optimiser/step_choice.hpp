#pragma once
// The choice of a step among a few shifts by correlated sampling: each shift's step is
// judged on the same configurations, reweighted by |Psi_new / Psi_old|^2, and the lowest
// reweighted energy (or variance, for variance minimisation) wins. A candidate whose
// weights are too uneven for the samples to judge it (an effective sample size below
// half the samples) or whose parameters are not admissible is passed over.

#include <functional>
#include <span>
#include <vector>

#include "qmc/optimiser/derivative_sums.hpp"

namespace qmc {

/// What the samples give for candidate parameters: sums of w, w E, w E^2 and w^2 with
/// w = |Psi_candidate / Psi_sampled|^2 and E the candidate's local energy, in sample order.
struct Reweighted {
  double samples = 0;
  double w = 0, w_e = 0, w_e2 = 0, w2 = 0;
  void add(double weight, double energy);
  void add(const Reweighted& other);
  double energy() const { return w_e / w; }
  double variance() const { return w_e2 / w - energy() * energy(); }
  /// (sum w)^2 / sum w^2 over the number of samples: 1 for equal weights.
  double effective_fraction() const { return w * w / w2 / samples; }
};

enum class Method { energy, variance };

/// One candidate step.
struct Candidate {
  double shift = 0;
  bool judged = false;             ///< false: no step, or parameters not admissible
  std::vector<double> parameters;  ///< the free parameters after the step
  Reweighted estimate;
};

struct Choice {
  bool moved = false;  ///< false: no candidate was fit; the parameters stay
  double shift = 0;
  std::vector<double> parameters;  ///< the chosen free parameters (the current ones when !moved)
  double step_size = 0;            ///< the Euclidean length of the change
  std::vector<Candidate> candidates;
};

/// Makes the step of each shift from `current` (free parameters), estimates each by
/// `estimate`, and chooses. `admissible` tells parameters the wave function can take.
Choice choose_step(const DerivativeSums& sums, std::span<const double> current, std::span<const double> shifts,
                   Method method, const std::function<Reweighted(const std::vector<double>&)>& estimate,
                   const std::function<bool(const std::vector<double>&)>& admissible);

}  // namespace qmc
