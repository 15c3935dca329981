// Variational Monte Carlo of wave functions whose energies are known in closed form:
// the hydrogen atom's exact ground state exp(-r) (E = -1/2 with zero variance) and the
// helium atom's product of two 1s orbitals exp(-zeta r) with the screened charge
// zeta = 27/16 (E = zeta^2 - 27 zeta / 8 = -(27/16)^2, the textbook variational result).
// Each of the move kinds samples the same energies. Also: the error bars are honest (a
// chi-squared test over runs of different seeds, with the default moves), and
// a run gives the same numbers bit for bit on any number of threads.

#include <gtest/gtest.h>

#include <cmath>

#include "model_orbitals.hpp"
#include "qmc/sampler/vmc.hpp"

namespace {

qmc::Molecule slater_atom(std::string element, int charge, double zeta, int up, int down) {
  const qmc_test::ModelOrbital s{{{0, 0, 0}, {0, 0, 0}, zeta, 1.0, true}};
  qmc::Molecule m;
  m.nuclei = {{std::move(element), charge, {0, 0, 0}}};
  m.up = qmc_test::orbitals(std::vector<qmc_test::ModelOrbital>(static_cast<std::size_t>(up), s));
  m.down = qmc_test::orbitals(std::vector<qmc_test::ModelOrbital>(static_cast<std::size_t>(down), s));
  return m;
}

qmc::SamplingSettings short_run(std::uint64_t seed, qmc::MoveKind moves = qmc::SamplingSettings{}.moves) {
  qmc::SamplingSettings s;
  s.walkers = 20;
  s.warmup = 100;
  s.blocks = 40;
  s.steps_per_block = 25;
  s.seed = seed;
  s.moves = moves;
  return s;
}

TEST(VmcExactEnergies, HydrogenGroundStateHasEnergyMinusOneHalfAndNoVariance) {
  const qmc::Molecule h = slater_atom("H", 1, 1.0, 1, 0);
  for (const qmc::MoveKind moves : {qmc::MoveKind::scaled, qmc::MoveKind::drift, qmc::MoveKind::gaussian}) {
    const qmc::SamplingSettings s = short_run(1, moves);
    const qmc::VmcResult r = qmc::run_vmc(h, nullptr, s);
    EXPECT_NEAR(r.energy, -0.5, 1e-10);
    EXPECT_NEAR(r.variance, 0.0, 1e-10);
    EXPECT_NEAR(r.acceptance, qmc::target_acceptance(s), 0.1);  // the warm-up's target
  }
}

TEST(VmcExactEnergies, HeliumScreenedProductHasItsVariationalEnergy) {
  const double zeta = 27.0 / 16.0;
  const qmc::Molecule he = slater_atom("He", 2, zeta, 1, 1);
  for (const qmc::MoveKind moves : {qmc::MoveKind::scaled, qmc::MoveKind::drift, qmc::MoveKind::gaussian}) {
    const qmc::VmcResult r = qmc::run_vmc(he, nullptr, short_run(2, moves));
    EXPECT_NEAR(r.energy, -zeta * zeta, 3 * r.energy_error);
    EXPECT_LT(r.energy_error, 0.025);
    EXPECT_GT(r.variance, 0.0);
  }
}

TEST(VmcExactEnergies, ErrorBarsAgreeWithTheSpreadOfIndependentRuns) {
  const double zeta = 27.0 / 16.0;
  const qmc::Molecule he = slater_atom("He", 2, zeta, 1, 1);
  // chi^2 = sum over 20 runs of ((E_run - E_exact) / error_run)^2 has 20 degrees of
  // freedom: mean 20, and below 37.6 or above 10.9 with probability 1 % each.
  double chi2 = 0;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    qmc::SamplingSettings s = short_run(100 + seed);
    s.blocks = 32;
    s.steps_per_block = 10;
    const qmc::VmcResult r = qmc::run_vmc(he, nullptr, s);
    chi2 += std::pow((r.energy + zeta * zeta) / r.energy_error, 2);
  }
  EXPECT_GT(chi2, 10.9);
  EXPECT_LT(chi2, 37.6);
}

TEST(VmcExactEnergies, OrbitalsWhoseDeterminantIsZeroEverywhereAreRefused) {
  // Two spin-up electrons in the same orbital.
  const qmc::Molecule twice = slater_atom("He", 2, 1.6, 2, 0);
  try {
    qmc::run_vmc(twice, nullptr, short_run(1));
    FAIL() << "a run of a wave function that is 0 everywhere";
  } catch (const jastrow::InputError& error) {
    EXPECT_STREQ(error.what(),
                 "expected orbitals whose determinants are not 0 everywhere, found them 0 at 100 start "
                 "configurations of walker 0");
  }
}

TEST(VmcExactEnergies, SameSeedSameNumbersOnAnyNumberOfThreads) {
  const qmc::Molecule he = slater_atom("He", 2, 1.6, 1, 1);
  qmc::SamplingSettings s = short_run(9);
  s.walkers = 7;
  s.blocks = 5;
  s.threads = 1;
  const qmc::VmcResult one = qmc::run_vmc(he, nullptr, s);
  for (const int threads : {2, 3, 8}) {
    s.threads = threads;
    const qmc::VmcResult many = qmc::run_vmc(he, nullptr, s);
    EXPECT_EQ(many.block_energies, one.block_energies) << threads << " threads";
    EXPECT_EQ(many.energy, one.energy);
    EXPECT_EQ(many.variance, one.variance);
    EXPECT_EQ(many.acceptance, one.acceptance);
  }
}

}  // namespace
