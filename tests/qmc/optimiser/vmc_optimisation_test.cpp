// The optimiser over the VMC run on lithium hydride (psi4's RHF orbitals in 6-31G*,
// corrected near each nucleus): the energy gradient against differences of the VMC energy
// of the same configurations reweighted, the same sums on one thread and on three, and an
// optimisation from the cusp coefficients that lowers the energy and the variance.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "qmc/molden/read_molden.hpp"
#include "qmc/optimiser/linear_method.hpp"
#include "qmc/optimiser/optimisation.hpp"
#include "qmc/optimiser/optimisation_start.hpp"
#include "qmc/optimiser/parameter_map.hpp"
#include "qmc/optimiser/vmc_sampler.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

struct LithiumHydride {
  // The orbitals corrected near each nucleus, as a run takes them.
  qmc::Molecule molecule =
      qmc::cusp_corrected(qmc::read_molden(std::string(QMC_MOLECULES_DIR) + "/lih-6-31gs-cartesian.molden"));
  jastrow::Description description = qmc::jastrow_description(molecule, qmc::JastrowShape{0.6, 4, 4, 4});
  qmc::ParameterMap map{description,
                        qmc::optimisation_start(description, qmc::cusp_only_coefficients(molecule, description))};
  qmc::SamplingSettings sampling;
  LithiumHydride() {
    sampling.walkers = 6;
    sampling.warmup = 60;
    sampling.steps_per_block = 10;
    sampling.seed = 5;
  }
};

TEST(VmcSampler, GradientIsTheDerivativeOfTheReweightedEnergyWhateverTheThreads) {
  LithiumHydride lih;
  std::vector<double> x(lih.map.free_count());
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = 0.05 * std::cos(static_cast<double>(3 * k));
  qmc::VmcSampler one(lih.molecule, lih.description, lih.map, lih.sampling);
  const qmc::SampledIteration s = one.sample(x, 600);
  EXPECT_NEAR(one.reweight(x).energy(), s.sums.e / s.sums.samples, 1e-10);

  const std::vector<double> g = qmc::energy_gradient(s.sums);
  for (std::size_t k = 0; k < x.size(); k += 4) {
    const double h = 1e-5;
    std::vector<double> plus = x, minus = x;
    plus[k] += h;
    minus[k] -= h;
    const double difference = (one.reweight(plus).energy() - one.reweight(minus).energy()) / (2 * h);
    EXPECT_NEAR(g[k], difference, 1e-6 * (1 + std::abs(difference))) << "free parameter " << k;
  }

  qmc::SamplingSettings threaded = lih.sampling;
  threaded.threads = 3;
  qmc::VmcSampler three(lih.molecule, lih.description, lih.map, threaded);
  const qmc::SampledIteration t = three.sample(x, 600);
  EXPECT_EQ(t.sums.oo_e, s.sums.oo_e);
  EXPECT_EQ(t.sums.o_d, s.sums.o_d);
  EXPECT_EQ(t.energy, s.energy);
  EXPECT_EQ(three.reweight(x).w_e, one.reweight(x).w_e);
}

TEST(IterationError, WalkersWhoseStepsNeverDecorrelateGiveTheSpreadOfTheirMeans) {
  // Each walker's energy the same at every step, the walkers' drawn apart: the steps'
  // mean never moves, and only the walkers' spread says how far the mean may be off.
  constexpr std::size_t kWalkers = 40, kSteps = 64;
  std::mt19937_64 random(3);
  std::normal_distribution<double> walker_energy(-8.0, 0.05);
  std::vector<double> energies, means;
  for (std::size_t w = 0; w < kWalkers; ++w) {
    means.push_back(walker_energy(random));
    energies.insert(energies.end(), kSteps, means.back());
  }
  double mean = 0, squares = 0;
  for (double m : means) mean += m / kWalkers;
  for (double m : means) squares += (m - mean) * (m - mean);
  const qmc::IterationError e = qmc::iteration_error(energies, kWalkers, kSteps);
  EXPECT_NEAR(e.error, std::sqrt(squares / (kWalkers * (kWalkers - 1))), 1e-12);
}

TEST(IterationError, FewWalkersOfIndependentStepsGiveTheErrorOfTheirSamples) {
  // 4 walkers of 2 000 independent steps: 8 batches of each walker, and the reblocking.
  constexpr std::size_t kWalkers = 4, kSteps = 2000;
  std::mt19937_64 random(4);
  std::normal_distribution<double> energy(-8.0, 0.5);
  std::vector<double> energies(kWalkers * kSteps);
  for (double& e : energies) e = energy(random);
  const qmc::IterationError e = qmc::iteration_error(energies, kWalkers, kSteps);
  const double expected = 0.5 / std::sqrt(static_cast<double>(kWalkers * kSteps));
  EXPECT_NEAR(e.error, expected, 0.3 * expected);
  EXPECT_TRUE(e.converged);
}

TEST(VmcSampler, AnIterationsErrorBarIsTheSpreadOfIndependentIterationsWhateverItsBlocks) {
  // 10 walkers of 40-step blocks: 400 samples are one block, made 2 (too few to reblock).
  // The error bar comes from the steps; over 16 seeds it must match the energies' spread.
  LithiumHydride lih;
  lih.sampling.walkers = 10;
  lih.sampling.steps_per_block = 40;
  qmc::VmcSampler sampler(lih.molecule, lih.description, lih.map, lih.sampling);
  const std::vector<double> x(lih.map.free_count(), 0.0);
  constexpr int kRuns = 16;
  double sum = 0, squares = 0, errors = 0;
  for (int run = 0; run < kRuns; ++run) {
    const qmc::SampledIteration s = sampler.sample(x, 400);
    EXPECT_EQ(sampler.last_run().block_energies.size(), 2u);
    // Not below the error of uncorrelated samples, which correlation only adds to (but for
    // the noise of an estimate from 80 steps).
    EXPECT_GT(s.energy_error, 0.6 * std::sqrt(s.variance / 800.0)) << run;
    sum += s.energy;
    squares += s.energy * s.energy;
    errors += s.energy_error;
  }
  const double spread = std::sqrt((squares - sum * sum / kRuns) / (kRuns - 1));
  const double error = errors / kRuns;
  // The spread of 16 values is known to within about 18 %: a factor of 1.6 either way.
  EXPECT_GT(error, spread / 1.6);
  EXPECT_LT(error, spread * 1.6);
}

TEST(VmcSampler, AnOptimisationFromTheCuspsLowersEnergyAndVariance) {
  LithiumHydride lih;
  qmc::OptimisationSettings settings;
  settings.iterations = 4;
  settings.samples = 3000;
  lih.sampling.walkers = 12;
  lih.sampling.warmup = 200;
  qmc::VmcSampler sampler(lih.molecule, lih.description, lih.map, lih.sampling);
  std::vector<qmc::IterationReport> reports;
  const std::vector<double> best = qmc::optimise(sampler, std::vector<double>(lih.map.free_count(), 0.0), settings,
                                                 [&](const qmc::IterationReport& r) { reports.push_back(r); })
                                        .parameters;
  const qmc::SampledIteration start = sampler.sample(std::vector<double>(lih.map.free_count(), 0.0), 6000);
  const qmc::SampledIteration end = sampler.sample(best, 6000);
  EXPECT_LT(end.energy, start.energy);
  EXPECT_LT(end.variance, start.variance);
  ASSERT_EQ(reports.size(), 4u);
}

}  // namespace
