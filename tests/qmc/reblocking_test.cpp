// The reblocking's error bar on series whose error of the mean is known: independent
// normal values (sigma / sqrt(N)) and an AR(1) process x_t = phi x_(t-1) + e_t, whose
// error of the mean is sigma_x sqrt((1 + phi) / ((1 - phi) N)) with sigma_x^2 = 1 / (1 - phi^2).

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "qmc/statistics/reblocking.hpp"

namespace {

std::vector<double> ar1(double phi, std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> x(n);
  double previous = normal(random) / std::sqrt(1 - phi * phi);
  for (double& v : x) v = previous = phi * previous + normal(random);
  return x;
}

double ar1_error(double phi, std::size_t n) {
  return std::sqrt(1 / (1 - phi * phi) * (1 + phi) / ((1 - phi) * static_cast<double>(n)));
}

TEST(Reblocking, ErrorOfTheMeanOfAnAr1ProcessIsTheKnownOne) {
  const std::size_t n = 1 << 18;
  for (const double phi : {0.0, 0.5, 0.9, 0.98}) {
    // The average over a few series, so that the bound below can be tight.
    double ratio_sum = 0;
    const int series = 8;
    for (int s = 0; s < series; ++s) {
      const qmc::MeanEstimate e = qmc::estimate_mean(ar1(phi, n, 100 + s));
      EXPECT_TRUE(e.converged) << "phi " << phi;
      ratio_sum += e.error / ar1_error(phi, n);
    }
    EXPECT_NEAR(ratio_sum / series, 1.0, 0.1) << "phi " << phi;
  }
}

TEST(Reblocking, LevelsHalveTheBlocksAndStartFromTheNaiveError) {
  const std::vector<double> series = ar1(0.9, 1000, 3);
  const std::vector<qmc::BlockingLevel> levels = qmc::reblock(series);
  ASSERT_EQ(levels.size(), 9u);  // 1000, 500, 250, 125, 62, 31, 15, 7, 3 blocks
  EXPECT_EQ(levels[3].blocks, 125u);
  EXPECT_EQ(levels[4].blocks, 62u);
  EXPECT_EQ(levels[4].block_size, 16u);
  double mean = 0, squares = 0;
  for (double v : series) mean += v / 1000;
  for (double v : series) squares += (v - mean) * (v - mean);
  EXPECT_NEAR(levels[0].error, std::sqrt(squares / (1000.0 * 999.0)), 1e-12);
  // Correlated values: the naive error is far too small.
  EXPECT_LT(levels[0].error, 0.5 * qmc::estimate_mean(series).error);
}

}  // namespace
