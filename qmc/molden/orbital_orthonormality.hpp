#pragma once
// The check that a Molden file's occupied orbitals of one spin are orthonormal under the
// overlap of the basis as read: C^T S C is the identity. Every self-consistent-field program
// writes such orbitals; a file whose contraction coefficients follow another normalisation
// convention (NWChem's "molden_norm nwchem"), whose shells are flagged spherical but written
// cartesian, or whose coefficients were edited gives other functions than its writer's,
// and it fails the check instead of being read silently wrong.

#include <cstdint>
#include <span>

#include "qmc/molden/molden_file.hpp"
#include "qmc/orbitals/gaussian_basis.hpp"

namespace qmc {

/// The largest deviation of an element of C^T S C from the identity that is accepted.
/// Rounding stays far below it: psi4's and NWChem's files, with 10 and more significant
/// digits, are within 1e-10 of the identity, and anthracene's orbitals in cc-pVDZ (246
/// functions) rounded to 6 decimals within 4e-6. The wrong conventions that the tests hold
/// move them by 1e-3 and more (1.2e-3 NWChem's unnormalised primitives on the diagonal, 0.4
/// off it).
inline constexpr double kOrthonormalityTolerance = 1e-4;

/// Throws jastrow::InputError "FILE:LINE: expected orthonormal occupied orbitals, found
/// the overlap of orbitals P and Q (SPIN) = VALUE" (or "of orbital Q with itself") for the
/// first orbital Q of a spin, in the order given, whose overlap with itself or with an
/// earlier one is off by more than the tolerance, naming its largest deviation; LINE is
/// where orbital Q starts in [MO], SPIN alpha or beta. alpha, beta: the occupied orbitals
/// of each spin as indices into file.orbitals; basis: the file's.
void check_orthonormal(const MoldenFile& file, const GaussianBasis& basis, std::span<const std::int32_t> alpha,
                       std::span<const std::int32_t> beta);

}  // namespace qmc
