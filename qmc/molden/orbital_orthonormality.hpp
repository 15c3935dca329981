#pragma once
// The check that a Molden file's occupied orbitals of one spin are orthonormal under the
// overlap of the basis as read: C^T S C is the identity. Every self-consistent-field program
// writes such orbitals; a file whose contraction coefficients follow another normalisation
// convention (NWChem's "molden_norm nwchem"), whose shells are flagged spherical but written
// cartesian, or whose coefficients were edited gives other functions than its writer's,
// and it fails the check instead of being read silently wrong.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qmc/molden/molden_file.hpp"

namespace qmc {

/// The largest deviation of an element of C^T S C from the identity that is accepted.
/// Rounding stays far below it: psi4 and NWChem write coefficients with 10 or more
/// significant digits (about 1e-10 in the overlaps), and even a writer that keeps 6
/// decimals moves an overlap of some hundred functions by about 1e-5. A wrong
/// normalisation convention or a wrong shell form moves them by 1e-2 and more.
inline constexpr double kOrthonormalityTolerance = 1e-4;

/// Throws jastrow::InputError "FILE:LINE: expected orthonormal occupied orbitals, found
/// the overlap of orbitals P and Q (SPIN) = VALUE" (or "of orbital Q with itself") for the
/// first orbital Q, in the order given, whose overlap with itself or an earlier one is off
/// by more than the tolerance, naming its largest deviation; LINE is where orbital Q starts
/// in [MO]. orbitals: indices into file.orbitals; overlaps: the basis's n x n overlap
/// matrix (qmc/orbitals/basis_overlaps.hpp); spin: "alpha" or "beta", as messages say.
void check_orthonormal(const MoldenFile& file, const std::vector<double>& overlaps,
                       std::span<const std::int32_t> orbitals, std::string_view spin);

}  // namespace qmc
