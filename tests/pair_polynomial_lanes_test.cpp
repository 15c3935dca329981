// The pair function's derivatives on several pairs at once give, lane by lane, the bits of
// the one-pair function: the one-electron moves compute a row of pairs four at a time and
// are held to the full builds, which compute one pair at a time.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "rescale/electron_lanes.hpp"
#include "terms/pair_polynomial.hpp"

namespace {

TEST(PairPolynomialLanes, FourPairsAtOnceGiveTheBitsOfOneAtATime) {
  const double coefficients[] = {0.0, 0.5, 1.3, -0.2, 0.07, -0.011, 0.003, -0.0005};  // c_1 .. c_7 from index 1
  const auto c = [&](std::int32_t n) { return coefficients[n]; };
  // x from 0 (a diagonal pair) to near 1/kappa, spin factors of both kinds, gradients of
  // either sign.
  const double x[4] = {0.0, 0.31, 1.2, 1.66};
  const double first[4] = {0.5 * 0.5, 0.5, 0.5 * 0.5, 0.5};
  const double dx[4][5] = {{0, 0, 0, 0, 0},
                           {0, 0.6, -0.3, 0.74, 1.9},
                           {0, -0.25, 0.1, -0.96, 0.4},
                           {0, 1e-3, 0.999, -2e-2, 0.02}};
  for (std::int32_t order : {1, 2, 5, 6}) {
    lanes::Lanes xv, fv, x_inv;
    lanes::Lanes dv[5];
    for (int e = 0; e < 4; ++e) {
      xv[e] = x[e];
      fv[e] = first[e];
      x_inv[e] = 1.0 / (x[e] + terms::electron_pair_inverse_guard);
      for (int k = 0; k < 5; ++k) dv[k][e] = dx[e][k];
    }
    const std::array<lanes::Lanes, 4> together = terms::pair_derivatives<lanes::Lanes>(xv, x_inv, dv, fv, order, c);
    for (int e = 0; e < 4; ++e) {
      const std::array<double, 4> alone = terms::pair_derivatives(x[e], 1.0 / (x[e] + terms::electron_pair_inverse_guard),
                                                                  dx[e], first[e], order, c);
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(together[k][e]), std::bit_cast<std::uint64_t>(alone[k]))
            << "order " << order << " pair " << e << " component " << k;
    }
  }
}

}  // namespace
