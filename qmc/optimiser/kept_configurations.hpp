#pragma once
// The configurations of one iteration's sampling, kept for correlated sampling: each with
// what the local energy takes from outside the Jastrow factor (the determinants' gradient
// of ln |D| and lapl D / D of every electron, the potential) and the J it was sampled
// with. Another set of coefficients then needs only the Jastrow factor at the kept
// positions: the weight |Psi'/Psi|^2 = exp(2 (J' - J)) and the local energy with J'
// (qmc/hamiltonian/local_energy.hpp).

#include <cstddef>
#include <span>
#include <vector>

#include <jastrow/evaluator.hpp>

#include "qmc/optimiser/step_choice.hpp"

namespace qmc {

class KeptConfigurations {
 public:
  explicit KeptConfigurations(std::size_t electrons) : electrons_(electrons) {}

  std::size_t size() const { return jastrow_.size(); }
  void clear();
  /// Keeps one configuration: 3 * electrons positions and determinant gradients, one
  /// lapl D / D per electron.
  void add(std::span<const double> positions, double jastrow, std::span<const double> determinant_gradient,
           std::span<const double> determinant_laplacian, double potential);
  /// For the parameters the evaluator has (the caller sets them; its positions are
  /// changed): each kept configuration's 2 (J' - J) and local energy, appended in the order
  /// kept.
  void evaluate(jastrow::Evaluator& evaluator, std::vector<double>& log_weights, std::vector<double>& energies) const;
  /// The reweighted sums of this set alone.
  Reweighted reweight(jastrow::Evaluator& evaluator) const;

 private:
  std::size_t electrons_;
  std::vector<double> positions_, determinant_gradient_, determinant_laplacian_, jastrow_, potential_;
};

/// The reweighted sums, in order, of configurations with the given 2 (J' - J) and local
/// energies. The weights are scaled by the largest, which changes neither the energy nor
/// the effective fraction and keeps them finite.
Reweighted reweighted_sums(std::span<const double> log_weights, std::span<const double> energies);

}  // namespace qmc
