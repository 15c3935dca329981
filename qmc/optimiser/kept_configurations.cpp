/*
 * Stores sampled configurations in flat arrays and re-evaluates them for other Jastrow parameters.
 * Configuration k occupies the k-th block of each array, and evaluate combines its stored
 * determinant part and potential with a freshly computed Jastrow part. The resulting log weights
 * and energies go to reweighted_sums, which scales and accumulates them.
 */
#include "qmc/optimiser/kept_configurations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qmc/hamiltonian/local_energy.hpp"

namespace qmc {

// The arrays must be emptied together, because size() looks at jastrow_ alone while the offsets
// apply to the others.
void KeptConfigurations::clear() {
  positions_.clear();
  determinant_gradient_.clear();
  determinant_laplacian_.clear();
  jastrow_.clear();
  potential_.clear();
}

void KeptConfigurations::add(std::span<const double> positions, double jastrow,
                             std::span<const double> determinant_gradient,
                             std::span<const double> determinant_laplacian, double potential) {
  // The spans must hold at least this many values; anything beyond is ignored. With 2 electrons,
  // configuration 3 starts at index 18 of the positions and 6 of the Laplacians.
  const auto width = static_cast<std::ptrdiff_t>(3 * electrons_);
  positions_.insert(positions_.end(), positions.begin(), positions.begin() + width);
  determinant_gradient_.insert(determinant_gradient_.end(), determinant_gradient.begin(),
                               determinant_gradient.begin() + width);
  determinant_laplacian_.insert(determinant_laplacian_.end(), determinant_laplacian.begin(),
                                determinant_laplacian.begin() + static_cast<std::ptrdiff_t>(electrons_));
  jastrow_.push_back(jastrow);
  potential_.push_back(potential);
}

void KeptConfigurations::evaluate(jastrow::Evaluator& evaluator, std::vector<double>& log_weights,
                                  std::vector<double>& energies) const {
  const std::size_t n = electrons_, width = 3 * n;
  std::vector<double> gradient(width), laplacian(n);
  for (std::size_t k = 0; k < size(); ++k) {
    evaluator.set_positions(std::span(positions_).subspan(k * width, width));
    const jastrow::Terms j = evaluator.evaluate(gradient, laplacian);
    // Kept as a logarithm because the exponential could overflow before the largest is known.
    // Unchanged parameters give 0.
    log_weights.push_back(2 * (j.total - jastrow_[k]));
    energies.push_back(kinetic_energy(std::span(determinant_gradient_).subspan(k * width, width),
                                      std::span(determinant_laplacian_).subspan(k * n, n), gradient, laplacian) +
                       potential_[k]);
  }
}

Reweighted KeptConfigurations::reweight(jastrow::Evaluator& evaluator) const {
  std::vector<double> log_weights, energies;
  // The scaling uses this set's own largest weight, so raw weight sums from separate calls are not
  // on a common scale.
  evaluate(evaluator, log_weights, energies);
  return reweighted_sums(log_weights, energies);
}

Reweighted reweighted_sums(std::span<const double> log_weights, std::span<const double> energies) {
  double largest = -std::numeric_limits<double>::infinity();
  for (double l : log_weights) largest = std::max(largest, l);
  Reweighted r;
  // Log weights 800 and 798 become weights 1 and about 0.135, though exp(800) itself overflows a
  // double. Empty input skips the loop and returns the initial Reweighted.
  for (std::size_t k = 0; k < log_weights.size(); ++k) r.add(std::exp(log_weights[k] - largest), energies[k]);
  return r;
}

}  // namespace qmc
