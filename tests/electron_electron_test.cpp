// The electron-electron term: its asymptotic constants, worked values, the spin pairing,
// the systems without pairs or without a polynomial part, the derivatives against finite
// differences of the term, and the order in which a request builds and rebuilds it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "tests/pair_terms_system.hpp"

namespace {
using pair_testing::Coefficients;
using pair_testing::PairSizes;
using pair_testing::PairTermsTest;
using pair_testing::Point;
using tavo::Provider;
using ::testing::ElementsAre;

using ElectronElectronTest = PairTermsTest;

bool same_spin(const tavo::Graph& g, std::int32_t i, std::int32_t j) {
  return (i <= g.nelec_up) == (j <= g.nelec_up);
}

// b_1 = 1 alone: asymp_jasb = (kappa_inv, kappa_inv / 2) and every pair contributes
// spin_fact (x - kappa_inv), which is negative at any finite distance.
TEST_F(ElectronElectronTest, FirstOrderAloneGivesTheShiftedRescaledDistances) {
  place(rescale_testing::ten_electrons(), rescale_testing::two_nuclei(),
        Coefficients{std::vector<double>(6, 0.0), {1.0, 0.0, 0.0, 0.0, 0.0, 0.0}});
  tavo::request(g, Provider::factor_ee);

  EXPECT_EQ(g.asymp_jasb(1), g.kappa_inv);
  EXPECT_EQ(g.asymp_jasb(2), 0.5 * g.kappa_inv);
  double expected = 0.0;
  for (std::int32_t j = 2; j <= 10; ++j)
    for (std::int32_t i = 1; i < j; ++i)
      expected += (same_spin(g, i, j) ? 0.5 : 1.0) * (g.rescale_ee(i, j) - g.kappa_inv);
  EXPECT_NEAR(g.factor_ee, expected, 1e-13);
  EXPECT_LT(g.factor_ee, 0.0);
}

// The polynomial tail sum_{p=2..nbord} b_(p+1) kappa_inv^p goes to both entries; only the
// first-order part is halved for same-spin pairs.
TEST_F(ElectronElectronTest, AsymptoticValuesShareThePolynomialTail) {
  place_ten_electrons();
  tavo::request(g, Provider::asymp_jasb);
  const std::vector<double> b = pair_testing::rich_ee_coefficients();
  const double k = g.kappa_inv;
  const double first_order = b[0] * k / (1.0 + b[1] * k);
  const double tail = b[2] * k * k + b[3] * k * k * k + b[4] * k * k * k * k + b[5] * k * k * k * k * k;
  EXPECT_NEAR(g.asymp_jasb(1), first_order + tail, 1e-15);
  EXPECT_NEAR(g.asymp_jasb(2), 0.5 * first_order + tail, 1e-15);
}

// Two electrons at one position: x = 0, so their pair contributes exactly -asymp_jasb(ipar),
// ipar = 1 for an opposite-spin pair and 2 for a same-spin pair.
TEST_F(ElectronElectronTest, CoincidentElectronsContributeMinusTheAsymptoticValue) {
  for (const std::int32_t nelec_up : {1, 2}) {
    SCOPED_TRACE(nelec_up == 1 ? "opposite spins" : "same spins");
    restart();
    place({{0.3, -0.2, 0.1}, {0.3, -0.2, 0.1}}, {{0.0, 0.0, 0.0}},
          Coefficients{std::vector<double>(6, 0.0), pair_testing::rich_ee_coefficients()}, PairSizes{nelec_up});
    tavo::request(g, Provider::factor_ee);
    EXPECT_EQ(g.rescale_ee(1, 2), 0.0);
    EXPECT_EQ(g.factor_ee, -g.asymp_jasb(nelec_up == 1 ? 1 : 2));
  }
}

// Ten electrons 10^4 apart except one coincident pair: every other pair sits at
// x = kappa_inv and contributes (close to) 0, so the term is -asymp_jasb of the pair's
// spin pairing. With nelec_up = 5, electrons 1..5 are spin-up and 6..10 spin-down.
TEST_F(ElectronElectronTest, SpinPairingSelectsTheAsymptoticValue) {
  struct Case {
    std::int32_t i, j;
    std::int32_t ipar;
  };
  const Case cases[] = {{5, 6, 1}, {1, 5, 2}, {6, 10, 2}, {1, 10, 1}, {4, 7, 1}, {2, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pair " + std::to_string(c.i) + "-" + std::to_string(c.j));
    restart();
    std::vector<Point> positions;
    for (int n = 1; n <= 10; ++n) positions.push_back({1.0e4 * n, 0.5 * n, -0.25 * n});
    positions[static_cast<std::size_t>(c.j - 1)] = positions[static_cast<std::size_t>(c.i - 1)];
    place(positions, {{0.0, 0.0, 0.0}}, Coefficients{std::vector<double>(6, 0.0), pair_testing::rich_ee_coefficients()});
    tavo::request(g, Provider::factor_ee);
    ASSERT_NE(g.asymp_jasb(1), g.asymp_jasb(2));
    EXPECT_NEAR(g.factor_ee, -g.asymp_jasb(c.ipar), 1e-13);
  }
}

// No pair at all, with one electron or none: the term is 0, and so is every derivative.
TEST_F(ElectronElectronTest, NoPairNoTerm) {
  const std::vector<std::vector<Point>> systems = {{{0.4, 0.1, -0.3}}, {}};
  for (const std::vector<Point>& positions : systems) {
    SCOPED_TRACE(std::to_string(positions.size()) + " electrons");
    restart();
    place(positions, {{0.0, 0.0, 0.0}}, Coefficients{std::vector<double>(6, 0.0), pair_testing::rich_ee_coefficients()});
    tavo::request(g, Provider::factor_ee);
    tavo::request(g, Provider::factor_ee_deriv_e);
    EXPECT_EQ(g.factor_ee, 0.0);
    const std::vector<double> derivatives(g.factor_ee_deriv_e.data(), g.factor_ee_deriv_e.data() + g.factor_ee_deriv_e.size());
    EXPECT_THAT(derivatives, ::testing::Each(0.0));
    EXPECT_EQ(derivatives.size(), 4 * positions.size());
  }
}

// nbord = 1: two coefficients in the file's electron-electron group, no polynomial tail in
// asymp_jasb and no polynomial part in the pairs.
TEST_F(ElectronElectronTest, FirstOrderOnlyWithoutPolynomialPart) {
  place_ten_electrons(PairSizes{5, 5, 1});
  tavo::request(g, Provider::factor_ee);
  const double b1 = 0.5, b2 = 0.9;
  const double asym_one = b1 * g.kappa_inv / (1.0 + b2 * g.kappa_inv);
  EXPECT_EQ(g.asymp_jasb(1), asym_one);
  EXPECT_EQ(g.asymp_jasb(2), 0.5 * asym_one);
  double expected = 0.0;
  for (std::int32_t j = 2; j <= 10; ++j)
    for (std::int32_t i = 1; i < j; ++i) {
      const double x = g.rescale_ee(i, j);
      expected += (same_spin(g, i, j) ? 0.5 : 1.0) * b1 * x / (1.0 + b2 * x) - g.asymp_jasb(same_spin(g, i, j) ? 2 : 1);
    }
  EXPECT_NEAR(g.factor_ee, expected, 1e-13);
}

// The derivatives are those of the term: central differences of factor_ee, for every
// electron, every coordinate and the Laplacian, at every order of the polynomial.
TEST_F(ElectronElectronTest, DerivativesMatchFiniteDifferencesOfTheTerm) {
  for (const std::int32_t nbord : {5, 2, 1}) {
    SCOPED_TRACE("nbord " + std::to_string(nbord));
    restart();
    place_ten_electrons(PairSizes{5, 5, nbord});
    pair_testing::expect_finite_differences_match(g, Provider::factor_ee_deriv_e, g.factor_ee_deriv_e, [&] {
      tavo::request(g, Provider::factor_ee);
      return g.factor_ee;
    });
  }
}

// The term depends only on differences of positions: its gradients sum to 0.
TEST_F(ElectronElectronTest, GradientsSumToZeroOverTheElectrons) {
  place_ten_electrons();
  tavo::request(g, Provider::factor_ee_deriv_e);
  for (std::int32_t r = 1; r <= 3; ++r) {
    double sum = 0.0, size = 0.0;
    for (std::int32_t i = 1; i <= 10; ++i) {
      sum += g.factor_ee_deriv_e(r, i);
      size += std::fabs(g.factor_ee_deriv_e(r, i));
    }
    EXPECT_GT(size, 0.1) << "row " << r;
    EXPECT_NEAR(sum, 0.0, 1e-14) << "row " << r;
  }
}

// From nothing, factor_ee provides asymp_jasb (after the coefficients, kappa_inv and nbord
// with their own dependencies), then rescale_ee, then nelec_up, and builds itself last.
// A second request builds nothing and reads nothing.
TEST_F(ElectronElectronTest, FirstRequestBuildsInDependencyOrder) {
  place_ten_electrons();
  tavo::request(g, Provider::factor_ee);
  EXPECT_THAT(trace.builds, ElementsAre("ncord", "nbord", "naord", "nnuc", "typenuc", "dim_cord_vect", "aord_vect",
                                        "kappa", "kappa_inv", "asymp_jasb", "nelec", "elec_coord", "elec_dist",
                                        "rescale_ee", "nelec_up", "factor_ee"));
  EXPECT_THAT(trace.opened_files, ElementsAre("jast_coeffs.txt", "elec_coord.txt"));

  tavo::request(g, Provider::factor_ee);
  EXPECT_EQ(trace.builds.size(), 16u);
  EXPECT_EQ(trace.opened_files.size(), 2u);
}

// After a touch of the coordinates, factor_ee rebuilds the distances, the rescaled
// distances and itself, in that order, reads no file and keeps asymp_jasb; the moved
// coordinate is the one the new value reflects.
TEST_F(ElectronElectronTest, TouchOfTheCoordinatesRebuildsOnlyWhatDependsOnThem) {
  place_ten_electrons();
  tavo::request(g, Provider::factor_ee);
  const double before = g.factor_ee;
  trace = {};

  g.elec_coord(3, 2) = g.elec_coord(3, 2) + 0.25;
  tavo::touch_elec_coord(g);
  tavo::request(g, Provider::factor_ee);
  EXPECT_THAT(trace.builds, ElementsAre("elec_dist", "rescale_ee", "factor_ee"));
  EXPECT_THAT(trace.opened_files, ::testing::IsEmpty());
  EXPECT_TRUE(tavo::is_built(g, Provider::asymp_jasb));
  EXPECT_NE(g.factor_ee, before);
}

// The derivative column array keeps its storage across rebuilds and is cleared at the
// start of each: a rebuild at the same configuration gives the same values, not twice them.
TEST_F(ElectronElectronTest, RebuildOfTheDerivativesStartsFromZero) {
  place_ten_electrons();
  tavo::request(g, Provider::factor_ee_deriv_e);
  const double* storage = g.factor_ee_deriv_e.data();
  const std::vector<double> first(storage, storage + g.factor_ee_deriv_e.size());
  tavo::touch_elec_coord(g);
  tavo::request(g, Provider::factor_ee_deriv_e);
  EXPECT_EQ(g.factor_ee_deriv_e.data(), storage);
  EXPECT_EQ(std::vector<double>(storage, storage + g.factor_ee_deriv_e.size()), first);
}

}  // namespace
