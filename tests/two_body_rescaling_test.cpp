// The rescaled two-body distances (1 - exp(-kappa r)) / kappa and their derivatives:
// kappa and its reciprocal, worked values at distances 1 and 2, the pair invariants, which
// triangle of the distance table is read, and the single-electron system.

#include <gtest/gtest.h>

#include <cmath>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "tests/rescale_system.hpp"

namespace {
using rescale_testing::RescaleTest;
using tavo::Provider;

using TwoBodyRescalingTest = RescaleTest;

TEST_F(TwoBodyRescalingTest, KappaAndItsReciprocal) {
  tavo::request(g, Provider::kappa_inv);
  EXPECT_EQ(g.kappa, 0.6);
  volatile double one = 1.0;  // the quotient taken at run time, as the build takes it
  EXPECT_EQ(g.kappa_inv, one / 0.6);
  EXPECT_EQ(tavo::is_built(g, Provider::kappa), true);
}

// Electrons 1 and 2 at distance 1, electrons 1 and 3 at distance 2; electron 1 at distance 1
// from the nucleus at the origin, electron 2 at distance 2 from it.
TEST_F(TwoBodyRescalingTest, WorkedValuesAtDistancesOneAndTwo) {
  place({{0.0, 0.0, 1.0}, {0.0, 0.0, 2.0}, {0.0, 0.0, -1.0}}, {{0.0, 0.0, 0.0}});
  tavo::request(g, Provider::rescale_ee_deriv_e);
  tavo::request(g, Provider::rescale_en_deriv_e);
  const double at_one = (1.0 - std::exp(-0.6)) / 0.6;
  const double at_two = (1.0 - std::exp(-1.2)) / 0.6;
  EXPECT_NEAR(at_one, 0.752, 1e-3);
  EXPECT_NEAR(at_two, 1.165, 1e-3);
  EXPECT_DOUBLE_EQ(g.rescale_ee(1, 2), at_one);
  EXPECT_DOUBLE_EQ(g.rescale_ee(1, 3), at_two);
  EXPECT_DOUBLE_EQ(g.rescale_en(1, 1), at_one);
  EXPECT_DOUBLE_EQ(g.rescale_en(2, 1), at_two);

  // Electron 1 above the nucleus: gradient (0, 0, f), Laplacian f (2/r - kappa) = 1.4 f,
  // f = exp(-0.6).
  const double f = std::exp(-0.6);
  EXPECT_NEAR(f, 0.5488, 1e-4);
  EXPECT_EQ(g.rescale_en_deriv_e(1, 1, 1), 0.0);
  EXPECT_EQ(g.rescale_en_deriv_e(2, 1, 1), 0.0);
  EXPECT_DOUBLE_EQ(g.rescale_en_deriv_e(3, 1, 1), f);
  EXPECT_DOUBLE_EQ(g.rescale_en_deriv_e(4, 1, 1), 1.4 * f);
  EXPECT_NEAR(g.rescale_en_deriv_e(4, 1, 1), 0.768, 1e-3);
  // Electron 1 from electron 2 (which is above it): gradient (0, 0, -f), the same Laplacian.
  EXPECT_DOUBLE_EQ(g.rescale_ee_deriv_e(3, 1, 2), -f);
  EXPECT_DOUBLE_EQ(g.rescale_ee_deriv_e(4, 1, 2), 1.4 * f);
  // Electron 2 from the nucleus at distance 2: gradient (0, 0, exp(-1.2)), Laplacian
  // exp(-1.2) (2/2 - 0.6).
  EXPECT_DOUBLE_EQ(g.rescale_en_deriv_e(3, 2, 1), std::exp(-1.2));
  EXPECT_DOUBLE_EQ(g.rescale_en_deriv_e(4, 2, 1), std::exp(-1.2) * 0.4);
}

TEST_F(TwoBodyRescalingTest, FarDistancesApproachTheReciprocalOfKappaFromBelow) {
  place({{0.0, 0.0, 0.0}, {30.0, 0.0, 0.0}, {0.0, 1.0e3, 0.0}}, {{0.0, 0.0, -1.0e4}});
  tavo::request(g, Provider::rescale_ee);
  tavo::request(g, Provider::rescale_en);
  const double limit = g.kappa_inv;
  EXPECT_LT(g.rescale_ee(1, 2), limit);
  EXPECT_NEAR(g.rescale_ee(1, 2), limit, 1e-7);
  EXPECT_LE(g.rescale_ee(1, 3), limit);
  EXPECT_LE(g.rescale_en(1, 1), limit);
  EXPECT_DOUBLE_EQ(g.rescale_en(1, 1), limit);
}

TEST_F(TwoBodyRescalingTest, RescaledDistancesMultiplyByTheReciprocalOfKappa) {
  place_ten_electrons();
  tavo::request(g, Provider::rescale_ee);
  tavo::request(g, Provider::rescale_en);
  const double kappa = g.kappa;
  const double kappa_inv = g.kappa_inv;
  for (int j = 1; j <= g.nelec; ++j)
    for (int i = 1; i < j; ++i)
      EXPECT_EQ(g.rescale_ee(i, j), (1.0 - std::exp(-(kappa * g.elec_dist(i, j)))) * kappa_inv);
  for (int a = 1; a <= g.nnuc; ++a)
    for (int i = 1; i <= g.nelec; ++i)
      EXPECT_EQ(g.rescale_en(i, a), (1.0 - std::exp(-(kappa * g.elnuc_dist(i, a)))) * kappa_inv);
}

TEST_F(TwoBodyRescalingTest, ElectronPairTablesAreSymmetricWithZeroDiagonal) {
  place_ten_electrons();
  tavo::request(g, Provider::rescale_ee_deriv_e);
  const int nelec = g.nelec;
  for (int j = 1; j <= nelec; ++j) {
    EXPECT_EQ(g.rescale_ee(j, j), 0.0);
    for (int ii = 1; ii <= 4; ++ii) EXPECT_EQ(g.rescale_ee_deriv_e(ii, j, j), 0.0) << j;
    for (int i = 1; i <= nelec; ++i) {
      if (i == j) continue;
      EXPECT_EQ(g.rescale_ee(i, j), g.rescale_ee(j, i));
      EXPECT_GT(g.rescale_ee(i, j), 0.0);
      for (int ii = 1; ii <= 3; ++ii) EXPECT_EQ(g.rescale_ee_deriv_e(ii, i, j), -g.rescale_ee_deriv_e(ii, j, i));
      EXPECT_DOUBLE_EQ(g.rescale_ee_deriv_e(4, i, j), g.rescale_ee_deriv_e(4, j, i));
    }
  }
}

// The rescaling reads only the upper triangle elec_dist(i,j), i < j, and mirrors it: with a
// table written by hand (and touched) whose triangles disagree, the lower one leaves no trace.
TEST_F(TwoBodyRescalingTest, OnlyTheUpperTriangleOfTheDistancesIsRead) {
  place_ten_electrons();
  tavo::request(g, Provider::elec_dist);
  for (int j = 1; j <= g.nelec; ++j)
    for (int i = 1; i <= g.nelec; ++i)
      if (i != j) g.elec_dist(i, j) = i < j ? 2.0 : 50.0;
  tavo::touch(g, Provider::elec_dist);
  tavo::request(g, Provider::rescale_ee);
  const double at_two = (1.0 - std::exp(-(g.kappa * 2.0))) * g.kappa_inv;
  for (int j = 1; j <= g.nelec; ++j)
    for (int i = 1; i <= g.nelec; ++i)
      if (i != j) {
        EXPECT_EQ(g.rescale_ee(i, j), at_two) << i << "," << j;
      }
}

TEST_F(TwoBodyRescalingTest, OneElectronGivesTheOneByOneZeroMatrix) {
  place({{0.2, 0.3, 0.4}}, rescale_testing::two_nuclei());
  tavo::request(g, Provider::rescale_ee_deriv_e);
  ASSERT_EQ(g.rescale_ee.extent(0), 1);
  ASSERT_EQ(g.rescale_ee.extent(1), 1);
  EXPECT_EQ(g.rescale_ee(1, 1), 0.0);
  for (int ii = 1; ii <= 4; ++ii) EXPECT_EQ(g.rescale_ee_deriv_e(ii, 1, 1), 0.0);
}

// Two electrons at the same place: the rescaled distance is 0, the factor f is 1, and the
// derivative entries carry the non-finite values of the plain distance's derivatives.
TEST_F(TwoBodyRescalingTest, CoincidentElectronsPropagateNonFiniteDerivatives) {
  place({{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}}, rescale_testing::two_nuclei());
  tavo::request(g, Provider::rescale_ee_deriv_e);
  EXPECT_EQ(g.rescale_ee(1, 2), 0.0);
  EXPECT_TRUE(std::isnan(g.rescale_ee_deriv_e(1, 1, 2)));
  EXPECT_FALSE(std::isfinite(g.rescale_ee_deriv_e(4, 1, 2)));
}

}  // namespace
