/*
 * Evaluates linear combinations of basis functions and their derivatives at one point, in two
 * passes. The first packs the five values of each function in reach at the front of the caller's
 * workspace and records which functions they are. The second reads those records once per block of
 * orbitals, against coefficients that the constructor laid out in the same order.
 */
#include "qmc/orbitals/molecular_orbitals.hpp"

namespace qmc {

MolecularOrbitals::MolecularOrbitals(std::shared_ptr<const GaussianBasis> basis,
                                     const std::vector<std::vector<double>>& orbitals)
    : basis_(std::move(basis)),
      count_(static_cast<std::int32_t>(orbitals.size())),
      padded_count_((count_ + kOrbitalLanes - 1) / kOrbitalLanes * kOrbitalLanes) {
  const std::int32_t n = basis_->size();
  // Zeros fill the lanes past count_, so that the last block can be summed at full width. With 20
  // orbitals of 10 functions, 320 doubles are held, and function 3 of orbital 18 stands at (1 * 10
  // + 3) * 16 + 2 = 210.
  coefficients_.assign(static_cast<std::size_t>(n) * padded_count_, 0.0);
  for (std::int32_t k = 0; k < count_; ++k)
    for (std::int32_t f = 0; f < n; ++f)
      coefficients_[coefficient_index(f, k)] = orbitals[k][f];
}

std::size_t MolecularOrbitals::workspace_size() const {
  // Enough for a point that every shell reaches: five doubles per function, then two per shell for
  // its range.
  return 5 * static_cast<std::size_t>(basis_->size()) + 2 * static_cast<std::size_t>(basis_->shell_count());
}

void MolecularOrbitals::evaluate(const std::array<double, 3>& r, std::span<double> value, std::span<double> gradient,
                                 std::span<double> laplacian, std::span<double> workspace) const {
  // The functions of the shells within reach, five values each ([5 j + q] for the j-th of
  // them: value, d/dx, d/dy, d/dz, Laplacian), and the ranges of functions they are
  // (first function, number of functions), as doubles.
  double* const values = workspace.data();
  double* const ranges = values + 5 * static_cast<std::size_t>(basis_->size());
  std::size_t active = 0, range_count = 0;
  for (std::int32_t s = 0; s < basis_->shell_count(); ++s) {
    const std::int32_t n = basis_->function_count(s);
    // A skipped shell leaves active as it is, so the next shell writes to the same place and the
    // values stay without gaps.
    if (!basis_->evaluate_shell(s, r, {values + 5 * active, 5 * static_cast<std::size_t>(n)})) continue;
    active += static_cast<std::size_t>(n);
    ranges[2 * range_count] = basis_->first_function(s);
    ranges[2 * range_count + 1] = n;
    ++range_count;
  }

  // The orbitals, kOrbitalLanes at a time, each sum held in a vector.
  const std::size_t padded = static_cast<std::size_t>(padded_count_);
  const std::size_t count = static_cast<std::size_t>(count_);
  const auto basis_size = static_cast<std::size_t>(basis_->size());
  for (std::size_t block = 0; block < padded; block += kOrbitalLanes) {
    double v[kOrbitalLanes] = {}, gx[kOrbitalLanes] = {}, gy[kOrbitalLanes] = {}, gz[kOrbitalLanes] = {},
           lap[kOrbitalLanes] = {};
    // Each block reads the packed values again from the start; chi runs on across the ranges,
    // while row jumps to each range's first function.
    const double* chi = values;
    for (std::size_t range = 0; range < range_count; ++range) {
      const auto first = static_cast<std::size_t>(ranges[2 * range]);
      const auto n = static_cast<std::size_t>(ranges[2 * range + 1]);
      // block is already a multiple of kOrbitalLanes, so this is coefficient_index(first, block):
      // for block 16, 10 functions and first 3, 160 + 48 = 208.
      const double* row = coefficients_.data() + (block * basis_size + first * kOrbitalLanes);
      for (std::size_t f = 0; f < n; ++f, row += kOrbitalLanes, chi += 5) {
        const double c0 = chi[0], c1 = chi[1], c2 = chi[2], c3 = chi[3], c4 = chi[4];
        for (std::size_t k = 0; k < kOrbitalLanes; ++k) {
          v[k] += row[k] * c0;
          gx[k] += row[k] * c1;
          gy[k] += row[k] * c2;
          gz[k] += row[k] * c3;
          lap[k] += row[k] * c4;
        }
      }
    }
    // The padded lanes' sums are dropped, as the outputs have no room for them: of 20 orbitals,
    // the second block writes four.
    for (std::size_t k = 0; k < kOrbitalLanes && block + k < count; ++k) {
      const std::size_t orbital = block + k;
      value[orbital] = v[k];
      gradient[3 * orbital] = gx[k];
      gradient[3 * orbital + 1] = gy[k];
      gradient[3 * orbital + 2] = gz[k];
      laplacian[orbital] = lap[k];
    }
  }
}

}  // namespace qmc
