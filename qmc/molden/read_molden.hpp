#pragma once
// A molecule from a Molden file: its nuclei, its basis and its occupied orbitals of each
// spin.
//
// Restricted files (no orbital has Spin= Beta): an orbital with Occup= 2 is occupied by an
// electron of each spin, one with Occup= 1 (restricted open shell) by a spin-up electron.
// Unrestricted files (Spin= Alpha and Spin= Beta orbitals): each occupied orbital (Occup=
// 1) holds one electron of its spin, alpha up and beta down. Orbitals keep their file
// order. Where there are more spin-down electrons than spin-up, the spins are exchanged,
// so that the molecule has at least as many spin-up electrons as spin-down. Occupations
// other than whole electrons (0, 1, 2, or 0, 1 in an unrestricted file) are refused. The
// file's numbers are read in the first known convention (qmc/molden/molden_conventions.hpp)
// under which the occupied orbitals of each spin are orthonormal
// (qmc/molden/orbital_orthonormality.hpp); a file whose orbitals are orthonormal in none,
// edited or flagged spherical where it was written cartesian, is refused.

#include <string>

#include "qmc/molden/molden_conventions.hpp"
#include "qmc/molden/molden_file.hpp"
#include "qmc/orbitals/molecule.hpp"

namespace qmc {

/// A molecule from a Molden file and the convention its numbers were read in.
struct MoldenMolecule {
  Molecule molecule;
  const MoldenConvention* convention = nullptr;  ///< one of molden_conventions()
};

/// The molecule of a read Molden file, with its convention.
MoldenMolecule molden_molecule(const MoldenFile& file);
/// Reads the Molden file at path, as read_molden does, with its convention.
MoldenMolecule read_molden_molecule(const std::string& path);

/// Reads the Molden file at path; throws jastrow::InputError "PATH:LINE: expected ...,
/// found ..." for a file it cannot read.
Molecule read_molden(const std::string& path);

/// The molecule of a read Molden file.
Molecule molecule_of(const MoldenFile& file);

}  // namespace qmc
