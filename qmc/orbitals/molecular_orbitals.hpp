#pragma once
// Molecular orbitals: linear combinations of the functions of a Gaussian basis,
//   phi_k(r) = sum_f C[f][k] chi_f(r),
// with their gradients and Laplacians from those of the basis functions. At each point
// every shell is evaluated once, shells beyond their radius are skipped (their functions
// are below the bound of qmc/orbitals/gaussian_basis.hpp there), and each function that
// remains adds its row of coefficients, scaled by its five values, to the orbitals. The
// rows are padded with zeros to a multiple of kOrbitalLanes, so that the products run on
// whole vectors.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qmc/orbitals/gaussian_basis.hpp"
#include "qmc/orbitals/molecule.hpp"

namespace qmc {

/// The orbitals' rows are padded to a multiple of this: eight doubles, one AVX-512 vector.
inline constexpr std::int32_t kOrbitalLanes = 8;

class MolecularOrbitals final : public OrbitalSet {
 public:
  /// orbitals[k] holds the basis->size() coefficients of orbital k.
  MolecularOrbitals(std::shared_ptr<const GaussianBasis> basis, const std::vector<std::vector<double>>& orbitals);

  std::int32_t count() const override { return count_; }
  std::size_t workspace_size() const override;
  void evaluate(const std::array<double, 3>& r, std::span<double> value, std::span<double> gradient,
                std::span<double> laplacian, std::span<double> workspace) const override;

  const GaussianBasis& basis() const { return *basis_; }
  /// Basis function f's coefficient in orbital k.
  double coefficient(std::int32_t f, std::int32_t k) const {
    return coefficients_[static_cast<std::size_t>(f) * padded_count_ + k];
  }

 private:
  std::shared_ptr<const GaussianBasis> basis_;
  std::int32_t count_;
  std::int32_t padded_count_;  ///< count_ rounded up to a multiple of kOrbitalLanes
  std::vector<double> coefficients_;  ///< [f * padded_count_ + k]: function f's coefficient in orbital k (0 beyond count_)
};

}  // namespace qmc
