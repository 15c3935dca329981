#pragma once
// The smooth function that replaces an orbital's part from one nucleus's s functions
// within a sphere about that nucleus, so that the orbital has the nuclear cusp.
//
// About a nucleus of charge Z, an orbital is phi = eta + s, where s(r) is the part of its
// nucleus's s functions (spherical, r = |x - R|, flat at r = 0 like every Gaussian) and eta
// all the rest (smooth at the nucleus). Within r < r_c the corrected orbital is
//   phi~ = eta + psi(r),   psi(r) = sigma exp(p(r)) + C,   p(r) = a_0 + a_1 r + ... + a_4 r^4,
// with
// - psi, psi' and psi'' equal to s, s' and s'' at r_c: the value, the gradient and the
//   Laplacian of phi~ are continuous across the sphere;
// - the cusp: the radial derivative of phi~ at the nucleus, averaged over directions (the
//   gradient of eta adds as much along n as it takes along -n), is -Z phi~(0), that is
//   psi'(0) = sigma e^(a_0) a_1 = -Z (eta(0) + psi(0));
// - the one freedom left, the value psi(0), fixed so that the one-electron local energy
//   -1/2 lap(phi~)/phi~ - Z/r of the orbital's spherical part about the nucleus (eta
//   frozen at its value eta(0) and Laplacian L_0 there) is the same at the nucleus as at
//   r_c: the correction then adds no spike of its own. At the nucleus it is
//     E(0) = Z^2 - (3 psi''(0) + L_0) / (2 (eta(0) + psi(0)))
//   (averaged over directions; the 1/r terms cancel by the cusp), at r_c
//     E(r_c) = -1/2 (s''(r_c) + 2 s'(r_c) / r_c + L_0) / (eta(0) + s(r_c)) - Z / r_c.
//   psi(0) - C is looked for between 1/4 and 4 times s(0) - C (the root nearest s(0)), where
//   phi~(0) = eta(0) + psi(0) keeps the sign of phi(0); where there is none, psi(0) = s(0),
//   keeping phi~(0) = phi(0).
// The shift C and the sign sigma make s - C of one sign over the whole sphere, so that its
// logarithm exists at both ends and the exponential has no node to pass: C = 0 and sigma
// the sign of s where s keeps its sign on [0, r_c]; where s changes sign there, sigma is
// the sign of s(0) and C is twice the extreme of s of the other sign.
//
// For a value psi(0): a_0 = ln(sigma (psi(0) - C)), a_1 = -Z (eta(0) + psi(0)) / (psi(0) - C),
// and with
//   X_0 = ln(sigma (s(r_c) - C)),  X_1 = s'(r_c) / (s(r_c) - C),  X_2 = s''(r_c) / (s(r_c) - C) - X_1^2
// (p, p' and p'' at r_c, since psi' = (psi - C) p' and psi'' = (psi - C)(p'' + p'^2)),
// a_2, a_3, a_4 solve
//   a_2 r_c^2 + a_3 r_c^3 + a_4 r_c^4     = X_0 - a_0 - a_1 r_c
//   2 a_2 r_c + 3 a_3 r_c^2 + 4 a_4 r_c^3 = X_1 - a_1
//   2 a_2 + 6 a_3 r_c + 12 a_4 r_c^2      = X_2.

#include <array>
#include <span>

namespace qmc {

/// What the fit needs to know of one orbital about one nucleus.
struct CuspConditions {
  double charge = 0;              ///< Z
  double radius = 0;              ///< r_c, bohr
  double orbital_at_nucleus = 0;  ///< phi(0), the whole uncorrected orbital at the nucleus
  double s_at_nucleus = 0;        ///< s(0)
  double other_laplacian_at_nucleus = 0;  ///< L_0 = lap(eta)(0) = lap(phi)(0) - lap(s)(0)
  std::array<double, 3> s_at_radius{};  ///< s, s', s'' at r_c
  double s_lowest = 0, s_highest = 0;   ///< the extremes of s over [0, r_c] (their signs decide C)
};

/// psi(r) = sign exp(p(r)) + shift.
struct CuspFunction {
  double sign = 1;                  ///< sigma: +1 or -1
  double shift = 0;                 ///< C
  std::array<double, 5> polynomial{};  ///< a_0 .. a_4

  /// psi, psi' and psi'' at r.
  std::array<double, 3> at(double r) const;
};

/// The range and the steps of the scan for psi(0) - C, in units of s(0) - C.
inline constexpr double kValueShareLowest = 0.25;
inline constexpr double kValueShareHighest = 4;
inline constexpr int kValueShareSteps = 200;

/// The function of the header for these conditions; s(0) - C and s(r_c) - C must not be 0
/// (the caller leaves an orbital whose s part is negligible as it is).
CuspFunction fit_cusp(const CuspConditions& conditions);

/// A fit is sound when its coefficients and its psi, psi', psi'' at the sampled radii are
/// finite and it changes the orbital's spherical part, eta(0) + s(r), by at most
/// kLargestCuspChange times that part's largest size at those radii: a fit that would
/// change an orbital by more than the orbital itself is no cusp correction of it, and the
/// orbital is left as it is at that nucleus.
inline constexpr double kLargestCuspChange = 2;
/// s_along: (r, s(r)) at radii spread over [0, r_c].
bool cusp_fit_is_sound(const CuspConditions& conditions, const CuspFunction& function,
                       std::span<const std::array<double, 2>> s_along);

/// E(0) and E(r_c) of the header: the one-electron local energy of the corrected orbital's
/// spherical part at the nucleus, and of the uncorrected one at r_c.
double nucleus_local_energy(const CuspConditions& conditions, const CuspFunction& function);
double edge_local_energy(const CuspConditions& conditions);

}  // namespace qmc
