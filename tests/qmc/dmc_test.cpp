// The pieces of the DMC that a whole run cannot show in seconds: the fixed-node condition
// at the level of the move (a walker of beryllium, whose Hartree-Fock determinants have a
// node, never changes the sign of Psi by the DMC's moves, while the VMC's drift moves do
// cross), the population's bounds and their message, the children's stream numbers, and
// the extrapolation to a time step of zero.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qmc/determinants/slater_determinant.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/sampler/dmc.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/sampler/walker_threads.hpp"
#include "qmc/statistics/time_step_fit.hpp"

namespace {

/// The sign of Psi at the walker's positions, from determinants made afresh.
int sign_of(const qmc::Molecule& m, std::span<const double> positions) {
  qmc::SlaterDeterminant up(m.up), down(m.down);
  const auto n_up = static_cast<std::size_t>(m.up->count());
  up.recompute(positions.subspan(0, 3 * n_up));
  down.recompute(positions.subspan(3 * n_up));
  return up.sign() * down.sign();
}

TEST(FixedNode, TheDmcMovesNeverCrossANodeWhichTheVmcMovesDo) {
  const qmc::Molecule be = qmc::cusp_corrected(qmc::read_molden(QMC_DMC_EXAMPLES_DIR "/beryllium/beryllium.molden"));
  // A large time step, so that moves reach across the node often.
  constexpr double tau = 0.3;
  std::int64_t refused = 0, vmc_crossings = 0;
  for (std::uint64_t w = 0; w < 4; ++w) {
    qmc::Walker dmc(be, nullptr, 11, w), vmc(be, nullptr, 11, w);
    const int sign = sign_of(be, dmc.positions());
    int vmc_sign = sign_of(be, vmc.positions());
    for (int s = 0; s < 400; ++s) {
      refused += dmc.diffuse(tau, 1.0).node_crossings;
      ASSERT_EQ(sign_of(be, dmc.positions()), sign) << "walker " << w << ", sweep " << s;
      vmc.sweep(qmc::MoveKind::drift, tau);
      const int now = sign_of(be, vmc.positions());
      vmc_crossings += now != vmc_sign ? 1 : 0;
      vmc_sign = now;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(vmc_crossings, 0);
}

TEST(FixedNode, TheDiffusionTallyCountsWhatTheMovesDid) {
  const qmc::Molecule be = qmc::cusp_corrected(qmc::read_molden(QMC_DMC_EXAMPLES_DIR "/beryllium/beryllium.molden"));
  qmc::Walker walker(be, nullptr, 3, 0);
  std::int64_t accepted = 0;
  double proposed = 0, taken = 0;
  for (int s = 0; s < 200; ++s) {
    const std::vector<double> before = walker.positions();
    const qmc::DiffusionTally t = walker.diffuse(0.05, 0.5);
    double moved = 0;
    for (std::size_t k = 0; k < before.size(); ++k)
      moved += (walker.positions()[k] - before[k]) * (walker.positions()[k] - before[k]);
    EXPECT_NEAR(t.accepted_square, moved, 1e-12 * (1 + moved));  // one move per electron
    EXPECT_LE(t.accepted_square, t.proposed_square);
    EXPECT_LE(t.accepted + t.node_crossings, walker.electrons());
    accepted += t.accepted;
    proposed += t.proposed_square;
    taken += t.accepted_square;
  }
  EXPECT_GT(accepted, 200 * walker.electrons() / 2);
  EXPECT_GT(taken / proposed, 0.5);
  EXPECT_LT(taken / proposed, 1.0);
}

TEST(DmcPopulation, ABoundBrokenIsAFailureNamingTheGenerationAndTheWalker) {
  EXPECT_EQ(qmc::population_failure(1000, 1000, 7, 0.01, 3, 1.2), "");
  EXPECT_EQ(qmc::population_failure(5000, 1000, 7, 0.01, 3, 1.2), "");
  EXPECT_EQ(qmc::population_failure(200, 1000, 7, 0.01, 3, 1.2), "");
  EXPECT_EQ(qmc::population_failure(5001, 1000, 12, 0.02, 17, 9.5),
            "expected a DMC population of 200 to 5000 walkers (within a factor 5 of the target 1000), found 5001 at "
            "generation 12 of time step 0.02 (an explosion; walker 17 had the largest weight, 9.5)");
  EXPECT_EQ(qmc::population_failure(199, 1000, 3, 0.005, 0, 0.25),
            "expected a DMC population of 200 to 5000 walkers (within a factor 5 of the target 1000), found 199 at "
            "generation 3 of time step 0.005 (a collapse; walker 0 had the largest weight, 0.25)");
  // A population of one walker dies out at none.
  EXPECT_EQ(qmc::population_failure(1, 1, 1, 0.01, 0, 1), "");
  EXPECT_NE(qmc::population_failure(0, 1, 1, 0.01, 0, 0.1), "");
  EXPECT_NE(qmc::population_failure(6, 1, 1, 0.01, 0, 6), "");
}

TEST(DmcPopulation, ChildrenHaveStreamsOfTheirOwnNoneOfThemAVmcWalkers) {
  std::set<std::uint64_t> numbers;
  for (const std::uint64_t parent : std::vector<std::uint64_t>{0, 1, 2, qmc::child_number(5, 3, 1)})
    for (std::uint64_t generation = 0; generation < 50; ++generation)
      for (std::uint64_t child = 1; child < 4; ++child) {
        const std::uint64_t n = qmc::child_number(parent, generation, child);
        EXPECT_EQ(n, qmc::child_number(parent, generation, child));
        EXPECT_GE(n, 1ULL << 63);
        numbers.insert(n);
      }
  EXPECT_EQ(numbers.size(), 4u * 50u * 3u);
}

TEST(WalkerThreads, EveryWalkerOnceOnKeptThreadsAndTheLowestFailureRethrown) {
  qmc::WalkerThreads threads(3);
  for (const std::int32_t count : {1, 2, 7, 100}) {
    std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
    threads.for_each(count, [&](std::int32_t w) { ++calls[static_cast<std::size_t>(w)]; });
    for (const std::atomic<int>& c : calls) EXPECT_EQ(c, 1) << count;
  }
  // Walkers 5 and 7 fail (7 first, on another thread): every walker is worked on, and
  // walker 5's failure is the one rethrown, whatever thread ran it.
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> worked = 0;
    try {
      threads.for_each(9, [&](std::int32_t w) {
        ++worked;
        if (w == 7) throw std::runtime_error("walker 7");
        if (w == 5) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          throw std::runtime_error("walker 5");
        }
      });
      ADD_FAILURE() << "nothing rethrown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "walker 5");
    }
    EXPECT_EQ(worked, 9);
  }
  std::atomic<int> after = 0;
  threads.for_each(4, [&](std::int32_t) { ++after; });
  EXPECT_EQ(after, 4);
}

TEST(TimeStepFit, ALineThroughExactPointsAndTheQuadraticWhereTheLineIsRefused) {
  EXPECT_FALSE(qmc::fit_time_steps(std::vector<double>{0.01}, std::vector<double>{-1}, std::vector<double>{0.1}));
  // E = -2 + 3 tau exactly: E_0 = -2.
  const std::vector<double> tau{0.01, 0.03};
  const auto line = qmc::fit_time_steps(tau, std::vector<double>{-2 + 0.03, -2 + 0.09}, std::vector<double>{0.001, 0.001});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->form, "linear");
  EXPECT_NEAR(line->energy, -2.0, 1e-12);
  // Two points: E_0 = (tau_2 E_1 - tau_1 E_2) / (tau_2 - tau_1), its variance
  // s^2 (tau_2^2 + tau_1^2) / (tau_2 - tau_1)^2.
  EXPECT_NEAR(line->energy_error, 0.001 * std::sqrt(0.03 * 0.03 + 0.01 * 0.01) / 0.02, 1e-12);
  EXPECT_EQ(line->degrees_of_freedom, 0);
  // A curve that no line fits within its error bars: the quadratic through its points.
  const std::vector<double> three{0.01, 0.02, 0.04};
  std::vector<double> curved;
  for (double t : three) curved.push_back(-1 + 2 * t + 400 * t * t);
  const auto quadratic = qmc::fit_time_steps(three, curved, std::vector<double>{1e-4, 1e-4, 1e-4});
  ASSERT_TRUE(quadratic);
  EXPECT_EQ(quadratic->form, "quadratic");
  EXPECT_NEAR(quadratic->energy, -1.0, 1e-9);
  EXPECT_GT(quadratic->linear_chi_square, qmc::chi_square_95(1));
  // The same curve with error bars that hide its curvature: the line.
  const auto hidden = qmc::fit_time_steps(three, curved, std::vector<double>{0.5, 0.5, 0.5});
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->form, "linear");
  EXPECT_EQ(hidden->degrees_of_freedom, 1);
  // The quantile against the table: 3.841 (1), 5.991 (2), 11.070 (5), 18.307 (10), 124.342 (100).
  EXPECT_NEAR(qmc::chi_square_95(1), 3.841, 0.001);
  EXPECT_NEAR(qmc::chi_square_95(2), 5.991, 0.001);
  EXPECT_NEAR(qmc::chi_square_95(5), 11.070, 11.070 * 0.005);
  EXPECT_NEAR(qmc::chi_square_95(10), 18.307, 18.307 * 0.005);
  EXPECT_NEAR(qmc::chi_square_95(100), 124.342, 124.342 * 0.005);
}

}  // namespace
