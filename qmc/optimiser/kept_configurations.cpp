#include "qmc/optimiser/kept_configurations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qmc {

double slater_jastrow_local_energy(std::span<const double> determinant_gradient, double determinant_laplacian_sum,
                                   const jastrow::Result& jastrow, double potential,
                                   std::span<double> log_psi_gradient) {
  double sum = determinant_laplacian_sum;
  for (std::size_t i = 0; i < jastrow.laplacian.size(); ++i) {
    sum += jastrow.laplacian[i];
    for (std::size_t x = 0; x < 3; ++x) {
      const double g = determinant_gradient[3 * i + x] + jastrow.gradient[3 * i + x];
      if (!log_psi_gradient.empty()) log_psi_gradient[3 * i + x] = g;
      sum += g * g;
    }
  }
  return -0.5 * sum + potential;
}

void KeptConfigurations::clear() {
  positions_.clear();
  determinant_gradient_.clear();
  jastrow_.clear();
  laplacian_sum_.clear();
  potential_.clear();
}

void KeptConfigurations::add(std::span<const double> positions, double jastrow,
                             std::span<const double> determinant_gradient, double determinant_laplacian_sum,
                             double potential) {
  positions_.insert(positions_.end(), positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(3 * electrons_));
  determinant_gradient_.insert(determinant_gradient_.end(), determinant_gradient.begin(),
                               determinant_gradient.begin() + static_cast<std::ptrdiff_t>(3 * electrons_));
  jastrow_.push_back(jastrow);
  laplacian_sum_.push_back(determinant_laplacian_sum);
  potential_.push_back(potential);
}

Reweighted KeptConfigurations::reweight(jastrow::Evaluator& evaluator) const {
  const std::size_t n = size(), width = 3 * electrons_;
  std::vector<double> log_weight(n), energy(n);
  double largest = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < n; ++k) {
    evaluator.set_positions(std::span(positions_).subspan(k * width, width));
    const jastrow::Result j = evaluator.evaluate();
    log_weight[k] = 2 * (j.total - jastrow_[k]);
    energy[k] = slater_jastrow_local_energy(std::span(determinant_gradient_).subspan(k * width, width),
                                            laplacian_sum_[k], j, potential_[k]);
    largest = std::max(largest, log_weight[k]);
  }
  Reweighted r;
  for (std::size_t k = 0; k < n; ++k) r.add(std::exp(log_weight[k] - largest), energy[k]);
  return r;
}

}  // namespace qmc
