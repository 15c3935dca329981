#pragma once
// The slope of the Jastrow factor's kink where an electron passes through a nucleus or
// another electron, from the library's evaluator: what the cusps fix.

#include <array>
#include <cstddef>
#include <vector>

#include <jastrow/jastrow.hpp>

namespace qmc_testing {

/// The slope of J's kink as electron i passes through `point` along u: half the jump of
/// the directional derivative, extrapolated to zero step (Richardson) so that the smooth
/// part's curvature drops out to second order: the error is about h^2 times the third
/// derivative, which a steep pair function (a large denominator coefficient) makes large.
inline double kink(jastrow::Evaluator& ev, std::vector<double> positions, std::size_t i,
                   const std::array<double, 3>& point, const std::array<double, 3>& u, double h = 1e-6) {
  auto half_jump = [&](double step) {
    double g[2];
    for (int side = 0; side < 2; ++side) {
      const double t = side == 0 ? step : -step;
      for (std::size_t x = 0; x < 3; ++x) positions[3 * i + x] = point[x] + t * u[x];
      ev.set_positions(positions);
      const jastrow::Result r = ev.evaluate();
      g[side] = r.gradient[3 * i] * u[0] + r.gradient[3 * i + 1] * u[1] + r.gradient[3 * i + 2] * u[2];
    }
    return 0.5 * (g[0] - g[1]);
  };
  return 2.0 * half_jump(h) - half_jump(2 * h);
}

}  // namespace qmc_testing
