#pragma once
// The conventions in which Molden writers give a basis's coefficients, and the reading of a
// file in each as the format's own.
//
// A Molden file cannot say in which convention it was written; two choices differ between
// writers and change the functions a file's numbers make:
// - the contraction coefficients of a shell: of normalised primitives (the format's, psi4's,
//   NWChem's "molden_norm none" and "janpa") or of unnormalised ones, x^l exp(-alpha r^2)
//   as they stand (NWChem's "molden_norm nwchem"), so that each is the normalised one times
//   primitive_normalisation(alpha, l); how the contraction as a whole is scaled does not
//   matter, the basis normalises it;
// - the orbitals' coefficients of a cartesian shell's functions (l >= 2): of monomials that
//   all carry the normalisation of x^l (the format's, psi4's), or of monomials each
//   normalised to 1 (NWChem's, whatever its molden_norm), so that the format's coefficient
//   of x^a y^b z^c is the file's divided by monomial_norm_ratio(a, b, c) (sqrt(3) times the
//   file's for xy, sqrt(15) for xyz).
// The four pairs are the known conventions, in the order of molden_conventions(). Spherical
// shells (unit functions in every writer's files), s and p shells are the same in all.
//
// A file's orbitals are orthonormal under its writer's convention only (the occupied ones
// of NWChem's water in 6-31G*, with cartesian d, deviate by 9e-3 from the identity in the
// format's convention and by 1e-11 in NWChem's); the reader takes the first convention under
// which they are (qmc/molden/read_molden.hpp).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qmc/molden/molden_file.hpp"
#include "qmc/orbitals/gaussian_basis.hpp"

namespace qmc {

struct MoldenConvention {
  std::string_view name;         ///< "molden", "unit-cartesian", ...: the summary's and the record's
  std::string_view description;  ///< what it is, for people
  bool unnormalised_primitives;  ///< contraction coefficients of unnormalised primitives
  bool unit_cartesian;           ///< cartesian functions (l >= 2) each normalised to 1
};

/// The known conventions: the format's own first, then unit-cartesian,
/// unnormalised-primitives and unnormalised-primitives-unit-cartesian.
std::span<const MoldenConvention> molden_conventions();

/// Whether the file's numbers make the same orbitals (indices into file.orbitals) under
/// conventions a and b: they differ in no choice that a function of a nonzero coefficient
/// of theirs feels (one of a shell of primitives of distinct exponents feels the primitives'
/// normalisation; a cartesian one of l >= 2 but x^l, y^l, z^l the cartesian functions': a
/// linear molecule's sigma orbitals, of xx, yy and zz alone, do not).
bool same_orbitals(const MoldenFile& file, std::span<const std::int32_t> orbitals, const MoldenConvention& a,
                   const MoldenConvention& b);

/// The file's shells read in the convention, as a GaussianBasis takes them.
std::vector<ShellDescription> basis_in(const MoldenFile& file, const MoldenConvention& convention);

/// An orbital's coefficients (one per basis function of the file) read in the convention,
/// as the coefficients of the GaussianBasis's functions.
std::vector<double> orbital_in(const MoldenFile& file, const std::vector<double>& coefficients,
                               const MoldenConvention& convention);

}  // namespace qmc
