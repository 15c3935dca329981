#pragma once
// Molecular orbitals: linear combinations of the functions of a Gaussian basis,
//   phi_k(r) = sum_f C[f][k] chi_f(r),
// with their gradients and Laplacians from those of the basis functions. At each point
// every shell is evaluated once, shells beyond their radius are skipped (their functions
// are below the bound of qmc/orbitals/gaussian_basis.hpp there), and each function that
// remains adds its row of coefficients, scaled by its five values, to the orbitals. The
// orbitals are taken kOrbitalLanes at a time (the last block padded with zero
// coefficients), so that the products run on whole vectors over rows stored in the order
// they are read.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qmc/orbitals/gaussian_basis.hpp"
#include "qmc/orbitals/molecule.hpp"

namespace qmc {

/// The orbitals summed at once: sixteen, two AVX-512 vectors for each of the five sums
/// (measured: twice as fast as eight for benzene and anthracene, no faster at 32).
inline constexpr std::int32_t kOrbitalLanes = 16;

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
  double coefficient(std::int32_t f, std::int32_t k) const { return coefficients_[coefficient_index(f, k)]; }

 private:
  std::shared_ptr<const GaussianBasis> basis_;
  std::int32_t count_;
  std::int32_t padded_count_;  ///< count_ rounded up to a multiple of kOrbitalLanes
  /// Function f's coefficient in orbital k at [(b * size + f) * kOrbitalLanes + k - b kOrbitalLanes]
  /// for the block b = k / kOrbitalLanes of orbitals (size: the basis's; 0 beyond count_):
  /// each block's rows one after the other, as the sums read them.
  std::vector<double> coefficients_;
  /// Where function f's coefficient in orbital k stands in coefficients_.
  std::size_t coefficient_index(std::int32_t f, std::int32_t k) const {
    const auto block = static_cast<std::size_t>(k / kOrbitalLanes);
    return (block * basis_->size() + static_cast<std::size_t>(f)) * kOrbitalLanes + k % kOrbitalLanes;
  }
};

}  // namespace qmc
