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

/// The psi4-made files of the Monte Carlo tests, by name.
inline const std::vector<std::string>& molecule_names() {
  static const std::vector<std::string> names = {"h2o-cc-pvtz",          "lih-6-31gs-cartesian",
                                                 "n-cc-pvdz-uhf",        "ne-cc-pvqz-cartesian",
                                                 "li-cc-pvqz-uhf",       "butane-6-31gs-cartesian"};
  return names;
}

/// psi4's files of the molecules of NWChem's, in the same bases and frames, whose orbitals
/// NWChem's must reproduce; each NWChem file's name is one of these and its molden_norm.
inline const std::vector<std::string>& nwchem_reference_names() {
  static const std::vector<std::string> names = {"h2o-6-31gs-cartesian",    "h2o-cc-pvtz-cartesian",
                                                 "h2o-cc-pvtz-spherical",   "h2o-cc-pvqz-cartesian",
                                                 "oh-6-31gs-cartesian-uhf", "oh-cc-pvdz-uhf"};
  return names;
}

/// The files of other programs than psi4: NWChem's (tests/qmc/molecules/nwchem/
/// make-nwchem-files.sh), each name ending in the molden_norm it was written with, or in
/// "nwchem" for the first two (molden_norm none, then nwchem).
inline const std::vector<std::string>& other_programs_molecule_names() {
  static const std::vector<std::string> names = {
      "h2o-cc-pvdz-nwchem",           "h2o-cc-pvdz-nwchem-unnormalised", "h2o-6-31gs-cartesian-none",
      "h2o-6-31gs-cartesian-janpa",   "h2o-6-31gs-cartesian-nwchem",     "oh-6-31gs-cartesian-uhf-none",
      "oh-6-31gs-cartesian-uhf-janpa", "oh-6-31gs-cartesian-uhf-nwchem", "h2o-cc-pvtz-cartesian-none",
      "h2o-cc-pvtz-cartesian-janpa",  "h2o-cc-pvtz-cartesian-nwchem",    "h2o-cc-pvtz-spherical-nwchem",
      "h2o-cc-pvqz-cartesian-nwchem", "oh-cc-pvdz-uhf-janpa"};
  return names;
}

/// The path of a Molden file by its name in scf-energies.json ("h2o-cc-pvtz" is the water
/// example's file; other programs' are in molecules/nwchem/).
inline std::string molden_path(const std::string& name) {
  if (name == "h2o-cc-pvtz") return std::string(QMC_WATER_DIR) + "/h2o.molden";
  const auto& others = other_programs_molecule_names();
  if (std::find(others.begin(), others.end(), name) != others.end())
    return std::string(QMC_MOLECULES_DIR) + "/nwchem/" + name + ".molden";
  return std::string(QMC_MOLECULES_DIR) + "/" + name + ".molden";
}

/// The SCF energy of the molecule of that name as its program printed it: psi4's
/// (molecules/scf-energies.json) or NWChem's (molecules/nwchem/scf-energies.json).
inline double scf_energy(const std::string& name) {
  const auto& others = other_programs_molecule_names();
  const bool nwchem = std::find(others.begin(), others.end(), name) != others.end();
  std::ifstream in(std::string(QMC_MOLECULES_DIR) + (nwchem ? "/nwchem" : "") + "/scf-energies.json");
  std::stringstream text;
  text << in.rdbuf();
  const std::string key = "\"" + name + "\":";
  const std::size_t at = text.str().find(key);
  EXPECT_NE(at, std::string::npos) << name;
  return at == std::string::npos ? 0.0 : std::stod(text.str().substr(at + key.size()));
}

/// Every Molden file committed: the test molecules, NWChem's and the examples'
/// (examples/vmc/*/).
inline std::vector<std::string> committed_molden_files() {
  std::vector<std::string> files;
  for (const std::string& folder : {std::string(QMC_MOLECULES_DIR), std::string(QMC_WATER_DIR) + "/.."})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".molden") files.push_back(entry.path().string());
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

/// Which lines of psi4-orbital-values.txt to compare: by the molecule's name and the point.
using ComparedLine = std::function<bool(const std::string& name, const std::array<double, 3>& r)>;

/// Compares every line of a psi4-orbital-values.txt (make-molden-files.py) that compared
/// takes (every line, where it is empty) with the sums of the orbitals of the molecule of
/// that name, to tolerance relative to the larger of 1, the density and the squared
/// gradient; the number of points compared, by name.
inline std::map<std::string, int> expect_psi4_values(
    const std::string& values_file, const std::function<const qmc::Molecule&(const std::string&)>& molecule_of_name,
    double tolerance = 1e-8, const ComparedLine& compared_line = {}) {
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
    if (compared_line && !compared_line(name, r)) continue;
    const qmc::Molecule& m = molecule_of_name(name);
    const auto sums = orbital_sums(spin == "up" ? *m.up : *m.down, r);
    const double scale = std::max({1.0, std::abs(expected[0]), std::abs(expected[5])});
    const char* labels[] = {"density", "density_x", "density_y", "density_z", "phi_laplacian", "gradient_squared"};
    for (int q = 0; q < 6; ++q) {
      // The file's coefficients have about 17 digits, its exponents 10 decimals; at a
      // nucleus the density's gradient is a sum of terms of the size of the density and of
      // the squared gradient that cancel.
      EXPECT_NEAR(sums[q], expected[q], tolerance * std::max(scale, std::abs(expected[q])))
          << name << " " << spin << " " << labels[q] << " at " << r[0] << " " << r[1] << " " << r[2];
    }
    ++compared[name];
  }
  return compared;
}

}  // namespace qmc_testing
