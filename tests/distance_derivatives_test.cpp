// Gradients and Laplacians of the plain distances: worked values, the pair invariants of
// the electron-electron table, and the single-electron system.

#include <gtest/gtest.h>

#include <cmath>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "tests/rescale_system.hpp"

namespace {
using rescale_testing::RescaleTest;
using tavo::Provider;

using DistanceDerivatives = RescaleTest;

// The electrons are 2 apart, so the Laplacian entry 2 / r is exactly 1 and the unit vectors have
// components of exactly 0 and 1 in size. That is why plain equality is used here instead of a
// tolerance.
TEST_F(DistanceDerivatives, TwoElectronsAlongXPointAtEachOther) {
  place({{-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}, {{0.0, 5.0, 0.0}});
  tavo::request(g, Provider::elec_dist_deriv_e);
  // Rows 1 to 3 hold the gradient and row 4 the Laplacian. Entry (:,2,1) is (r_2 - r_1) / r = (1 -
  // (-1)) / 2 = 1 along x.
  const double toward_second[4] = {1.0, 0.0, 0.0, 1.0};
  const double toward_first[4] = {-1.0, 0.0, 0.0, 1.0};
  for (int ii = 1; ii <= 4; ++ii) {
    EXPECT_EQ(g.elec_dist_deriv_e(ii, 2, 1), toward_second[ii - 1]) << "component " << ii;
    EXPECT_EQ(g.elec_dist_deriv_e(ii, 1, 2), toward_first[ii - 1]) << "component " << ii;
    EXPECT_EQ(g.elec_dist_deriv_e(ii, 1, 1), 0.0);
    EXPECT_EQ(g.elec_dist_deriv_e(ii, 2, 2), 0.0);
  }
}

TEST_F(DistanceDerivatives, ElectronAboveNucleusAtTheOrigin) {
  // Electron 2 sits at (0,0,3) from nucleus 2 at the origin; nucleus 1 is elsewhere, so the
  // nucleus index is checked too.
  place({{1.0, 1.0, 1.0}, {0.0, 0.0, 3.0}}, {{4.0, 0.0, 0.0}, {0.0, 0.0, 0.0}});
  tavo::request(g, Provider::elnuc_dist_deriv_e);
  EXPECT_EQ(g.elnuc_dist_deriv_e(1, 2, 2), 0.0);
  EXPECT_EQ(g.elnuc_dist_deriv_e(2, 2, 2), 0.0);
  EXPECT_DOUBLE_EQ(g.elnuc_dist_deriv_e(3, 2, 2), 1.0);
  // The Laplacian of a distance in three dimensions is 2 / r, here with r = 3.
  EXPECT_DOUBLE_EQ(g.elnuc_dist_deriv_e(4, 2, 2), 2.0 / 3.0);
  // Electron 1 from nucleus 1: (-3, 1, 1) / sqrt(11), Laplacian 2 / sqrt(11).
  const double r = std::sqrt(11.0);
  EXPECT_DOUBLE_EQ(g.elnuc_dist_deriv_e(1, 1, 1), -3.0 / r);
  EXPECT_DOUBLE_EQ(g.elnuc_dist_deriv_e(2, 1, 1), 1.0 / r);
  EXPECT_DOUBLE_EQ(g.elnuc_dist_deriv_e(3, 1, 1), 1.0 / r);
  EXPECT_DOUBLE_EQ(g.elnuc_dist_deriv_e(4, 1, 1), 2.0 / r);
}

// Visits both orders of every pair, so a table filled for only one triangle, or with one sign for
// both, fails.
TEST_F(DistanceDerivatives, ElectronPairsAreOppositeUnitVectorsZeroDiagonal) {
  place_ten_electrons();
  tavo::request(g, Provider::elec_dist_deriv_e);
  const int nelec = g.nelec;
  for (int i = 1; i <= nelec; ++i) {
    for (int j = 1; j <= nelec; ++j) {
      if (i == j) {
        // An electron has no distance to itself: its column must be exactly 0, and the checks
        // below, which need a nonzero distance, are skipped.
        for (int ii = 1; ii <= 4; ++ii) EXPECT_EQ(g.elec_dist_deriv_e(ii, i, i), 0.0) << i;
        continue;
      }
      const double length2 = g.elec_dist_deriv_e(1, j, i) * g.elec_dist_deriv_e(1, j, i) +
                             g.elec_dist_deriv_e(2, j, i) * g.elec_dist_deriv_e(2, j, i) +
                             g.elec_dist_deriv_e(3, j, i) * g.elec_dist_deriv_e(3, j, i);
      EXPECT_NEAR(length2, 1.0, 1e-14) << i << "," << j;
      // Swapping the electrons flips the gradient's sign, while the Laplacian depends on the
      // distance alone and keeps its value; both are compared exactly.
      for (int ii = 1; ii <= 3; ++ii) EXPECT_EQ(g.elec_dist_deriv_e(ii, j, i), -g.elec_dist_deriv_e(ii, i, j));
      EXPECT_EQ(g.elec_dist_deriv_e(4, j, i), g.elec_dist_deriv_e(4, i, j));
      // The distances are read without a request of their own: the request for the derivatives has
      // to have built them.
      EXPECT_DOUBLE_EQ(g.elec_dist_deriv_e(4, j, i), 2.0 / g.elec_dist(j, i));
      // Components 1 to 3 of (:,j,i) point from electron i to electron j.
      for (int ii = 1; ii <= 3; ++ii)
        EXPECT_NEAR(g.elec_dist_deriv_e(ii, j, i) * g.elec_dist(j, i),
                    g.elec_coord(j, ii) - g.elec_coord(i, ii), 1e-14);
    }
  }
}

TEST_F(DistanceDerivatives, ElectronNucleusGradientsAreUnitVectorsFromTheNucleus) {
  place_ten_electrons();
  tavo::request(g, Provider::elnuc_dist_deriv_e);
  for (int a = 1; a <= g.nnuc; ++a) {
    for (int i = 1; i <= g.nelec; ++i) {
      const double r = g.elnuc_dist(i, a);
      double length2 = 0.0;
      for (int ii = 1; ii <= 3; ++ii) {
        length2 += g.elnuc_dist_deriv_e(ii, i, a) * g.elnuc_dist_deriv_e(ii, i, a);
        // Multiplying the unit vector by r gives back the coordinate difference, electron minus
        // nucleus, which fixes the sign as well as the direction.
        EXPECT_NEAR(g.elnuc_dist_deriv_e(ii, i, a) * r, g.elec_coord(i, ii) - g.nuc_coord(a, ii), 1e-14);
      }
      EXPECT_NEAR(length2, 1.0, 1e-14);
      EXPECT_DOUBLE_EQ(g.elnuc_dist_deriv_e(4, i, a), 2.0 / r);
    }
  }
}

TEST_F(DistanceDerivatives, OneElectronHasOnlyTheZeroDiagonal) {
  place({{0.5, -0.5, 0.25}}, rescale_testing::two_nuclei());
  tavo::request(g, Provider::elec_dist_deriv_e);
  // Stops the test here if the array was not allocated, since the extents and elements below need
  // it.
  ASSERT_TRUE(g.elec_dist_deriv_e.has_storage());
  EXPECT_EQ(g.elec_dist_deriv_e.extent(0), 4);
  EXPECT_EQ(g.elec_dist_deriv_e.extent(1), 1);
  EXPECT_EQ(g.elec_dist_deriv_e.extent(2), 1);
  for (int ii = 1; ii <= 4; ++ii) EXPECT_EQ(g.elec_dist_deriv_e(ii, 1, 1), 0.0);
}

// Electron 1 coincides with nucleus 2, so r = 0: the Laplacian 2 / 0 is infinite and the gradient
// component 0 / 0 is NaN. The column of the same electron for nucleus 1 must stay finite.
TEST_F(DistanceDerivatives, ElectronOnANucleusGivesNonFiniteEntriesWithoutStopping) {
  place({{0.0, 0.0, 0.7}, {1.0, 0.0, 0.0}}, rescale_testing::two_nuclei());
  tavo::request(g, Provider::elnuc_dist_deriv_e);
  EXPECT_TRUE(std::isinf(g.elnuc_dist_deriv_e(4, 1, 2)));
  EXPECT_TRUE(std::isnan(g.elnuc_dist_deriv_e(3, 1, 2)));
  EXPECT_TRUE(std::isfinite(g.elnuc_dist_deriv_e(4, 1, 1)));
}

}  // namespace
