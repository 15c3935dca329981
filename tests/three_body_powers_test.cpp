// Powers of exp(-kappa r) for the three-body term: the packed pair order, the unpacked
// symmetric table, the worked derivative values at distance 2, the transposed copy, and
// the small sizes (one electron, ncord 1, ncord 0).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "tests/rescale_system.hpp"

namespace {
using rescale_testing::RescaleTest;
using tavo::Provider;

using ThreeBodyPowersTest = RescaleTest;

TEST_F(ThreeBodyPowersTest, PackedRowsFollowTheColumnsOfTheUpperTriangle) {
  place_ten_electrons();
  tavo::request(g, Provider::rescale_een_e_ij);
  ASSERT_EQ(g.rescale_een_e_ij.extent(0), 45);
  ASSERT_EQ(g.rescale_een_e_ij.bound(1).lower, 0);
  ASSERT_EQ(g.rescale_een_e_ij.bound(1).upper, 5);
  struct PackedRow {
    int row, i, j;
  };
  for (const PackedRow& p : {PackedRow{1, 1, 2}, PackedRow{2, 1, 3}, PackedRow{3, 2, 3}, PackedRow{6, 3, 4},
                             PackedRow{7, 1, 5}, PackedRow{45, 9, 10}})
    EXPECT_EQ(g.rescale_een_e_ij(p.row, 1), std::exp(-0.6 * g.elec_dist(p.i, p.j)))
        << "row " << p.row << " is pair (" << p.i << "," << p.j << ")";
  // Every row, against the index formula k = (j-1)(j-2)/2 + i.
  for (int j = 2; j <= 10; ++j)
    for (int i = 1; i < j; ++i) {
      const int k = (j - 1) * (j - 2) / 2 + i;
      EXPECT_EQ(g.rescale_een_e_ij(k, 0), 1.0);
      EXPECT_EQ(g.rescale_een_e_ij(k, 1), std::exp(-0.6 * g.elec_dist(i, j))) << k;
    }
}

// Each power above 1 is the previous one times the power 1, not a fresh exponential, in
// both the packed electron pairs and the electron-nucleus table.
TEST_F(ThreeBodyPowersTest, HigherPowersAreRepeatedProductsOfThePowerOne) {
  place_ten_electrons();
  tavo::request(g, Provider::rescale_een_e_ij);
  tavo::request(g, Provider::rescale_een_n);
  for (int k = 1; k <= 45; ++k) {
    double power = g.rescale_een_e_ij(k, 1);
    for (int l = 2; l <= 5; ++l) {
      power = power * g.rescale_een_e_ij(k, 1);
      EXPECT_EQ(g.rescale_een_e_ij(k, l), power) << k << "," << l;
    }
  }
  for (int a = 1; a <= 2; ++a)
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(g.rescale_een_n(i, a, 0), 1.0);
      EXPECT_EQ(g.rescale_een_n(i, a, 1), std::exp(-0.6 * g.elnuc_dist(i, a)));
      double power = g.rescale_een_n(i, a, 1);
      for (int l = 2; l <= 5; ++l) {
        power = power * g.rescale_een_n(i, a, 1);
        EXPECT_EQ(g.rescale_een_n(i, a, l), power) << i << "," << a << "," << l;
      }
    }
}

TEST_F(ThreeBodyPowersTest, UnpackedTableIsSymmetricWithZeroDiagonalInEveryPower) {
  place_ten_electrons();
  tavo::request(g, Provider::rescale_een_e);
  for (int l = 0; l <= 5; ++l)
    for (int j = 1; j <= 10; ++j)
      for (int i = 1; i <= 10; ++i) {
        if (i == j) {
          EXPECT_EQ(g.rescale_een_e(i, i, l), 0.0) << i << "," << l;
          continue;
        }
        const int k = i < j ? (j - 1) * (j - 2) / 2 + i : (i - 1) * (i - 2) / 2 + j;
        EXPECT_EQ(g.rescale_een_e(i, j, l), g.rescale_een_e_ij(k, l)) << i << "," << j << "," << l;
        if (l == 0) {
          EXPECT_EQ(g.rescale_een_e(i, j, 0), 1.0);
        }
      }
}

// Only the upper triangle elec_dist(i,j), i < j, is read: a hand-written table (touched)
// whose lower triangle disagrees leaves no trace in either triangle of the powers.
TEST_F(ThreeBodyPowersTest, OnlyTheUpperTriangleOfTheDistancesIsRead) {
  place_ten_electrons();
  tavo::request(g, Provider::elec_dist);
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 10; ++i)
      if (i != j) g.elec_dist(i, j) = i < j ? 2.0 : 50.0;
  tavo::touch(g, Provider::elec_dist);
  tavo::request(g, Provider::rescale_een_e);
  for (int l = 1; l <= 5; ++l)
    for (int j = 1; j <= 10; ++j)
      for (int i = 1; i <= 10; ++i)
        if (i != j) {
          EXPECT_NEAR(g.rescale_een_e(i, j, l), std::exp(-1.2 * l), 1e-15) << i << "," << j << "," << l;
        }
}

// An electron at distance 2 from a nucleus along +z (grad r = (0,0,1), lap r = 1), and at
// distance 2 from another electron along +z, with s = exp(-1.2).
TEST_F(ThreeBodyPowersTest, WorkedPowersAndDerivativesAtDistanceTwo) {
  place({{0.0, 0.0, 2.0}, {0.0, 0.0, 0.0}}, {{0.0, 0.0, 0.0}});
  tavo::request(g, Provider::rescale_een_n_deriv_e);
  tavo::request(g, Provider::rescale_een_e_deriv_e);
  const double s = std::exp(-1.2);
  EXPECT_NEAR(s, 0.30, 0.005);
  for (int l = 0; l <= 5; ++l) {
    EXPECT_NEAR(g.rescale_een_n(1, 1, l), std::exp(-1.2 * l), 1e-15) << l;
    EXPECT_NEAR(g.rescale_een_e(1, 2, l), std::exp(-1.2 * l), 1e-15) << l;
  }
  struct Expected {
    int l;
    double d[4];
  };
  const Expected expected[] = {{0, {0.0, 0.0, 0.0, 0.0}},
                               {1, {0.0, 0.0, -0.6 * s, s * (0.36 - 0.6)}},
                               {2, {0.0, 0.0, -1.2 * s * s, s * s * (1.44 - 1.2)}}};
  for (const Expected& e : expected)
    for (int ii = 1; ii <= 4; ++ii) {
      EXPECT_NEAR(g.rescale_een_n_deriv_e(ii, 1, 1, e.l), e.d[ii - 1], 1e-15) << "l " << e.l << " component " << ii;
      // The same pair geometry between electrons 1 and 2, differentiated with respect to electron 1.
      EXPECT_NEAR(g.rescale_een_e_deriv_e(ii, 1, 2, e.l), e.d[ii - 1], 1e-15) << "l " << e.l << " component " << ii;
    }
  // The electron at the nucleus itself is electron 2: its powers are 1, its derivatives not finite.
  EXPECT_EQ(g.rescale_een_n(2, 1, 3), 1.0);
  EXPECT_FALSE(std::isfinite(g.rescale_een_n_deriv_e(4, 2, 1, 3)));
}

TEST_F(ThreeBodyPowersTest, TransposedDerivativesAreTheExchangedCopyBitForBit) {
  place_ten_electrons();
  tavo::request(g, Provider::rescale_een_e_deriv_e_t);
  ASSERT_TRUE(tavo::is_built(g, Provider::rescale_een_e_deriv_e));
  for (int l = 0; l <= 5; ++l)
    for (int j = 1; j <= 10; ++j)
      for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(std::memcmp(g.rescale_een_e_deriv_e_t.at(1, j, i, l), g.rescale_een_e_deriv_e.at(1, i, j, l),
                              4 * sizeof(double)),
                  0)
            << i << "," << j << "," << l;
        for (int ii = 1; ii <= 4; ++ii) {
          if (i == j) {
            EXPECT_EQ(g.rescale_een_e_deriv_e(ii, i, i, l), 0.0);
            EXPECT_EQ(g.rescale_een_e_deriv_e_t(ii, i, i, l), 0.0);
          }
          if (l == 0) {
            EXPECT_EQ(g.rescale_een_e_deriv_e(ii, i, j, 0), 0.0);
          }
        }
        // Exchanging the electrons flips the gradient exactly and keeps the Laplacian exactly.
        for (int ii = 1; ii <= 3; ++ii)
          EXPECT_EQ(g.rescale_een_e_deriv_e_t(ii, i, j, l), -g.rescale_een_e_deriv_e(ii, i, j, l));
        EXPECT_EQ(g.rescale_een_e_deriv_e_t(4, i, j, l), g.rescale_een_e_deriv_e(4, i, j, l));
      }
}

TEST_F(ThreeBodyPowersTest, OneElectronHasNoPairsAndAnAllZeroTable) {
  place({{0.1, 0.2, 0.3}}, rescale_testing::two_nuclei());
  tavo::request(g, Provider::rescale_een_e_deriv_e_t);
  tavo::request(g, Provider::rescale_een_n_deriv_e);
  EXPECT_FALSE(g.rescale_een_e_ij.has_storage());
  EXPECT_TRUE(tavo::is_built(g, Provider::rescale_een_e_ij));
  ASSERT_EQ(g.rescale_een_e.extent(0), 1);
  ASSERT_EQ(g.rescale_een_e.extent(1), 1);
  ASSERT_EQ(g.rescale_een_e.extent(2), 6);
  for (int l = 0; l <= 5; ++l) {
    EXPECT_EQ(g.rescale_een_e(1, 1, l), 0.0) << l;
    for (int ii = 1; ii <= 4; ++ii) {
      EXPECT_EQ(g.rescale_een_e_deriv_e(ii, 1, 1, l), 0.0);
      EXPECT_EQ(g.rescale_een_e_deriv_e_t(ii, 1, 1, l), 0.0);
    }
  }
  EXPECT_EQ(g.rescale_een_n(1, 2, 0), 1.0);
}

// With ncord 1 the power loops are skipped: only the columns 0 and 1 exist and are filled.
TEST_F(ThreeBodyPowersTest, OrderOneFillsOnlyThePowersZeroAndOne) {
  place(rescale_testing::ten_electrons(), rescale_testing::two_nuclei(), 1);
  tavo::request(g, Provider::rescale_een_e_deriv_e);
  tavo::request(g, Provider::rescale_een_n_deriv_e);
  ASSERT_EQ(g.rescale_een_e_ij.extent(1), 2);
  ASSERT_EQ(g.rescale_een_n.extent(2), 2);
  for (int k = 1; k <= 45; ++k) {
    EXPECT_EQ(g.rescale_een_e_ij(k, 0), 1.0);
    EXPECT_GT(g.rescale_een_e_ij(k, 1), 0.0);
    EXPECT_LT(g.rescale_een_e_ij(k, 1), 1.0);
  }
  for (int a = 1; a <= 2; ++a)
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(g.rescale_een_n(i, a, 0), 1.0);
      EXPECT_EQ(g.rescale_een_n(i, a, 1), std::exp(-0.6 * g.elnuc_dist(i, a)));
    }
}

// Below ncord 1 there is no power-1 column to write the exponentials into: with ncord 0 the
// builds fill the power 0 alone, with a negative ncord the tables have no storage; neither
// writes outside its storage.
class ThreeBodyPowersBelowOrderOne : public RescaleTest, public ::testing::WithParamInterface<int> {};

TEST_P(ThreeBodyPowersBelowOrderOne, WriteNothingOutsideTheirStorage) {
  const int ncord = GetParam();
  place(rescale_testing::ten_electrons(), rescale_testing::two_nuclei(), ncord);
  tavo::request(g, Provider::rescale_een_e_deriv_e_t);
  tavo::request(g, Provider::rescale_een_n_deriv_e);
  EXPECT_TRUE(tavo::is_built(g, Provider::rescale_een_e_deriv_e_t));
  EXPECT_TRUE(tavo::is_built(g, Provider::rescale_een_n_deriv_e));
  if (ncord < 0) {
    EXPECT_FALSE(g.rescale_een_e_ij.has_storage());
    EXPECT_FALSE(g.rescale_een_e.has_storage());
    EXPECT_FALSE(g.rescale_een_n.has_storage());
    return;
  }
  ASSERT_EQ(g.rescale_een_e_ij.extent(1), 1);
  for (int k = 1; k <= 45; ++k) EXPECT_EQ(g.rescale_een_e_ij(k, 0), 1.0);
  for (int a = 1; a <= 2; ++a)
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(g.rescale_een_n(i, a, 0), 1.0);
      for (int ii = 1; ii <= 4; ++ii) EXPECT_EQ(g.rescale_een_n_deriv_e(ii, i, a, 0), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(, ThreeBodyPowersBelowOrderOne, ::testing::Values(0, -1),
                         [](const ::testing::TestParamInfo<int>& order) {
                           return order.param < 0 ? "order_minus_" + std::to_string(-order.param)
                                                  : "order_" + std::to_string(order.param);
                         });

}  // namespace
