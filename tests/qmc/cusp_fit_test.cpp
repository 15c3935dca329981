// The fit of one orbital's s part at one nucleus, on conditions met in psi4's files: the
// cusp and the matching at r_c where it is made, no node put at the nucleus where the
// orbital is small there, and a fit that would change the orbital by more than its own
// size found unsound (the orbital is then left as it is at that nucleus).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "qmc/orbitals/cusp_fit.hpp"

namespace {

/// (r, s(r)) on [0, r_c] for a fit's soundness, s interpolated quadratically through its
/// value at the nucleus (flat there, as every Gaussian is) and its value at r_c.
std::vector<std::array<double, 2>> s_along(const qmc::CuspConditions& c) {
  std::vector<std::array<double, 2>> along;
  for (int i = 0; i <= 16; ++i) {
    const double t = c.radius * i / 16;
    along.push_back({t, c.s_at_nucleus + (c.s_at_radius[0] - c.s_at_nucleus) * (t / c.radius) * (t / c.radius)});
  }
  return along;
}

qmc::CuspConditions conditions(double charge, double radius, double orbital, double s0, std::array<double, 3> s_rc,
                               double other_laplacian) {
  qmc::CuspConditions c;
  c.charge = charge;
  c.radius = radius;
  c.orbital_at_nucleus = orbital;
  c.s_at_nucleus = s0;
  c.s_at_radius = s_rc;
  c.other_laplacian_at_nucleus = other_laplacian;
  c.s_lowest = std::min(s0, s_rc[0]);
  c.s_highest = std::max(s0, s_rc[0]);
  return c;
}

// Water's oxygen 1s in cc-pVTZ: the cusp psi'(0) = -Z phi~(0), the value, slope and
// curvature of s met at r_c, and the fit sound.
TEST(CuspFit, OfACoreOrbitalHasTheCuspAndMeetsTheOrbitalAtTheSphere) {
  const auto c = conditions(8, 0.0707, 11.945106862223154, 11.94470517837223,
                            {6.9481208207749727, -54.528343235300405, 476.58185605084691}, -0.00014125934103503823);
  const qmc::CuspFunction f = qmc::fit_cusp(c);
  const double other = c.orbital_at_nucleus - c.s_at_nucleus;
  const std::array<double, 3> at_nucleus = f.at(0), at_radius = f.at(c.radius);
  EXPECT_NEAR(at_nucleus[1], -c.charge * (other + at_nucleus[0]), 1e-9 * std::abs(at_nucleus[1]));
  for (int q = 0; q < 3; ++q) EXPECT_NEAR(at_radius[q], c.s_at_radius[q], 1e-9 * std::abs(c.s_at_radius[q])) << q;
  EXPECT_TRUE(qmc::cusp_fit_is_sound(c, f, s_along(c)));
}

// A carbon 1s orbital at a hydrogen of butane: the hydrogen's s part and the carbon's tail
// of opposite signs, the orbital 2e-6 there. The corrected orbital keeps its sign at the
// nucleus: no node is made there (at such a node its local energy would diverge).
TEST(CuspFit, PutsNoNodeAtTheNucleusOfAnOrbitalSmallThere) {
  const auto c = conditions(1, 0.2, -1.8242223239839281e-06, -3.1759708737444145e-05,
                            {-3.0051710090971755e-05, 1.3277442258596547e-05, 7.1953124191597578e-06},
                            -4.3745273223405742e-05);
  const qmc::CuspFunction f = qmc::fit_cusp(c);
  const double corrected_at_nucleus = c.orbital_at_nucleus - c.s_at_nucleus + f.at(0)[0];
  EXPECT_LT(corrected_at_nucleus, 0.0);
  EXPECT_GT(std::abs(corrected_at_nucleus), 0.1 * std::abs(c.orbital_at_nucleus));
}

// An s part a hundredth of the orbital at an oxygen nucleus, and of the other sign: the cusp
// of the whole orbital asks a slope of -Z phi(0) / s(0), a thousand per bohr, of the
// logarithm of s; the fit swings through twenty times the orbital's value, and is found
// unsound, as is one whose coefficients are not finite.
TEST(CuspFit, ThatWouldChangeTheOrbitalBeyondItsSizeIsUnsound) {
  const auto c = conditions(8, 0.0707, -5.962, 0.0445, {0.02608, -0.2147, 1.471}, 0);
  EXPECT_FALSE(qmc::cusp_fit_is_sound(c, qmc::fit_cusp(c), s_along(c)));
  qmc::CuspFunction not_finite = qmc::fit_cusp(c);
  not_finite.polynomial[3] = std::nan("");
  EXPECT_FALSE(qmc::cusp_fit_is_sound(c, not_finite, s_along(c)));
}

}  // namespace
