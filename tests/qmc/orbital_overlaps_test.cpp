// The overlaps of the occupied orbitals of psi4-made files, integrated numerically, are
// the identity: a wrong normalisation of a shell or of one of its functions, or functions
// taken in another order than the file's coefficients, break it.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "becke_grid.hpp"
#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"

namespace {

using qmc_testing::becke_grid;
using qmc_testing::GridPoint;

// The grid's own error, measured on these files: below 1e-7 for the atoms (60 radial
// points, 8 polar), below 6e-7 for water and lithium hydride (90, 16), where the cells meet.
// NWChem's file too: its habits (a scale factor of 0, "[Atoms] AU") read as psi4's. The
// molecules of more than three nuclei are left to the analytic overlaps (the reader's
// check): butane's 14 cells, on the same grid, take half a minute and still miss by 1e-5.
TEST(OrbitalOverlaps, OccupiedOrbitalsAreOrthonormal) {
  std::vector<std::string> names = qmc_testing::molecule_names();
  for (const std::string& name : qmc_testing::other_programs_molecule_names()) names.push_back(name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const qmc::MoldenFile file = qmc::read_molden_file(qmc_testing::molden_path(name));
    const qmc::Molecule molecule = qmc::molecule_of(file);
    if (molecule.nuclei.size() > 3) continue;
    const bool atom = molecule.nuclei.size() == 1;
    const auto grid = becke_grid(molecule.nuclei, atom ? 60 : 90, atom ? 8 : 16);
    bool unrestricted = false;
    for (const auto& orbital : file.orbitals) unrestricted = unrestricted || orbital.beta;
    // A restricted file's spin-down orbitals are among its spin-up ones.
    std::vector<const qmc::OrbitalSet*> sets = {molecule.up.get()};
    if (unrestricted) sets.push_back(molecule.down.get());
    for (const qmc::OrbitalSet* orbitals : sets) {
      const auto n = static_cast<std::size_t>(orbitals->count());
      std::vector<double> overlap(n * n, 0.0);
      for (const GridPoint& point : grid) {
        const auto v = qmc_testing::evaluate(*orbitals, point.r);
        for (std::size_t p = 0; p < n; ++p)
          for (std::size_t q = 0; q < n; ++q) overlap[p * n + q] += point.weight * v.value[p] * v.value[q];
      }
      for (std::size_t p = 0; p < n; ++p)
        for (std::size_t q = 0; q < n; ++q)
          EXPECT_NEAR(overlap[p * n + q], p == q ? 1.0 : 0.0, 1e-6) << "orbitals " << p << " and " << q;
    }
  }
}

}  // namespace
