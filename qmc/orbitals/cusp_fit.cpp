#include "qmc/orbitals/cusp_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qmc {

std::array<double, 3> CuspFunction::at(double r) const {
  const auto& a = polynomial;
  const double p = a[0] + r * (a[1] + r * (a[2] + r * (a[3] + r * a[4])));
  const double p1 = a[1] + r * (2 * a[2] + r * (3 * a[3] + r * 4 * a[4]));
  const double p2 = 2 * a[2] + r * (6 * a[3] + r * 12 * a[4]);
  const double e = sign * std::exp(p);
  return {e + shift, e * p1, e * (p2 + p1 * p1)};
}

namespace {

/// The function of the header with psi(0) = x, the other coefficients from the cusp and
/// from the conditions at r_c.
CuspFunction fit_with_value(const CuspConditions& c, double sign, double shift, double x) {
  CuspFunction f;
  f.sign = sign;
  f.shift = shift;
  const double rc = c.radius;
  const double x_shifted = x - shift;
  const double rc_shifted = c.s_at_radius[0] - shift;
  const double other_at_nucleus = c.orbital_at_nucleus - c.s_at_nucleus;
  auto& a = f.polynomial;
  a[0] = std::log(sign * x_shifted);
  a[1] = -c.charge * (other_at_nucleus + x) / x_shifted;
  const double x0 = std::log(sign * rc_shifted) - a[0] - a[1] * rc;
  const double slope = c.s_at_radius[1] / rc_shifted;
  const double x1 = slope - a[1];
  const double x2 = c.s_at_radius[2] / rc_shifted - slope * slope;

  // The 3 x 3 system of the header in u = a_2 r_c^2, v = a_3 r_c^3, w = a_4 r_c^4:
  //   u + v + w = b0,   2u + 3v + 4w = b1,   2u + 6v + 12w = b2,
  // with b0 = x0, b1 = x1 r_c, b2 = x2 r_c^2, solved by elimination.
  const double b0 = x0, b1 = x1 * rc, b2 = x2 * rc * rc;
  // The second and the third less twice the first: v + 2w = e1, 4v + 10w = e2.
  const double e1 = b1 - 2 * b0, e2 = b2 - 2 * b0;
  const double w = (e2 - 4 * e1) / 2;
  const double v = e1 - 2 * w;
  const double u = b0 - v - w;
  a[2] = u / (rc * rc);
  a[3] = v / (rc * rc * rc);
  a[4] = w / (rc * rc * rc * rc);
  return f;
}

}  // namespace

double nucleus_local_energy(const CuspConditions& c, const CuspFunction& f) {
  const double other_at_nucleus = c.orbital_at_nucleus - c.s_at_nucleus;
  const std::array<double, 3> psi = f.at(0);
  return c.charge * c.charge - (3 * psi[2] + c.other_laplacian_at_nucleus) / (2 * (other_at_nucleus + psi[0]));
}

double edge_local_energy(const CuspConditions& c) {
  const double other_at_nucleus = c.orbital_at_nucleus - c.s_at_nucleus;
  const auto& s = c.s_at_radius;
  return -0.5 * (s[2] + 2 * s[1] / c.radius + c.other_laplacian_at_nucleus) / (other_at_nucleus + s[0]) -
         c.charge / c.radius;
}

CuspFunction fit_cusp(const CuspConditions& c) {
  const double s0 = c.s_at_nucleus;
  const double sign = s0 < 0 ? -1.0 : 1.0;
  const double shift = c.s_lowest < 0 && c.s_highest > 0 ? 2 * (sign > 0 ? c.s_lowest : c.s_highest) : 0.0;
  // psi(0) - C = (s(0) - C) q for q from 1/4 to 4; the root of E(0) - E(r_c) nearest q = 1.
  const double target = edge_local_energy(c);
  const auto mismatch = [&](double q) {
    return nucleus_local_energy(c, fit_with_value(c, sign, shift, shift + (s0 - shift) * q)) - target;
  };
  // The corrected orbital's value at the nucleus, eta(0) + psi(0), keeps the sign of phi(0):
  // E(0) has a pole where it passes 0, across which the mismatch changes sign without a root
  // (an orbital small at this nucleus, its s part and the other centres' tails of opposite
  // signs, would otherwise get a node at the nucleus).
  const double other_at_nucleus = c.orbital_at_nucleus - s0;
  const auto keeps_sign = [&](double q) { return (other_at_nucleus + shift + (s0 - shift) * q) * c.orbital_at_nucleus > 0; };
  double best_low = 0, best_high = 0, best_distance = std::numeric_limits<double>::infinity();
  double previous_q = kValueShareLowest, previous = mismatch(previous_q);
  for (int i = 1; i <= kValueShareSteps; ++i) {
    const double q = kValueShareLowest * std::pow(kValueShareHighest / kValueShareLowest, double(i) / kValueShareSteps);
    const double current = mismatch(q);
    if (std::isfinite(previous) && std::isfinite(current) && (previous < 0) != (current < 0) && keeps_sign(previous_q) &&
        keeps_sign(q)) {
      const double d = std::abs(std::log(std::sqrt(q * previous_q)));
      if (d < best_distance) best_distance = d, best_low = previous_q, best_high = q;
    }
    previous_q = q;
    previous = current;
  }
  if (!std::isfinite(best_distance)) return fit_with_value(c, sign, shift, s0);  // no root: phi~(0) = phi(0)
  const bool low_negative = mismatch(best_low) < 0;
  for (int i = 0; i < 100 && best_high - best_low > 1e-15 * best_high; ++i) {
    const double middle = 0.5 * (best_low + best_high);
    ((mismatch(middle) < 0) == low_negative ? best_low : best_high) = middle;
  }
  return fit_with_value(c, sign, shift, shift + (s0 - shift) * 0.5 * (best_low + best_high));
}

}  // namespace qmc

namespace qmc {

bool cusp_fit_is_sound(const CuspConditions& c, const CuspFunction& f, std::span<const std::array<double, 2>> s_along) {
  for (const double a : f.polynomial)
    if (!std::isfinite(a)) return false;
  const double other_at_nucleus = c.orbital_at_nucleus - c.s_at_nucleus;
  double largest_orbital = 0, largest_change = 0;
  for (const auto& [r, s] : s_along) {
    const std::array<double, 3> psi = f.at(r);
    if (!std::isfinite(psi[0]) || !std::isfinite(psi[1]) || !std::isfinite(psi[2])) return false;
    largest_orbital = std::max(largest_orbital, std::abs(other_at_nucleus + s));
    largest_change = std::max(largest_change, std::abs(psi[0] - s));
  }
  return largest_change <= kLargestCuspChange * largest_orbital;
}

}  // namespace qmc
