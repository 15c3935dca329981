#include "qmc/orbitals/molecular_orbitals.hpp"

#include <algorithm>

namespace qmc {

MolecularOrbitals::MolecularOrbitals(std::shared_ptr<const GaussianBasis> basis,
                                     const std::vector<std::vector<double>>& orbitals)
    : basis_(std::move(basis)), count_(static_cast<std::int32_t>(orbitals.size())) {
  const std::int32_t n = basis_->size();
  coefficients_.assign(static_cast<std::size_t>(n) * count_, 0.0);
  for (std::int32_t k = 0; k < count_; ++k)
    for (std::int32_t f = 0; f < n; ++f) coefficients_[static_cast<std::size_t>(f) * count_ + k] = orbitals[k][f];
}

std::size_t MolecularOrbitals::workspace_size() const { return 3 * static_cast<std::size_t>(count_) + 5 * kLargestShellSize; }

void MolecularOrbitals::evaluate(const std::array<double, 3>& r, std::span<double> value, std::span<double> gradient,
                                 std::span<double> laplacian, std::span<double> workspace) const {
  const std::size_t count = static_cast<std::size_t>(count_);
  double* gx = workspace.data();
  double* gy = gx + count;
  double* gz = gy + count;
  double* shell_values = gz + count;
  std::fill(value.begin(), value.end(), 0.0);
  std::fill(laplacian.begin(), laplacian.end(), 0.0);
  std::fill(gx, gx + 3 * count, 0.0);
  double* v = value.data();
  double* lap = laplacian.data();

  for (std::int32_t s = 0; s < basis_->shell_count(); ++s) {
    if (!basis_->evaluate_shell(s, r, {shell_values, 5 * kLargestShellSize})) continue;
    const std::int32_t n = basis_->function_count(s);
    const double* row = coefficients_.data() + static_cast<std::size_t>(basis_->first_function(s)) * count;
    for (std::int32_t f = 0; f < n; ++f, row += count) {
      const double chi = shell_values[f], chi_x = shell_values[n + f], chi_y = shell_values[2 * n + f],
                   chi_z = shell_values[3 * n + f], chi_lap = shell_values[4 * n + f];
      for (std::size_t k = 0; k < count; ++k) {
        v[k] += row[k] * chi;
        gx[k] += row[k] * chi_x;
        gy[k] += row[k] * chi_y;
        gz[k] += row[k] * chi_z;
        lap[k] += row[k] * chi_lap;
      }
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    gradient[3 * k] = gx[k];
    gradient[3 * k + 1] = gy[k];
    gradient[3 * k + 2] = gz[k];
  }
}

}  // namespace qmc
