// The skipped shells of a basis: beyond its radius a shell is not evaluated, and just
// within it every function's value, gradient and Laplacian is already negligible.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/molecular_orbitals.hpp"

namespace {

double largest_magnitude(const qmc::GaussianBasis& basis, std::int32_t s, const std::array<double, 3>& r) {
  double values[5 * qmc::kLargestShellSize];
  if (!basis.evaluate_shell(s, r, values)) return -1;
  double largest = 0;
  for (std::int32_t i = 0; i < 5 * basis.function_count(s); ++i) largest = std::max(largest, std::abs(values[i]));
  return largest;
}

// For every shell of psi4's files (s to g, spherical and cartesian, tight to diffuse), along
// a direction off every axis: the largest of its five values just within the radius is
// below 1e-13 of the largest met from the centre outwards (the bound is 1e-14 of the
// largest coefficient per primitive), and just beyond the radius the shell is skipped.
TEST(GaussianBasis, SkippedShellsAreNegligibleWithinTheirRadius) {
  for (const std::string& name : qmc_testing::molecule_names()) {
    SCOPED_TRACE(name);
    const qmc::Molecule molecule = qmc::read_molden(qmc_testing::molden_path(name));
    const qmc::GaussianBasis& basis = static_cast<const qmc::MolecularOrbitals&>(*molecule.up).basis();
    const qmc::MoldenFile file = qmc::read_molden_file(qmc_testing::molden_path(name));
    for (std::int32_t s = 0; s < basis.shell_count(); ++s) {
      const auto centre = file.nuclei[file.shells[s].nucleus].position;
      const double direction[3] = {0.48, 0.6, 0.64};  // a unit vector
      const auto at = [&](double distance) {
        return std::array<double, 3>{centre[0] + distance * direction[0], centre[1] + distance * direction[1],
                                     centre[2] + distance * direction[2]};
      };
      const double radius = basis.shell_radius(s);
      double scale = 0;
      for (int step = 0; step <= 400; ++step) scale = std::max(scale, largest_magnitude(basis, s, at(radius * step / 400.0 * 0.999)));
      EXPECT_LT(largest_magnitude(basis, s, at(radius * (1 - 1e-9))), 1e-13 * scale) << "shell " << s;
      EXPECT_EQ(largest_magnitude(basis, s, at(radius * (1 + 1e-9))), -1) << "shell " << s;
    }
  }
}

}  // namespace
