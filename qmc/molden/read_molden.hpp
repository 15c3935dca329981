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
// other than whole electrons (0, 1, 2, or 0, 1 in an unrestricted file) are refused, as
// are occupied orbitals of a spin that are not orthonormal under the basis's overlap
// (qmc/molden/orbital_orthonormality.hpp): the sign of a file written in other conventions
// than the format's.

#include <string>

#include "qmc/molden/molden_file.hpp"
#include "qmc/orbitals/molecule.hpp"

namespace qmc {

/// Reads the Molden file at path; throws jastrow::InputError "PATH:LINE: expected ...,
/// found ..." for a file it cannot read.
Molecule read_molden(const std::string& path);

/// The molecule of a read Molden file.
Molecule molecule_of(const MoldenFile& file);

}  // namespace qmc
