// The three-body builds that run four (or eight) electrons side by side: for every
// electron count (fewer than four, multiples of four and eight, and every remainder that
// the loops run two, four or one at a time), each electron's
// sums must come out exactly as the one-electron loops in the written order give them,
// bit for bit. A lane that reads a neighbour's value, a transposition that swaps two
// components or a remainder loop that skips or repeats an electron shows here.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "fixtures.hpp"
#include "system/constants.hpp"
#include "terms/three_body_triples.hpp"

namespace {

using tavo::Provider;

/// nelec electrons spread over a few bohr around two nuclei, from a fixed recurrence.
std::map<std::string, std::string> inputs_of(std::int32_t nelec) {
  std::string electrons_text;
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0 * 3.0 - 1.5;
  };
  for (std::int32_t i = 0; i < nelec; ++i) {
    const double x = next(), y = next(), z = next();
    electrons_text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
  }
  std::string three_body;
  for (int c = 1; c <= 23; ++c) three_body += std::to_string((c % 3 == 0 ? -0.013 : 0.021) * c) + " ";
  return {{"elec_coord.txt", electrons_text},
          {"geometry.txt", "0 0 -0.9\n0.1 0 0.8\n"},
          {"jast_coeffs.txt", "0.5 1.0 0.03 -0.01 0.004 -0.001\n0.25 1.0 0.02 -0.008 0.003 -0.0005\n" +
                                  three_body + "\n"}};
}

/// The loop value, one electron at a time, every sum in the written order.
double value_in_written_order(const tavo::Graph& g) {
  double value = 0.0;
  tavo::for_each_summation_triple(g.ncord, [&](tavo::ExponentTriple t) {
    for (std::int32_t a = 1; a <= g.nnuc; ++a) {
      double accu2 = 0.0;
      const double cn = g.cord_vect_lkp(t.l, t.k, t.p, g.typenuc_arr(a));
      for (std::int32_t j = 1; j <= g.nelec; ++j) {
        double accu = 0.0;
        for (std::int32_t i = 1; i <= g.nelec; ++i) accu = accu + g.rescale_een_e(i, j, t.k) * g.rescale_een_n(i, a, t.m);
        accu2 = accu2 + accu * g.rescale_een_n(j, a, t.m + t.l);
      }
      value = value + accu2 * cn;
    }
  });
  return value;
}

/// The reference derivative loops, one electron at a time, as written.
std::vector<double> derivatives_in_written_order(const tavo::Graph& g) {
  std::vector<double> d(static_cast<std::size_t>(4 * g.nelec), 0.0);
  auto at = [&](int x, std::int32_t j) -> double& { return d[static_cast<std::size_t>(4 * (j - 1) + x - 1)]; };
  tavo::for_each_summation_triple(g.ncord, [&](tavo::ExponentTriple t) {
    for (std::int32_t a = 1; a <= g.nnuc; ++a) {
      const double cn = g.cord_vect_lkp(t.l, t.k, t.p, g.typenuc_arr(a));
      for (std::int32_t j = 1; j <= g.nelec; ++j) {
        const double rjal = g.rescale_een_n(j, a, t.l);
        const double rjam_cn = g.rescale_een_n(j, a, t.m) * cn;
        double drjal[4], drjam_cn[4];
        for (int x = 1; x <= 4; ++x) {
          drjal[x - 1] = g.rescale_een_n_deriv_e(x, j, a, t.l);
          drjam_cn[x - 1] = g.rescale_een_n_deriv_e(x, j, a, t.m) * cn;
        }
        for (std::int32_t i = 1; i <= g.nelec; ++i) {
          const double rial = g.rescale_een_n(i, a, t.l);
          const double riam = g.rescale_een_n(i, a, t.m);
          const double rijk = g.rescale_een_e(i, j, t.k);
          double drijk[4];
          for (int x = 1; x <= 4; ++x) drijk[x - 1] = g.rescale_een_e_deriv_e(x, j, i, t.k);
          const double v1 = rijk * (rial + rjal);
          const double v2 = riam * rjam_cn;
          double lap1 = 0.0, lap2 = 0.0;
          for (int ii = 1; ii <= 3; ++ii) {
            const double d1 = rijk * drjal[ii - 1] + (rial + rjal) * drijk[ii - 1];
            const double d2 = riam * drjam_cn[ii - 1];
            lap1 = lap1 + d1 * d2;
            lap2 = lap2 + drijk[ii - 1] * drjal[ii - 1];
            at(ii, j) = at(ii, j) + (d1 * v2 + d2 * v1);
          }
          at(4, j) = at(4, j) + (v2 * ((rial + rjal) * drijk[3] + rijk * drjal[3] + 2.0 * lap2) +
                                 v1 * riam * drjam_cn[3] + 2.0 * lap1);
        }
      }
    }
  });
  return d;
}

class ThreeBodyLanes : public testing_support::CoreTest, public testing::WithParamInterface<std::int32_t> {};

TEST_P(ThreeBodyLanes, EveryElectronGetsTheSumsOfTheWrittenOrderBitForBit) {
  const std::int32_t n = GetParam();
  testing_support::InputDirectory directory(inputs_of(n));
  g.system.nelec = n;
  g.system.nelec_up = n / 2;
  tavo::request(g, Provider::factor_een);
  tavo::request(g, Provider::factor_een_deriv_e_ref);

  EXPECT_EQ(std::bit_cast<std::uint64_t>(g.factor_een), std::bit_cast<std::uint64_t>(value_in_written_order(g)))
      << g.factor_een << " against " << value_in_written_order(g);
  const std::vector<double> expected = derivatives_in_written_order(g);
  ASSERT_EQ(g.factor_een_deriv_e_ref.size(), expected.size());
  for (std::size_t e = 0; e < expected.size(); ++e) {
    const double actual = g.factor_een_deriv_e_ref.data()[e];
    EXPECT_TRUE(std::isfinite(actual));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected[e]))
        << "row " << e % 4 + 1 << " of electron " << e / 4 + 1 << ": " << actual << " against " << expected[e];
  }
}

INSTANTIATE_TEST_SUITE_P(, ThreeBodyLanes, testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 15, 16, 19),
                         [](const testing::TestParamInfo<std::int32_t>& case_info) {
                           return "nelec_" + std::to_string(case_info.param);
                         });

}  // namespace
