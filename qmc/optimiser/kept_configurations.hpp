#pragma once
// The configurations of one iteration's sampling, kept for correlated sampling: each with
// what the local energy takes from outside the Jastrow factor (the gradient of the
// determinants' logarithm for every electron, the sum of its Laplacians, the potential)
// and the J it was sampled with. Another set of coefficients then needs only the Jastrow
// factor at the kept positions: the weight |Psi'/Psi|^2 = exp(2 (J' - J)) and the local
// energy E' = -1/2 sum_i (lapl_i ln D + lapl_i J' + |grad_i ln D + grad_i J'|^2) + V.

#include <cstddef>
#include <span>
#include <vector>

#include <jastrow/evaluator.hpp>

#include "qmc/optimiser/step_choice.hpp"

namespace qmc {

/// The local energy of a Slater-Jastrow configuration, and grad_i ln Psi into
/// `log_psi_gradient` (3 values per electron; not written when empty).
double slater_jastrow_local_energy(std::span<const double> determinant_gradient, double determinant_laplacian_sum,
                                   const jastrow::Result& jastrow, double potential,
                                   std::span<double> log_psi_gradient = {});

class KeptConfigurations {
 public:
  explicit KeptConfigurations(std::size_t electrons) : electrons_(electrons) {}

  std::size_t size() const { return jastrow_.size(); }
  void clear();
  /// Keeps one configuration: 3 * electrons positions and determinant gradients.
  void add(std::span<const double> positions, double jastrow, std::span<const double> determinant_gradient,
           double determinant_laplacian_sum, double potential);
  /// The reweighted sums, in the order kept, for the parameters the evaluator has (the
  /// caller sets them); its positions are changed. The weights are scaled by the largest,
  /// which changes neither the energy nor the effective fraction and keeps them finite.
  Reweighted reweight(jastrow::Evaluator& evaluator) const;

 private:
  std::size_t electrons_;
  std::vector<double> positions_, determinant_gradient_, jastrow_, laplacian_sum_, potential_;
};

}  // namespace qmc
