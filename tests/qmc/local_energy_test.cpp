// The local energy from the determinants' and the Jastrow factor's analytic gradients and
// Laplacians against one from central differences of ln |Psi| computed from scratch, at
// random configurations, with the Jastrow factor off and on; and with orbitals corrected
// near each nucleus, electrons inside the nuclei's spheres.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model_orbitals.hpp"
#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/hamiltonian/local_energy.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

/// E_L with the kinetic energy from central differences of ln |Psi| (step h).
double finite_difference_local_energy(qmc::Walker& walker, std::vector<double> r, const qmc::Molecule& m,
                                      double h = 1e-3) {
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
  // The cusps and some coefficients of every term, so that each part of J counts (the
  // start's confinement of the nuclear cusp terms, 1/(32 Z) bohr, too narrow for differences
  // of 1e-3 bohr, replaced too).
  std::vector<double> c = qmc::cusp_only_coefficients(m, d);
  for (const qmc::CuspCoefficient& cusp : qmc::cusp_coefficients(m, d))
    if (cusp.value < 0) c[cusp.index + 1] = 0;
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

// Lithium hydride in 6-31G*, corrected: one electron of each spin inside each nucleus's
// sphere, where the corrected orbitals' derivatives count.
TEST_P(LocalEnergy, AgreesWithDifferencesInsideTheCuspSpheres) {
  const bool jastrow_on = GetParam();
  const qmc::Molecule m = qmc::cusp_corrected(qmc::read_molden(qmc_testing::molden_path("lih-6-31gs-cartesian")));
  const auto& spheres = static_cast<const qmc::CuspCorrectedOrbitals&>(*m.up);
  const jastrow::Description d = qmc::jastrow_description(m, {0.8, 4, 4, 4});
  std::vector<double> c = qmc::cusp_only_coefficients(m, d);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> small(-0.05, 0.05), share(0.3, 0.9);
  for (std::size_t p = 0; p < c.size(); ++p) c[p] += small(random);
  for (const qmc::CuspCoefficient& cusp : qmc::cusp_coefficients(m, d)) c[cusp.index] = cusp.value;  // a_1 = 0
  const jastrow::System system = qmc::jastrow_system(m, d, c);
  qmc::Walker walker(m, jastrow_on ? &system : nullptr, 1, 0);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int trial = 0; trial < 6; ++trial) {
    std::vector<double> r(3 * 4);
    for (std::size_t e = 0; e < 4; ++e) {
      // Electrons 0 (up) and 2 (down) near lithium, 1 (up) and 3 (down) near hydrogen.
      const auto a = static_cast<std::int32_t>(e % 2);
      std::array<double, 3> n{normal(random), normal(random), normal(random)};
      const double length = std::hypot(n[0], n[1], n[2]), t = share(random) * spheres.radius(a);
      for (int x = 0; x < 3; ++x) r[3 * e + x] = m.nuclei[a].position[x] + t * n[x] / length;
    }
    walker.set_positions(r);
    const double analytic = walker.local_energy().total();
    // A tenth of the other test's step: a few hundredths of a bohr from lithium, ln Psi
    // bends like -Z r, whose fourth derivative the step's error carries.
    const double numeric = finite_difference_local_energy(walker, r, m, 1e-4);
    EXPECT_NEAR(analytic, numeric, 1e-4 * (1 + std::abs(analytic))) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(, LocalEnergy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& case_info) { return case_info.param ? "JastrowOn" : "JastrowOff"; });

}  // namespace
