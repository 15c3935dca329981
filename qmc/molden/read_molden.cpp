/*
 * Turns a parsed Molden file into a molecule ready for evaluation. The occupied orbitals are first
 * sorted by spin as indices into the file; those lists decide which convention the numbers follow,
 * and only then are the coefficients converted and handed to one set of molecular orbitals per
 * spin. molden_molecule does this work, and the other entry points differ in whether they parse a
 * path first and whether they keep the convention.
 */
#include "qmc/molden/read_molden.hpp"

#include <cmath>
#include <jastrow/error.hpp>
#include <memory>
#include <utility>

#include "qmc/molden/molden_conventions.hpp"
#include "qmc/molden/orbital_orthonormality.hpp"
#include "qmc/orbitals/molecular_orbitals.hpp"

namespace qmc {
namespace {

/// Within rounding of a whole number of electrons, as programs write occupations.
constexpr double kOccupationTolerance = 1e-6;

// The bound is absolute and inclusive: 1.9999995 counts as 2, while 1.99 matches no whole number
// and is refused by the caller. A NaN fails the comparison, so it is refused too.
bool is_whole(double occupation, double value) { return std::abs(occupation - value) <= kOccupationTolerance; }

}  // namespace

MoldenMolecule molden_molecule(const MoldenFile& file) {
  bool unrestricted = false;
  // A single beta orbital makes the whole file unrestricted, so an alpha orbital with Occup= 2 is
  // then an error.
  for (const MoldenOrbital& orbital : file.orbitals) unrestricted = unrestricted || orbital.beta;

  std::vector<std::int32_t> alpha, beta, down_of_alpha;  // the occupied orbitals of each spin, as indices in the file
  for (std::size_t k = 0; k < file.orbitals.size(); ++k) {
    const MoldenOrbital& orbital = file.orbitals[k];
    const double n = orbital.occupation;
    if (unrestricted) {
      if (!is_whole(n, 0) && !is_whole(n, 1))
        throw jastrow::InputError(file.file_name + ":" + std::to_string(orbital.occupation_line) +
                                  ": expected Occup= 0 or 1 (whole electrons of one spin), found '" +
                                  orbital.occupation_text + "'");
      if (is_whole(n, 1)) (orbital.beta ? beta : alpha).push_back(static_cast<std::int32_t>(k));
    } else {
      if (!is_whole(n, 0) && !is_whole(n, 1) && !is_whole(n, 2))
        throw jastrow::InputError(file.file_name + ":" + std::to_string(orbital.occupation_line) +
                                  ": expected Occup= 0, 1 or 2 (whole electrons), found '" + orbital.occupation_text +
                                  "'");
      // Occupations 2, 2, 1, 0 give alpha {0, 1, 2} and down_of_alpha {0, 1}.
      if (!is_whole(n, 0)) alpha.push_back(static_cast<std::int32_t>(k));
      if (is_whole(n, 2)) down_of_alpha.push_back(static_cast<std::int32_t>(k));
    }
  }
  if (alpha.empty() && beta.empty())
    throw jastrow::InputError(file.file_name + ":" + std::to_string(file.mo_line) +
                              ": expected an occupied orbital in [MO], found none");

  // A restricted file's spin-down orbitals are among its spin-up ones (beta is empty).
  const FileConvention read = file_convention(file, alpha, beta);
  // Needs the convention found just above, so it cannot run while the orbitals are still being
  // sorted.
  const auto coefficients = [&](const std::vector<std::int32_t>& orbitals) {
    std::vector<std::vector<double>> rows;
    for (const std::int32_t k : orbitals) rows.push_back(orbital_in(file, file.orbitals[k].coefficients, *read.convention));
    return rows;
  };
  std::vector<std::vector<double>> up = coefficients(alpha), down = coefficients(unrestricted ? beta : down_of_alpha);
  // Acts only on unrestricted files, since down_of_alpha is a subset of alpha. Equal counts stay
  // as they are.
  if (down.size() > up.size()) std::swap(up, down);
  Molecule molecule;
  molecule.nuclei = file.nuclei;
  molecule.up = std::make_shared<const MolecularOrbitals>(read.basis, up);
  molecule.down = std::make_shared<const MolecularOrbitals>(read.basis, down);
  return {std::move(molecule), read.convention};
}

Molecule molecule_of(const MoldenFile& file) { return molden_molecule(file).molecule; }

MoldenMolecule read_molden_molecule(const std::string& path) { return molden_molecule(read_molden_file(path)); }

Molecule read_molden(const std::string& path) { return molecule_of(read_molden_file(path)); }

}  // namespace qmc
