#pragma once
// The Molden files made by psi4 for these tests (tests/qmc/molecules/make-molden-files.py)
// and the orbitals' values and derivatives at a point, as the tests compare them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qmc/orbitals/molecule.hpp"

namespace qmc_testing {

/// The path of a Molden file by its name in scf-energies.json ("h2o-cc-pvtz" is the water
/// example's file, "h2o-cc-pvdz-nwchem" NWChem's, in molecules/nwchem/).
inline std::string molden_path(const std::string& name) {
  if (name == "h2o-cc-pvtz") return std::string(QMC_WATER_DIR) + "/h2o.molden";
  if (name == "h2o-cc-pvdz-nwchem") return std::string(QMC_MOLECULES_DIR) + "/nwchem/h2o-cc-pvdz-nwchem.molden";
  return std::string(QMC_MOLECULES_DIR) + "/" + name + ".molden";
}

/// Every psi4-made file's name.
inline const std::vector<std::string>& molecule_names() {
  static const std::vector<std::string> names = {"h2o-cc-pvtz",          "lih-6-31gs-cartesian",
                                                 "n-cc-pvdz-uhf",        "ne-cc-pvqz-cartesian",
                                                 "li-cc-pvqz-uhf",       "butane-6-31gs-cartesian"};
  return names;
}

/// The files of other programs than psi4 (tests/qmc/molecules/nwchem/make-nwchem-file.sh).
inline const std::vector<std::string>& other_programs_molecule_names() {
  static const std::vector<std::string> names = {"h2o-cc-pvdz-nwchem"};
  return names;
}

/// NWChem's file of the same water written with "molden_norm nwchem": coefficients of
/// unnormalised primitives, which the reader refuses (make-nwchem-file.sh).
inline std::string nwchem_unnormalised_path() {
  return std::string(QMC_MOLECULES_DIR) + "/nwchem/h2o-cc-pvdz-nwchem-unnormalised.molden";
}

/// Every Molden file committed that the reader reads: the test molecules, NWChem's and the
/// examples' (examples/vmc/*/).
inline std::vector<std::string> committed_molden_files() {
  std::vector<std::string> files;
  for (const std::string& folder : {std::string(QMC_MOLECULES_DIR), std::string(QMC_WATER_DIR) + "/.."})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".molden" && entry.path() != std::filesystem::path(nwchem_unnormalised_path()))
        files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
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

/// Sums over the occupied orbitals that do not depend on their order, sign or mixing:
/// density, its gradient, sum phi lap phi, sum |grad phi|^2.
inline std::array<double, 6> orbital_sums(const qmc::OrbitalSet& orbitals, const std::array<double, 3>& r) {
  const auto v = evaluate(orbitals, r);
  std::array<double, 6> sums{};
  for (std::size_t k = 0; k < v.value.size(); ++k) {
    sums[0] += v.value[k] * v.value[k];
    for (int x = 0; x < 3; ++x) {
      sums[1 + x] += 2 * v.value[k] * v.gradient[3 * k + x];
      sums[5] += v.gradient[3 * k + x] * v.gradient[3 * k + x];
    }
    sums[4] += v.value[k] * v.laplacian[k];
  }
  return sums;
}

/// Compares every line of a psi4-orbital-values.txt (make-molden-files.py) with the sums
/// of the orbitals of the molecule of that name; the number of points compared, by name.
inline std::map<std::string, int> expect_psi4_values(
    const std::string& values_file, const std::function<const qmc::Molecule&(const std::string&)>& molecule_of_name) {
  std::map<std::string, int> compared;
  std::ifstream in(values_file);
  EXPECT_TRUE(in) << values_file;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, spin;
    std::array<double, 3> r;
    std::array<double, 6> expected;
    fields >> name >> spin >> r[0] >> r[1] >> r[2];
    for (double& e : expected) fields >> e;
    EXPECT_TRUE(fields) << line;
    const qmc::Molecule& m = molecule_of_name(name);
    const auto sums = orbital_sums(spin == "up" ? *m.up : *m.down, r);
    const double scale = std::max({1.0, std::abs(expected[0]), std::abs(expected[5])});
    const char* labels[] = {"density", "density_x", "density_y", "density_z", "phi_laplacian", "gradient_squared"};
    for (int q = 0; q < 6; ++q) {
      // The file's coefficients have about 17 digits, its exponents 10 decimals; at a
      // nucleus the density's gradient is a sum of terms of the size of the density and of
      // the squared gradient that cancel.
      const double tolerance = 1e-8 * std::max(scale, std::abs(expected[q]));
      EXPECT_NEAR(sums[q], expected[q], tolerance)
          << name << " " << spin << " " << labels[q] << " at " << r[0] << " " << r[1] << " " << r[2];
    }
    ++compared[name];
  }
  return compared;
}

}  // namespace qmc_testing
