#pragma once
// The check that a Molden file's occupied orbitals of one spin are orthonormal under the
// overlap of the basis as read: C^T S C is the identity. Every self-consistent-field program
// writes such orbitals, in its own convention (qmc/molden/molden_conventions.hpp); read in
// another, or flagged spherical where they were written cartesian, or edited, they are other
// functions than their writer's, and fail the check instead of being read silently wrong.
// The reader takes the first known convention under which they pass.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qmc/molden/molden_conventions.hpp"
#include "qmc/molden/molden_file.hpp"
#include "qmc/orbitals/gaussian_basis.hpp"

namespace qmc {

/// The largest deviation of an element of C^T S C from the identity that is accepted.
/// Rounding stays far below it: psi4's and NWChem's files, with 10 and more significant
/// digits, are within 1e-10 of the identity in their conventions, and anthracene's orbitals
/// in cc-pVDZ (246 functions) rounded to 6 decimals within 4e-6. The other conventions move
/// them by 5e-4 and more (measured: 1.2e-3 NWChem's water in cc-pVDZ read with normalised
/// primitives, 9e-3 its water in 6-31G* and 5.5e-4 its OH radical, whose d functions add
/// little, read with the format's cartesian d functions).
inline constexpr double kOrthonormalityTolerance = 1e-4;

/// How far occupied orbitals are from orthonormal.
struct Orthonormality {
  /// The largest deviation of an element of C^T S C from the identity (HUGE_VAL for one
  /// that is not a number).
  double largest_deviation = 0;
  /// Where not orthonormal, the first orbital Q of a spin, in the order given, whose overlap
  /// with itself or an earlier one P is off by more than the tolerance, P its largest
  /// deviation there (indices into file.orbitals), and that overlap.
  std::int32_t orbital = -1, other = -1;
  bool beta = false;
  double overlap = 0;

  bool orthonormal() const { return largest_deviation <= kOrthonormalityTolerance; }
};

/// The orthonormality of the occupied orbitals alpha and beta (indices into the file's
/// orbitals) of coefficients rows, alpha's then beta's, in the basis's functions.
Orthonormality orthonormality(const GaussianBasis& basis, std::span<const std::int32_t> alpha,
                              std::span<const std::int32_t> beta, std::span<const std::vector<double>> rows);

/// A file read in the convention of its occupied orbitals.
struct FileConvention {
  const MoldenConvention* convention;
  std::shared_ptr<const GaussianBasis> basis;  ///< basis_in(file, *convention)
};

/// The first known convention (molden_conventions()) under which the occupied orbitals alpha
/// and beta (indices into file.orbitals) are orthonormal, of those that make other orbitals
/// of the file's numbers than the ones before them (same_orbitals). Throws jastrow::InputError "FILE:LINE:
/// expected orthonormal occupied orbitals in one of the conventions NAME, NAME, ..., found
/// in NAME (the closest) the overlap of orbitals P and Q (SPIN) = VALUE" (or "of orbital Q
/// with itself", "in the convention NAME, found the overlap ..." where one was tried) for the
/// convention whose largest deviation is the smallest; LINE is where orbital Q starts in
/// [MO], SPIN alpha or beta.
FileConvention file_convention(const MoldenFile& file, std::span<const std::int32_t> alpha,
                               std::span<const std::int32_t> beta);

}  // namespace qmc
