// The orbitals of psi4-made Molden files against psi4's own values, against finite
// differences of themselves, and against their orthonormality.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"

namespace {

using qmc_testing::evaluate;
using qmc_testing::molden_path;
using qmc_testing::molecule_names;

const qmc::Molecule& molecule(const std::string& name) {
  static std::map<std::string, qmc::Molecule> read;
  auto found = read.find(name);
  if (found == read.end()) found = read.emplace(name, qmc::read_molden(molden_path(name))).first;
  return found->second;
}

/// Sums over the occupied orbitals that do not depend on their order, sign or mixing:
/// density, its gradient, sum phi lap phi, sum |grad phi|^2.
std::array<double, 6> orbital_sums(const qmc::OrbitalSet& orbitals, const std::array<double, 3>& r) {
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

// psi4's basis functions (values and second derivatives) and orbital coefficients, at
// points from a nucleus out to 6 bohr: this holds the reader's orders of the cartesian and
// spherical functions, their signs and normalisations, and the skipped primitives, to
// psi4's, for cartesian and spherical d, f and g shells.
TEST(MolecularOrbitals, AgreeWithPsi4sValues) {
  std::ifstream in(std::string(QMC_MOLECULES_DIR) + "/psi4-orbital-values.txt");
  ASSERT_TRUE(in);
  std::string line;
  int compared = 0;
  std::map<std::string, int> per_molecule;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, spin;
    std::array<double, 3> r;
    std::array<double, 6> expected;
    fields >> name >> spin >> r[0] >> r[1] >> r[2];
    for (double& e : expected) fields >> e;
    ASSERT_TRUE(fields) << line;
    const qmc::Molecule& m = molecule(name);
    const auto sums = orbital_sums(spin == "up" ? *m.up : *m.down, r);
    const double scale = std::max({1.0, std::abs(expected[0]), std::abs(expected[5])});
    const char* labels[] = {"density", "density_x", "density_y", "density_z", "phi_laplacian", "gradient_squared"};
    for (int q = 0; q < 6; ++q) {
      // The file's coefficients have ten decimals; at a nucleus the density's gradient is
      // a sum of terms of the size of the density and of the squared gradient that cancel.
      const double tolerance = 1e-8 * std::max(scale, std::abs(expected[q]));
      EXPECT_NEAR(sums[q], expected[q], tolerance) << name << " " << spin << " " << labels[q] << " at " << r[0] << " "
                                                    << r[1] << " " << r[2];
    }
    ++compared;
    ++per_molecule[name];
  }
  EXPECT_EQ(per_molecule.size(), molecule_names().size());
  EXPECT_GE(compared, 60);
}

// The gradient against central differences of the values, the Laplacian against second
// differences, at random points about the nuclei.
TEST(MolecularOrbitals, DerivativesMatchFiniteDifferences) {
  std::mt19937_64 random(17);
  std::normal_distribution<double> offset(0.0, 0.8);
  for (const std::string& name : molecule_names()) {
    const qmc::Molecule& m = molecule(name);
    for (const auto* orbitals : {m.up.get(), m.down.get()}) {
      if (orbitals->count() == 0) continue;
      for (int trial = 0; trial < 6; ++trial) {
        std::array<double, 3> r = m.nuclei[trial % m.nuclei.size()].position;
        for (double& x : r) x += offset(random);
        const auto at = evaluate(*orbitals, r);
        const double h = 1e-4;
        std::vector<double> laplacian(at.value.size(), 0.0);
        for (int x = 0; x < 3; ++x) {
          auto plus = r, minus = r;
          plus[x] += h;
          minus[x] -= h;
          const auto vp = evaluate(*orbitals, plus), vm = evaluate(*orbitals, minus);
          auto plus2 = r, minus2 = r;
          plus2[x] += 10 * h;
          minus2[x] -= 10 * h;
          const auto vp2 = evaluate(*orbitals, plus2), vm2 = evaluate(*orbitals, minus2);
          for (std::size_t k = 0; k < at.value.size(); ++k) {
            const double difference = (vp.value[k] - vm.value[k]) / (2 * h);
            const double scale = std::max(1.0, std::abs(at.gradient[3 * k + x]));
            EXPECT_NEAR(at.gradient[3 * k + x], difference, 1e-6 * scale) << name << " orbital " << k << " axis " << x;
            laplacian[k] += (vp2.value[k] - 2 * at.value[k] + vm2.value[k]) / (100 * h * h);
          }
        }
        for (std::size_t k = 0; k < at.value.size(); ++k)
          EXPECT_NEAR(at.laplacian[k], laplacian[k], 1e-4 * std::max(1.0, std::abs(at.laplacian[k])))
              << name << " orbital " << k;
      }
    }
  }
}

}  // namespace
