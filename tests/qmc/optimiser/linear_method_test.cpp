// The linear method, variance minimisation and the choice of a step by correlated sampling,
// on hydrogen-atom toys whose best parameters are known: Psi = exp(-alpha r) sampled
// exactly (r from its Gamma distribution) and Psi = exp(-alpha r - beta r^2) sampled by a
// Metropolis walk, both exact at alpha = 1, beta = 0 with E = -1/2 and no variance.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "qmc/optimiser/derivative_sums.hpp"
#include "qmc/optimiser/linear_method.hpp"
#include "qmc/optimiser/optimisation.hpp"
#include "qmc/optimiser/step_choice.hpp"

namespace {

/// Psi = exp(-alpha r - beta r^2) for the hydrogen atom: ln Psi, E_L and their derivatives
/// in (alpha, beta) at a distance r.
struct Hydrogen {
  static double log_psi(const std::vector<double>& x, double r) { return -x[0] * r - x[1] * r * r; }
  static double energy(const std::vector<double>& x, double r) {
    const double f1 = x[0] + 2 * x[1] * r;  // d(alpha r + beta r^2)/dr
    return 3 * x[1] + (x[0] - 1) / r - 0.5 * f1 * f1;
  }
  static void add(qmc::DerivativeSums& sums, const std::vector<double>& x, double r) {
    const double f1 = x[0] + 2 * x[1] * r;
    const std::vector<double> o{-r, -r * r};
    const std::vector<double> d{1 / r - f1, 3 - 2 * r * f1};
    sums.add(energy(x, r), std::span(o).first(sums.parameters()), std::span(d).first(sums.parameters()));
  }
  /// The sums and the reweighted estimate of other parameters over the same distances.
  static qmc::Reweighted reweighted(const std::vector<double>& sampled, const std::vector<double>& x,
                                    const std::vector<double>& distances) {
    qmc::Reweighted r;
    for (double d : distances) r.add(std::exp(2 * (log_psi(x, d) - log_psi(sampled, d))), energy(x, d));
    return r;
  }
};

/// Exact samples of |exp(-alpha r)|^2 r^2: r from Gamma(3, 1 / (2 alpha)).
std::vector<double> exact_distances(double alpha, std::size_t n, std::mt19937_64& random) {
  std::gamma_distribution<double> gamma(3.0, 0.5 / alpha);
  std::vector<double> r(n);
  for (double& v : r) v = gamma(random);
  return r;
}

/// Distances of a Metropolis walk in three dimensions over |Psi|^2, one every 4 steps.
std::vector<double> walk_distances(const std::vector<double>& x, std::size_t n, std::mt19937_64& random) {
  std::normal_distribution<double> gauss(0.0, 0.7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  double p[3] = {0.5, 0.3, -0.4};
  auto radius = [](const double* q) { return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]); };
  std::vector<double> r;
  for (std::size_t step = 0; r.size() < n; ++step) {
    double q[3] = {p[0] + gauss(random), p[1] + gauss(random), p[2] + gauss(random)};
    const double ratio = std::exp(2 * (Hydrogen::log_psi(x, radius(q)) - Hydrogen::log_psi(x, radius(p))));
    if (uniform(random) < ratio) std::copy(q, q + 3, p);
    if (step >= 1000 && step % 4 == 0) r.push_back(radius(p));
  }
  return r;
}

TEST(EnergyGradient, IsTheDerivativeOfTheReweightedEnergy) {
  std::mt19937_64 random(3);
  for (const std::vector<double>& x : {std::vector<double>{0.8, 0.0}, std::vector<double>{1.2, 0.15}}) {
    const std::vector<double> r = walk_distances(x, 20000, random);
    qmc::DerivativeSums sums(2);
    for (double d : r) Hydrogen::add(sums, x, d);
    const std::vector<double> g = qmc::energy_gradient(sums);
    for (std::size_t i = 0; i < 2; ++i) {
      const double h = 1e-5;
      std::vector<double> plus = x, minus = x;
      plus[i] += h;
      minus[i] -= h;
      const double difference =
          (Hydrogen::reweighted(x, plus, r).energy() - Hydrogen::reweighted(x, minus, r).energy()) / (2 * h);
      EXPECT_NEAR(g[i], difference, 1e-7 * (1 + std::abs(difference))) << "parameter " << i;
    }
    // The mean of the samples' energies is the linear method's H_00 and the reweighted
    // estimate at the sampled parameters.
    EXPECT_DOUBLE_EQ(qmc::linear_method_matrices(sums).hamiltonian[0], Hydrogen::reweighted(x, x, r).energy());
  }
  // Exact samples of exp(-alpha r): the gradient is d(alpha^2 / 2 - alpha)/d alpha = alpha - 1.
  qmc::DerivativeSums sums(1);
  for (double d : exact_distances(0.7, 40000, random)) Hydrogen::add(sums, {0.7, 0.0}, d);
  EXPECT_NEAR(qmc::energy_gradient(sums)[0], 0.7 - 1, 0.01);
}

TEST(LinearMethod, FindsTheExactExponentOfHydrogenFromExactSamples) {
  std::mt19937_64 random(11);
  std::vector<double> x{0.5, 0.0};
  for (int iteration = 0; iteration < 8; ++iteration) {
    qmc::DerivativeSums sums(1);
    for (double d : exact_distances(x[0], 2000, random)) Hydrogen::add(sums, x, d);
    const qmc::Step step = qmc::linear_method_step(sums, 1e-4);
    ASSERT_TRUE(step.found);
    x[0] += step.delta[0];
  }
  EXPECT_NEAR(x[0], 1.0, 1e-8);
}

struct Case {
  qmc::Method method;
  std::vector<double> start;
};

class StepChoice : public ::testing::TestWithParam<Case> {};

TEST_P(StepChoice, ReachesTheExactTwoParameterWaveFunction) {
  const Case c = GetParam();
  std::mt19937_64 random(5);
  std::vector<double> x = c.start;
  const std::vector<double> shifts{1e-3, 1e-2, 1e-1, 1.0};
  double first_energy = 0, first_variance = 0;
  qmc::Reweighted last;
  for (int iteration = 0; iteration < 10; ++iteration) {
    const std::vector<double> r = walk_distances(x, 4000, random);
    qmc::DerivativeSums sums(2);
    for (double d : r) Hydrogen::add(sums, x, d);
    const qmc::Reweighted here = Hydrogen::reweighted(x, x, r);
    if (iteration == 0) {
      first_energy = here.energy();
      first_variance = here.variance();
    }
    const qmc::Choice choice = qmc::choose_step(
        sums, x, shifts, c.method, [&](const std::vector<double>& y) { return Hydrogen::reweighted(x, y, r); },
        [](const std::vector<double>& y) { return y[0] > 0 && y[1] >= -1e-12; });
    if (choice.moved) {
      EXPECT_GT(choice.step_size, 0.0);
    }
    x = choice.parameters;
    last = Hydrogen::reweighted(x, x, walk_distances(x, 4000, random));
  }
  EXPECT_NEAR(x[0], 1.0, 1e-6);
  EXPECT_NEAR(x[1], 0.0, 1e-6);
  EXPECT_NEAR(last.energy(), -0.5, 1e-6);
  EXPECT_LT(last.variance(), 1e-9);
  EXPECT_GT(first_energy, last.energy() + 0.01);
  EXPECT_GT(first_variance, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Methods, StepChoice,
                         ::testing::Values(Case{qmc::Method::energy, {0.6, 0.3}},
                                           Case{qmc::Method::variance, {0.6, 0.3}},
                                           Case{qmc::Method::energy, {1.2, 0.6}}),
                         [](const ::testing::TestParamInfo<Case>& case_info) {
                           const char* method = case_info.param.method == qmc::Method::energy ? "Energy" : "Variance";
                           return std::string(method) + "From" + std::to_string(case_info.index);
                         });

TEST(StepChoice, PassesOverStepsTheSamplesCannotJudgeAndKeepsTheParameters) {
  std::mt19937_64 random(9);
  const std::vector<double> x{0.5, 0.0};
  const std::vector<double> r = exact_distances(0.5, 2000, random);
  qmc::DerivativeSums sums(2);
  for (double d : r) Hydrogen::add(sums, x, d);
  // Every step refused as not admissible: nothing moves.
  const std::vector<double> shifts{1e-2, 1.0};
  const qmc::Choice none = qmc::choose_step(
      sums, x, shifts, qmc::Method::energy, [&](const std::vector<double>& y) { return Hydrogen::reweighted(x, y, r); },
      [](const std::vector<double>&) { return false; });
  EXPECT_FALSE(none.moved);
  EXPECT_EQ(none.parameters, x);
  EXPECT_EQ(none.step_size, 0.0);
  ASSERT_EQ(none.candidates.size(), 2u);
  EXPECT_FALSE(none.candidates[0].judged);
  // A weight that piles onto one sample is not judged either.
  const qmc::Choice uneven = qmc::choose_step(
      sums, x, shifts, qmc::Method::energy,
      [&](const std::vector<double>&) {
        qmc::Reweighted w;
        w.add(1e6, -0.5);
        for (std::size_t k = 1; k < r.size(); ++k) w.add(1.0, -0.4);
        return w;
      },
      [](const std::vector<double>&) { return true; });
  EXPECT_FALSE(uneven.moved);
}

/// The two-parameter toy as the optimisation's sampler: a walk per iteration, kept.
class HydrogenSampler : public qmc::Sampler {
 public:
  qmc::SampledIteration sample(const std::vector<double>& x, std::size_t samples) override {
    sampled_ = x;
    distances_ = walk_distances(x, samples, random_);
    qmc::SampledIteration s;
    s.sums = qmc::DerivativeSums(2);
    for (double d : distances_) Hydrogen::add(s.sums, x, d);
    const qmc::Reweighted here = Hydrogen::reweighted(x, x, distances_);
    s.energy = here.energy();
    s.variance = here.variance();
    s.energy_error = std::sqrt(s.variance / static_cast<double>(samples));
    return s;
  }
  qmc::Reweighted reweight(const std::vector<double>& y) override {
    return Hydrogen::reweighted(sampled_, y, distances_);
  }
  bool admissible(const std::vector<double>& y) override { return y[0] > 0 && y[1] >= -1e-12; }
  /// The parameters of the last sample.
  const std::vector<double>& sampled() const { return sampled_; }

 private:
  std::mt19937_64 random_{21};
  std::vector<double> sampled_, distances_;
};

TEST(Optimise, KeepsAThirdOfTheIterationsFromOneToFour) {
  const std::pair<std::size_t, std::size_t> windows[] = {{1, 1}, {2, 1}, {3, 1}, {6, 2}, {9, 3}, {12, 4}, {40, 4}};
  for (const auto& [iterations, window] : windows) EXPECT_EQ(qmc::kept_window(iterations), window) << iterations;
}

TEST(Optimise, StartsWithVarianceStepsReportsEveryIterationAndKeepsTheMeanOfTheLastSteps) {
  HydrogenSampler sampler;
  qmc::OptimisationSettings settings;
  settings.iterations = 10;
  settings.samples = 4000;
  settings.variance_steps = 2;
  std::vector<qmc::IterationReport> reports;
  const qmc::Optimised kept =
      qmc::optimise(sampler, {0.6, 0.3}, settings, [&](const qmc::IterationReport& r) { reports.push_back(r); });
  ASSERT_EQ(reports.size(), 10u);
  EXPECT_EQ(reports[0].method, qmc::Method::variance);
  EXPECT_EQ(reports[1].method, qmc::Method::variance);
  EXPECT_EQ(reports[2].method, qmc::Method::energy);
  // The last 3 iterations are kept: before them each report keeps its own step, within
  // them the mean of their steps so far.
  EXPECT_EQ(kept.first_kept, 8u);
  EXPECT_EQ(kept.last_kept, 10u);
  std::vector<double> mean(2, 0.0);
  for (std::size_t k = 0; k < reports.size(); ++k) {
    EXPECT_EQ(reports[k].iteration, k + 1);
    if (k < 7) {
      EXPECT_EQ(reports[k].kept_parameters, reports[k].parameters) << k;
      continue;
    }
    for (std::size_t p = 0; p < 2; ++p) {
      mean[p] += reports[k].parameters[p];
      EXPECT_NEAR(reports[k].kept_parameters[p], mean[p] / static_cast<double>(k - 6), 1e-15) << k;
    }
  }
  EXPECT_EQ(kept.parameters, reports.back().kept_parameters);
  // The closing sample is of the kept parameters.
  EXPECT_EQ(sampler.sampled(), kept.parameters);
  EXPECT_LT(kept.closing.variance, 1e-9);
  EXPECT_GT(reports[0].variance, 1e-2);
  EXPECT_NEAR(kept.parameters[0], 1.0, 1e-6);
  EXPECT_NEAR(kept.parameters[1], 0.0, 1e-6);
  // No iterations: the start is kept, and sampled.
  settings.iterations = 0;
  const qmc::Optimised start = qmc::optimise(sampler, {0.6, 0.3}, settings, [](const qmc::IterationReport&) { FAIL(); });
  EXPECT_EQ(start.parameters, (std::vector<double>{0.6, 0.3}));
  EXPECT_EQ(start.last_kept, 0u);
  EXPECT_EQ(sampler.sampled(), start.parameters);
}

/// The toy whose iteration `lucky` samples an energy far below every other, with a tiny
/// error bar: what picking the lowest sampled energy would keep.
class LuckySampler : public HydrogenSampler {
 public:
  explicit LuckySampler(std::size_t lucky) : lucky_(lucky) {}
  qmc::SampledIteration sample(const std::vector<double>& x, std::size_t samples) override {
    qmc::SampledIteration s = HydrogenSampler::sample(x, samples);
    if (++runs_ == lucky_) {
      s.energy = -1.0;
      s.energy_error = 1e-6;
    }
    return s;
  }

 private:
  std::size_t lucky_, runs_ = 0;
};

TEST(Optimise, NoLuckySampleChoosesTheKeptParameters) {
  qmc::OptimisationSettings settings;
  settings.iterations = 9;
  settings.samples = 400;  // noisy steps, near the minimum from the fourth on
  const auto kept_with_lucky = [&](std::size_t lucky) {
    LuckySampler sampler(lucky);
    return qmc::optimise(sampler, {0.6, 0.3}, settings, [](const qmc::IterationReport&) {}).parameters;
  };
  const std::vector<double> none = kept_with_lucky(0);
  for (std::size_t lucky : {2, 5, 7, 9}) EXPECT_EQ(kept_with_lucky(lucky), none) << "lucky iteration " << lucky;
}

TEST(Optimise, GoesOnFromAnyIterationsStartToTheSameKeptParameters) {
  qmc::OptimisationSettings settings;
  settings.iterations = 7;
  settings.samples = 800;
  std::vector<qmc::OptimisationState> states;
  std::vector<std::size_t> runs;
  HydrogenSampler whole;
  const qmc::Optimised kept = qmc::optimise(whole, {0.6, 0.3}, settings, [](const qmc::IterationReport&) {},
                                            [&](const qmc::OptimisationState& s) { states.push_back(s); });
  ASSERT_EQ(states.size(), 8u);  // the iterations' starts and the closing sample's
  EXPECT_FALSE(states[4].have_kept);
  EXPECT_TRUE(states[6].have_kept);  // iterations 6 and 7 are kept: iteration 6 is done
  for (const qmc::OptimisationState& state : states) {
    // A sampler whose walk goes on as the whole run's did at that start: replayed.
    HydrogenSampler again;
    for (std::size_t k = 1; k < state.iteration; ++k) again.sample({1.0, 0.0}, settings.samples);
    const qmc::Optimised resumed =
        qmc::optimise(again, {9.0, 9.0}, settings, [](const qmc::IterationReport&) {}, {}, &state);
    EXPECT_EQ(resumed.parameters, kept.parameters) << "from iteration " << state.iteration;
    EXPECT_EQ(resumed.closing.energy, kept.closing.energy) << "from iteration " << state.iteration;
  }
}

}  // namespace
