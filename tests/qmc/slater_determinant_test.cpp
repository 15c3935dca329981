// A determinant's move answered from its inverse (ratio, gradient, Laplacian) against two
// determinants computed from scratch, and its inverse after many Sherman-Morrison updates
// against a fresh one.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model_orbitals.hpp"
#include "qmc/determinants/slater_determinant.hpp"

namespace {

using qmc_test::ModelOrbital;

/// Four orbitals on two centres: enough to make every element of the inverse matter.
std::shared_ptr<const qmc::OrbitalSet> four_orbitals() {
  const std::array<double, 3> a{0, 0, 0}, b{0.3, -0.2, 1.4};
  ModelOrbital mixed = qmc_test::gaussian_1s(b, 1.2);
  for (auto p : qmc_test::gaussian_p(a, 1, 0.6)) mixed.push_back(p);
  return qmc_test::orbitals({qmc_test::gaussian_1s(a, 2.0), mixed, qmc_test::gaussian_p(a, 0, 0.4),
                             qmc_test::gaussian_p(b, 2, 0.9)});
}

std::vector<double> random_positions(std::mt19937_64& random, int electrons) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> r(3 * electrons);
  for (double& x : r) x = normal(random);
  return r;
}

TEST(SlaterDeterminant, MoveAgreesWithTwoFreshDeterminants) {
  const auto set = four_orbitals();
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> r = random_positions(random, 4);
    qmc::SlaterDeterminant current(set);
    current.recompute(r);
    const int k = trial % 4;
    const std::array<double, 3> to{r[3 * k] + 0.4, r[3 * k + 1] - 0.3, r[3 * k + 2] + 0.2};
    const qmc::DeterminantMove move = current.propose(k, to);
    std::vector<double> moved = r;
    for (int x = 0; x < 3; ++x) moved[3 * k + x] = to[x];
    qmc::SlaterDeterminant fresh(set);
    fresh.recompute(moved);
    const double expected_ratio = fresh.sign() * current.sign() * std::exp(fresh.log_abs() - current.log_abs());
    EXPECT_NEAR(move.ratio, expected_ratio, 1e-10 * std::abs(expected_ratio));
    const std::array<double, 3> g = fresh.gradient(k);
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(move.gradient[x], g[x], 1e-9 * (1 + std::abs(g[x])));
    EXPECT_NEAR(move.laplacian, fresh.laplacian(k), 1e-9 * (1 + std::abs(fresh.laplacian(k))));
    // The gradient of ln |D| against a central difference of ln |D|.
    const double h = 1e-5;
    for (int x = 0; x < 3; ++x) {
      std::vector<double> plus = moved, minus = moved;
      plus[3 * k + x] += h;
      minus[3 * k + x] -= h;
      qmc::SlaterDeterminant dp(set), dm(set);
      dp.recompute(plus);
      dm.recompute(minus);
      EXPECT_NEAR((dp.log_abs() - dm.log_abs()) / (2 * h), g[x], 1e-6 * (1 + std::abs(g[x])));
    }
  }
}

TEST(SlaterDeterminant, InverseAfterTenThousandMovesAgreesWithAFreshOne) {
  const auto set = four_orbitals();
  std::mt19937_64 random(11);
  std::vector<double> r = random_positions(random, 4);
  qmc::SlaterDeterminant walked(set);
  walked.recompute(r);
  std::normal_distribution<double> normal(0.0, 0.3);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  int accepted = 0;
  for (int move = 0; move < 10000; ++move) {
    const int k = move % 4;
    std::array<double, 3> to{};
    for (int x = 0; x < 3; ++x) to[x] = r[3 * k + x] + normal(random);
    const double ratio = walked.propose(k, to).ratio;
    // Metropolis on |D|^2 with a bound on the distance, so that the walk stays in the
    // orbitals' region and every kind of update happens.
    if (ratio * ratio > uniform(random) && std::abs(to[0]) + std::abs(to[1]) + std::abs(to[2]) < 6) {
      walked.accept();
      for (int x = 0; x < 3; ++x) r[3 * k + x] = to[x];
      ++accepted;
    }
  }
  ASSERT_GT(accepted, 2000);
  qmc::SlaterDeterminant fresh(set);
  fresh.recompute(r);
  const auto a = walked.inverse_transposed(), b = fresh.inverse_transposed();
  double largest = 0;
  for (double v : b) largest = std::max(largest, std::abs(v));
  for (std::size_t e = 0; e < a.size(); ++e) EXPECT_NEAR(a[e], b[e], 1e-8 * largest) << "element " << e;
  EXPECT_NEAR(walked.log_abs(), fresh.log_abs(), 1e-8);
  EXPECT_EQ(walked.sign(), fresh.sign());
}

TEST(SlaterDeterminant, WithoutElectronsIsOne) {
  qmc::SlaterDeterminant empty(qmc_test::orbitals({}));
  empty.recompute({});
  EXPECT_EQ(empty.log_abs(), 0.0);
  EXPECT_EQ(empty.sign(), 1);
}

}  // namespace
