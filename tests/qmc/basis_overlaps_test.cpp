// The analytic overlaps of the basis functions: each function's norm as the basis makes
// it, every overlap of two functions against Becke-grid integrals of their products, for a
// cartesian and a spherical basis over several centres, and the orbitals' overlaps made
// from them without the whole matrix.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "becke_grid.hpp"
#include "molecule_files.hpp"
#include "qmc/molden/molden_file.hpp"
#include "qmc/orbitals/angular_functions.hpp"
#include "qmc/orbitals/basis_overlaps.hpp"
#include "qmc/orbitals/gaussian_basis.hpp"

namespace {

// s, p and spherical functions are unit functions; a cartesian monomial x^a y^b z^c carries
// the normalisation of x^l, so its norm squared is (2a-1)!! (2b-1)!! (2c-1)!! / (2l-1)!!
// (xy: 1/3). The files hold every shell from s to g, cartesian and spherical.
TEST(BasisOverlaps, DiagonalIsEachFunctionsNorm) {
  for (const std::string& path : qmc_testing::committed_molden_files()) {
    SCOPED_TRACE(path);
    const qmc::GaussianBasis basis(qmc::read_molden_file(path).basis());
    const std::vector<double> s = qmc::basis_overlaps(basis);
    const auto n = static_cast<std::size_t>(basis.size());
    for (std::int32_t shell = 0; shell < basis.shell_count(); ++shell) {
      const qmc::AngularFunctions& angular = basis.shell_angular(shell);
      for (std::int32_t f = 0; f < angular.count(); ++f) {
        double expected = 1;
        if (!angular.spherical) {
          const qmc::Monomial& m = angular.monomials[f];
          expected = qmc::double_factorial_odd(m[0]) * qmc::double_factorial_odd(m[1]) *
                     qmc::double_factorial_odd(m[2]) / qmc::double_factorial_odd(angular.l);
        }
        const auto k = static_cast<std::size_t>(basis.first_function(shell) + f);
        EXPECT_NEAR(s[k * n + k], expected, 1e-12) << "shell " << shell << " (l = " << angular.l << ") function " << f;
      }
    }
  }
}

// Lithium hydride with cartesian d functions, water with spherical ones: every overlap,
// between functions of one centre and of two, against the grid (its own error is below
// 1e-6 there, tests/qmc/orbital_overlaps_test.cpp).
TEST(BasisOverlaps, AgreeWithTheGridsIntegrals) {
  for (const std::string name : {"lih-6-31gs-cartesian", "h2o-cc-pvdz-nwchem"}) {
    SCOPED_TRACE(name);
    const qmc::MoldenFile file = qmc::read_molden_file(qmc_testing::molden_path(name));
    const qmc::GaussianBasis basis(file.basis());
    const std::vector<double> analytic = qmc::basis_overlaps(basis);
    const auto n = static_cast<std::size_t>(basis.size());
    std::vector<double> numerical(n * n, 0.0), values(n), shell_values(5 * qmc::kLargestShellSize);
    for (const qmc_testing::GridPoint& point : qmc_testing::becke_grid(file.nuclei, 90, 16)) {
      for (std::int32_t shell = 0; shell < basis.shell_count(); ++shell) {
        const bool reached = basis.evaluate_shell(shell, point.r, shell_values);
        for (std::int32_t f = 0; f < basis.function_count(shell); ++f)
          values[basis.first_function(shell) + f] = reached ? shell_values[5 * f] : 0.0;
      }
      for (std::size_t f = 0; f < n; ++f)
        for (std::size_t g = 0; g <= f; ++g) numerical[f * n + g] += point.weight * values[f] * values[g];
    }
    for (std::size_t f = 0; f < n; ++f)
      for (std::size_t g = 0; g <= f; ++g) {
        EXPECT_NEAR(analytic[f * n + g], numerical[f * n + g], 1e-6) << "functions " << f << " and " << g;
        EXPECT_EQ(analytic[f * n + g], analytic[g * n + f]);
      }
  }
}

// The orbitals' overlaps made block by block are C^T S C of the whole matrix, for
// coefficients that mix every function (spherical and cartesian shells, one centre and three).
TEST(BasisOverlaps, OrbitalOverlapsAreThoseOfTheWholeMatrix) {
  for (const std::string name : {"h2o-cc-pvtz", "ne-cc-pvqz-cartesian"}) {
    SCOPED_TRACE(name);
    const qmc::GaussianBasis basis(qmc::read_molden_file(qmc_testing::molden_path(name)).basis());
    const auto n = static_cast<std::size_t>(basis.size());
    std::vector<std::vector<double>> orbitals(3, std::vector<double>(n));
    for (std::size_t k = 0; k < orbitals.size(); ++k)
      for (std::size_t f = 0; f < n; ++f) orbitals[k][f] = std::sin(1.0 + 0.7 * static_cast<double>(f) + 2.3 * static_cast<double>(k));
    const std::vector<const std::vector<double>*> rows = {&orbitals[0], &orbitals[1], &orbitals[2]};
    const std::vector<double> overlaps = qmc::orbital_overlaps(basis, rows);
    const std::vector<double> s = qmc::basis_overlaps(basis);
    for (std::size_t p = 0; p < rows.size(); ++p)
      for (std::size_t q = 0; q < rows.size(); ++q) {
        double expected = 0;
        for (std::size_t f = 0; f < n; ++f)
          for (std::size_t g = 0; g < n; ++g) expected += orbitals[p][f] * s[f * n + g] * orbitals[q][g];
        EXPECT_NEAR(overlaps[p * rows.size() + q], expected, 1e-10 * std::abs(expected) + 1e-12) << p << " " << q;
      }
  }
}

}  // namespace
