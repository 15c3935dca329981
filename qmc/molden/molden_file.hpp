#pragma once
// A Molden file as written: its atoms, its contracted Gaussian shells and its molecular
// orbitals, each orbital with its symmetry label, energy, spin, occupation and one
// coefficient per basis function.
//
// The sections read:
//   [Molden Format]                 the first line
//   [Atoms] (AU) or [Atoms] (Angs)  name number Z x y z, one atom a line; 1 angstrom is
//                                   1 / 0.52917721067 bohr (CODATA 2014, as psi4 converts)
//   [GTO]                           per atom "number [0]", then shells "label n [scale]"
//                                   (label s, p, d, f, g or sp) each followed by n lines
//                                   "exponent coefficient" ("exponent s-coefficient
//                                   p-coefficient" for sp); exponents are multiplied by
//                                   scale^2 (a scale of 0, NWChem's, is 1); an sp shell
//                                   is an s shell and a p shell
//   [5D] [5D7F] [5D10F] [7F] [9G]   which shells are spherical: [5D] and [5D7F] d and f,
//                                   [5D10F] d, [7F] f, [9G] g; cartesian where no flag says so
//   [MO]                            per orbital the keys Sym=, Ene=, Spin= (Alpha or Beta,
//                                   default Alpha) and Occup= (required), then the lines
//                                   "index coefficient" for index 1, 2, ... up to the
//                                   number of basis functions
// Any other section is skipped, but [Pseudo]: effective-core potentials are refused, as is
// an atom whose Z is not the atomic number of its element. Numbers may have a Fortran D
// exponent (1.0D-02). Every refusal throws jastrow::InputError "FILE:LINE: expected ...,
// found ...".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qmc/orbitals/gaussian_basis.hpp"
#include "qmc/orbitals/molecule.hpp"

namespace qmc {

/// Angstrom per bohr: CODATA 2014, the value psi4 uses.
inline constexpr double kBohrInAngstrom = 0.52917721067;

struct MoldenShell {
  std::int32_t nucleus = 0;  ///< index into MoldenFile::nuclei
  std::int32_t l = 0;        ///< 0..4
  std::vector<double> exponents;     ///< scaled, bohr^-2
  std::vector<double> coefficients;  ///< as written: of normalised primitives in the format's convention
};

struct MoldenOrbital {
  std::string symmetry;  ///< Sym=, "" where absent
  double energy = 0;     ///< Ene= (hartree), 0 where absent
  bool beta = false;     ///< Spin= Beta
  double occupation = 0;            ///< Occup=
  std::string occupation_text;      ///< Occup='s value as written
  std::int32_t line = 0;            ///< the line of its first key
  std::int32_t occupation_line = 0;  ///< the line of Occup=
  std::vector<double> coefficients;  ///< one per basis function
};

struct MoldenFile {
  std::string file_name;
  std::vector<Nucleus> nuclei;  ///< in [Atoms] order, positions in bohr
  std::vector<MoldenShell> shells;  ///< in [GTO] order: the order of the basis functions
  bool spherical_d = false, spherical_f = false, spherical_g = false;
  std::vector<MoldenOrbital> orbitals;  ///< in file order
  std::int32_t mo_line = 0;             ///< the line of [MO]

  /// Whether shells of angular momentum l are spherical.
  bool spherical(std::int32_t l) const;
  /// The shells with their centres and forms, for a GaussianBasis, in the format's own
  /// convention (qmc/molden/molden_conventions.hpp reads them in the others).
  std::vector<ShellDescription> basis() const;
  /// The number of basis functions.
  std::int32_t basis_size() const;
};

/// Reads the Molden file at path (named so in messages).
MoldenFile read_molden_file(const std::string& path);
/// Reads a Molden file's text, named file_name in messages.
MoldenFile parse_molden(std::string_view text, const std::string& file_name);

}  // namespace qmc
