// The cusps that docs/jastrow-form.md states, held against finite differences of J: the
// slope of J at an electron-electron coalescence is the spin factor times b_1 (1/2 of
// b_1 = 1/2 for opposite spins, 1/4 for the same spin), at an electron-nucleus
// coalescence a_1; and of a three-body coefficient as its formula gives it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "jastrow/jastrow.hpp"

namespace {

constexpr double kKappa = 0.6;
constexpr double kStep = 1e-6;

/// Two electrons (spin_up of them spin-up) and one nucleus at the origin, orders 5.
jastrow::System two_electrons(std::int32_t spin_up, std::vector<double> en, std::vector<double> ee,
                              std::vector<double> een) {
  jastrow::Description d;
  d.electrons = 2;
  d.spin_up = spin_up;
  d.nucleus_types = {1};
  d.kappa = kKappa;
  std::vector<double> coefficients = std::move(en);
  coefficients.insert(coefficients.end(), ee.begin(), ee.end());
  coefficients.insert(coefficients.end(), een.begin(), een.end());
  return jastrow::System(d, {0.0, 0.0, 0.0}, coefficients);
}

double total(const jastrow::System& system, const std::array<double, 3>& r1, const std::array<double, 3>& r2) {
  jastrow::Evaluator evaluator(system);
  evaluator.set_positions(std::vector<double>{r1[0], r1[1], r1[2], r2[0], r2[1], r2[2]});
  return evaluator.evaluate().total;
}

/// The spherical average of the slope of J as one electron leaves `from` (electron 2 when
/// `electron_2_moves`, else electron 1), the other at `other`: steps of kStep along +-x,
/// +-y, +-z.
double slope_leaving(const jastrow::System& system, const std::array<double, 3>& from,
                     const std::array<double, 3>& other, bool electron_2_moves) {
  const double at = electron_2_moves ? total(system, other, from) : total(system, from, other);
  double sum = 0;
  for (int axis = 0; axis < 3; ++axis)
    for (const double sign : {1.0, -1.0}) {
      std::array<double, 3> moved = from;
      moved[static_cast<std::size_t>(axis)] += sign * kStep;
      sum += (electron_2_moves ? total(system, other, moved) : total(system, moved, other)) - at;
    }
  return sum / (6 * kStep);
}

const std::vector<double> kNoEn(6, 0.0), kNoEe(6, 0.0), kNoEen(23, 0.0);

TEST(Cusps, ElectronElectronSlopeIsTheSpinFactorTimesB1) {
  const std::vector<double> b{0.5, 1.05, 0.03, -0.01, 0.002, 0.0003};
  const std::array<double, 3> c{3.0, 1.0, 2.0};
  EXPECT_NEAR(slope_leaving(two_electrons(1, kNoEn, b, kNoEen), c, c, true), 0.5, 1e-5);   // opposite spins
  EXPECT_NEAR(slope_leaving(two_electrons(2, kNoEn, b, kNoEen), c, c, true), 0.25, 1e-5);  // the same spin
}

TEST(Cusps, ElectronNucleusSlopeIsA1) {
  const std::vector<double> a{-8.0, 0.8, 0.04, -0.02, 0.004, -0.001};
  EXPECT_NEAR(slope_leaving(two_electrons(1, a, kNoEe, kNoEen), {0, 0, 0}, {30, 0, 0}, false), -8.0, 1e-4);
}

TEST(Cusps, ThreeBodySlopesFollowTheirFormulas) {
  // Coefficient 5 of the table: (p, k, l, m) = (3, 1, 0, 1).
  std::vector<double> een(23, 0.0);
  een[4] = 0.3;
  const jastrow::System system = two_electrons(1, kNoEn, kNoEe, een);
  const std::array<double, 3> c{0.7, 0.4, -0.3}, far{2.0, 1.0, 0.5};
  const double sa = std::exp(-kKappa * std::sqrt(0.7 * 0.7 + 0.4 * 0.4 + 0.3 * 0.3));
  const double sj = std::exp(-kKappa * std::sqrt(2.0 * 2.0 + 1.0 + 0.25));
  // Electrons meeting at c: -2 kappa k c s^(p-k).
  EXPECT_NEAR(slope_leaving(system, c, c, true), -2 * kKappa * 1 * 0.3 * sa * sa, 1e-5);
  // Electron 1 on the nucleus: -kappa c [(l + m) s_ja^(m+k) + m s_ja^(l+m+k)].
  EXPECT_NEAR(slope_leaving(system, {0, 0, 0}, far, false), -kKappa * 0.3 * (1 * sj * sj + 1 * sj * sj), 1e-5);
}

}  // namespace
