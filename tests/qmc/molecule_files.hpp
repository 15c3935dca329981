#pragma once
// The Molden files made by psi4 for these tests (tests/qmc/molecules/make-molden-files.py)
// and the orbitals' values and derivatives at a point, as the tests compare them.

#include <array>
#include <string>
#include <vector>

#include "qmc/orbitals/molecule.hpp"

namespace qmc_testing {

/// The path of a psi4-made Molden file by its name in scf-energies.json ("h2o-cc-pvtz" is
/// the water example's file).
inline std::string molden_path(const std::string& name) {
  if (name == "h2o-cc-pvtz") return std::string(QMC_WATER_DIR) + "/h2o.molden";
  return std::string(QMC_MOLECULES_DIR) + "/" + name + ".molden";
}

/// Every psi4-made file's name.
inline const std::vector<std::string>& molecule_names() {
  static const std::vector<std::string> names = {"h2o-cc-pvtz", "lih-6-31gs-cartesian", "n-cc-pvdz-uhf",
                                                 "ne-cc-pvqz-cartesian", "li-cc-pvqz-uhf"};
  return names;
}

/// An orbital set's values at one point.
struct OrbitalValues {
  std::vector<double> value, gradient, laplacian;
};

inline OrbitalValues evaluate(const qmc::OrbitalSet& orbitals, const std::array<double, 3>& r) {
  OrbitalValues v;
  const auto n = static_cast<std::size_t>(orbitals.count());
  v.value.resize(n);
  v.gradient.resize(3 * n);
  v.laplacian.resize(n);
  std::vector<double> workspace(orbitals.workspace_size());
  orbitals.evaluate(r, v.value, v.gradient, v.laplacian, workspace);
  return v;
}

}  // namespace qmc_testing
