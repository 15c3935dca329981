#pragma once
// The chain rule of the rescaled quantities, entry by entry: the gradient and Laplacian
// of a rescaled distance, or of a power of exp(-kappa r), from those of the plain distance.
// The builds of the tables apply these to every entry; a one-electron move applies the same
// to the entries of the moved electron, so both give the same values bit for bit.

#include <cstdint>

#include "rescale/electron_lanes.hpp"

namespace tavo {

/// The gradient and Laplacian of r with respect to one of its particles, from the
/// coordinate differences (that particle's minus the other's) and r: the unit vector, then
/// 2 / r. One reciprocal.
inline void distance_derivative_entry(double dx, double dy, double dz, double r, double* entry) {
  const double r_inv = 1.0 / r;
  entry[0] = dx * r_inv;
  entry[1] = dy * r_inv;
  entry[2] = dz * r_inv;
  entry[3] = 2.0 * r_inv;
}

/// u(r) = (1 - exp(-kappa r)) / kappa: component 4 of a derivative entry becomes
/// f (laplacian - kappa |gradient|^2), and the gradient components become f gradient, the
/// chain rule with u' = f = 1 - kappa u, u'' = -kappa f. The entry holds the plain
/// distance's derivatives on entry.
inline void rescale_derivative_entry(double* entry, double kappa, double f) {
  entry[3] = entry[3] - kappa * (entry[0] * entry[0] + entry[1] * entry[1] + entry[2] * entry[2]);
  for (int ii = 0; ii < 4; ++ii) entry[ii] = entry[ii] * f;
}

// With s = exp(-kappa r): grad s^l = -kappa l s^l grad r and
// lap s^l = s^l ((kappa l)^2 |grad r|^2 - kappa l lap r). Three steps per power and entry:
// scale the plain distance's derivatives by kappa_l = -(kappa l); add the squared gradient
// to component 4; multiply all four components by the power. The steps act entry by
// entry, so they are applied to each entry in turn, in that order, in one sweep over the
// entries; the four components of an entry are adjacent and are handled side by side.

/// derivatives[4e .. 4e+3] from plain[4e .. 4e+3] and powers[e] for e = 0 .. entries - 1.
inline void power_derivative_entries(double kappa_l, const double* plain, const double* powers, std::int64_t entries,
                                     double* derivatives) {
  using lanes::Lanes;
  for (std::int64_t e = 0; e < entries; ++e) {
    Lanes d = kappa_l * lanes::load<Lanes>(plain + 4 * e);
    d[3] = d[3] + d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    lanes::store<Lanes>(derivatives + 4 * e, d * powers[e]);
  }
}

}  // namespace tavo
