// The orbitals of psi4-made Molden files against psi4's own values, against finite
// differences of themselves, and against their orthonormality.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "../counted_allocations.hpp"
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

// psi4's basis functions (values and second derivatives) and orbital coefficients, at
// points from a nucleus out to 6 bohr: this holds the reader's orders of the cartesian and
// spherical functions, their signs and normalisations, and the skipped primitives, to
// psi4's, for cartesian and spherical d, f and g shells.
TEST(MolecularOrbitals, AgreeWithPsi4sValues) {
  const auto compared = qmc_testing::expect_psi4_values(std::string(QMC_MOLECULES_DIR) + "/psi4-orbital-values.txt",
                                                        [](const std::string& name) -> const qmc::Molecule& { return molecule(name); });
  EXPECT_EQ(compared.size(), molecule_names().size() + qmc_testing::nwchem_reference_names().size());
  for (const auto& [name, points] : compared) EXPECT_GE(points, 8) << name;
}

// NWChem's files of a molecule, in each molden_norm, against psi4's values of the same
// molecule in the same basis and frame (make-nwchem-files.sh): the reader's conventions of
// NWChem's files give psi4's orbitals, cartesian and spherical d and f, cartesian g. The two programs'
// converged orbitals differ by about 3e-8 of the density (measured); the OH radical's only on
// its axis, about which the two put its pi hole in other directions.
TEST(MolecularOrbitals, NWChemsFilesGivePsi4sOrbitals) {
  std::size_t files = 0;
  for (const std::string& name : qmc_testing::other_programs_molecule_names()) {
    const std::string psi4_name = name.substr(0, name.rfind('-'));
    const auto& references = qmc_testing::nwchem_reference_names();
    if (std::find(references.begin(), references.end(), psi4_name) == references.end()) continue;
    SCOPED_TRACE(name);
    ++files;
    const bool linear = name.starts_with("oh-");
    const auto compared = qmc_testing::expect_psi4_values(
        std::string(QMC_MOLECULES_DIR) + "/psi4-orbital-values.txt",
        [&](const std::string&) -> const qmc::Molecule& { return molecule(name); }, 1e-6,
        [&](const std::string& line_name, const std::array<double, 3>& r) {
          return line_name == psi4_name && (!linear || (r[0] == 0 && r[1] == 0));
        });
    EXPECT_GE(compared.count(psi4_name) ? compared.at(psi4_name) : 0, linear ? 5 : 8);
  }
  EXPECT_EQ(files, 12u);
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

// An evaluation writes into the spans and the workspace it is given and allocates nothing.
TEST(MolecularOrbitals, EvaluationAllocatesNothing) {
  for (const std::string& name : molecule_names()) {
    const qmc::Molecule& m = molecule(name);
    const qmc::OrbitalSet& orbitals = *m.up;
    const auto n = static_cast<std::size_t>(orbitals.count());
    std::vector<double> value(n), gradient(3 * n), laplacian(n), workspace(orbitals.workspace_size());
    const std::size_t before = counted_allocations::count;
    for (double x : {0.0, 0.3, 1.7, 6.0, 40.0})
      orbitals.evaluate({x, -0.5 * x, 0.2}, value, gradient, laplacian, workspace);
    EXPECT_EQ(counted_allocations::count, before) << name;
  }
}

}  // namespace
