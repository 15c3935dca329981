// The local energy from the determinants' and the Jastrow factor's analytic gradients and
// Laplacians against one from central differences of ln |Psi| computed from scratch, at
// random configurations, with the Jastrow factor off and on.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model_orbitals.hpp"
#include "qmc/hamiltonian/local_energy.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

/// E_L with the kinetic energy from central differences of ln |Psi| (step h).
double finite_difference_local_energy(qmc::Walker& walker, std::vector<double> r, const qmc::Molecule& m) {
  const double h = 1e-3;
  walker.set_positions(r);
  const double centre = walker.log_abs();
  double kinetic = 0;
  for (std::size_t c = 0; c < r.size(); ++c) {
    const double x = r[c];
    r[c] = x + h;
    walker.set_positions(r);
    const double plus = walker.log_abs();
    r[c] = x - h;
    walker.set_positions(r);
    const double minus = walker.log_abs();
    r[c] = x;
    const double first = (plus - minus) / (2 * h), second = (plus - 2 * centre + minus) / (h * h);
    kinetic += -0.5 * (second + first * first);
  }
  return kinetic + qmc::electron_electron_potential(r) + qmc::electron_nucleus_potential(r, m.nuclei) +
         qmc::nuclear_repulsion(m.nuclei);
}

class LocalEnergy : public ::testing::TestWithParam<bool> {};

TEST_P(LocalEnergy, AgreesWithFiniteDifferencesOfLnPsi) {
  const bool jastrow_on = GetParam();
  const qmc::Molecule m = qmc_test::lithium_hydride_toy();
  const jastrow::Description d = qmc::jastrow_description(m, {0.8, 4, 4, 4});
  // The cusps and some coefficients of every term, so that each part of J counts.
  std::vector<double> c = qmc::cusp_only_coefficients(m, d);
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> small(-0.05, 0.05);
  for (std::size_t p = 0; p < c.size(); ++p)
    if (c[p] == 0) c[p] = small(random);
  const jastrow::System system = qmc::jastrow_system(m, d, c);
  qmc::Walker walker(m, jastrow_on ? &system : nullptr, 1, 0);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int trial = 0; trial < 10; ++trial) {
    std::vector<double> r(3 * 4);
    for (double& x : r) x = normal(random);
    r[2] += 1.5 * (trial % 2);  // some configurations between the nuclei
    walker.set_positions(r);
    const double analytic = walker.local_energy().total();
    const double numeric = finite_difference_local_energy(walker, r, m);
    EXPECT_NEAR(analytic, numeric, 1e-4 * (1 + std::abs(analytic))) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(JastrowOffAndOn, LocalEnergy, ::testing::Bool());

}  // namespace
