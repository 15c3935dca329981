// The cusps: the local energy stays bounded as an electron approaches a nucleus and as two
// electrons of opposite and of equal spin approach each other. The nuclear cusp comes from
// the orbitals corrected near each nucleus (with the Jastrow factor at its start
// coefficients, whose electron-nucleus cusp is then 0, and without it), or from the
// Jastrow factor where the orbitals have none; without either, the local energy diverges
// like the Coulomb potential at the same points.

#include <gtest/gtest.h>

#include <cmath>

#include "model_orbitals.hpp"
#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

/// The largest |E_L| along a path on which `moved` (electron) approaches `target` (a
/// point) from `start` distance down to 1e-7 bohr, along a fixed direction.
double largest_energy_on_path(qmc::Walker& walker, std::vector<double> r, int moved,
                              const std::array<double, 3>& target, double start) {
  const std::array<double, 3> direction{0.48, -0.6, 0.64};  // a unit vector off the axes
  double largest = 0;
  for (double d = start; d > 1e-7; d *= 0.5) {
    for (int x = 0; x < 3; ++x) r[3 * moved + x] = target[x] + d * direction[x];
    walker.set_positions(r);
    largest = std::max(largest, std::abs(walker.local_energy().total()));
  }
  return largest;
}

struct Path {
  const char* name;
  int moved;
  int partner;  // the electron approached, or -1: the lithium nucleus at the origin
};

class Cusps : public ::testing::TestWithParam<Path> {};

TEST_P(Cusps, KeepTheLocalEnergyBoundedWithTheJastrowFactor) {
  const qmc::Molecule m = qmc_test::lithium_hydride_toy();  // electrons 0, 1 up; 2, 3 down
  const jastrow::Description d = qmc::jastrow_description(m, {});
  const jastrow::System system = qmc::jastrow_system(m, d, qmc::cusp_only_coefficients(m, d));
  const std::vector<double> r{0.3, 0.2, -0.4, -0.5, 0.7, 1.9, 0.6, -0.3, 0.5, -0.2, -0.9, 0.1};
  const Path path = GetParam();
  const std::array<double, 3> target =
      path.partner < 0 ? std::array<double, 3>{0, 0, 0}
                       : std::array<double, 3>{r[3 * path.partner], r[3 * path.partner + 1], r[3 * path.partner + 2]};
  qmc::Walker with(m, &system, 1, 0), without(m, nullptr, 1, 0);
  const double bounded = largest_energy_on_path(with, r, path.moved, target, 0.1);
  // Onto the nucleus, the start's confined cusp term -Z x / (1 + a_2 x) adds about -3 Z a_2
  // to the local energy within 1/a_2 of it (a_2 = kStartNuclearDenominatorPerCharge Z).
  const double z = path.partner < 0 ? m.nuclei[0].charge : 0;
  EXPECT_LT(bounded, 100.0 + 3 * qmc::kStartNuclearDenominatorPerCharge * z * z) << path.name;
  // Without the factor the same path reaches |E_L| of the order of the charge over 1e-7 bohr.
  EXPECT_GT(largest_energy_on_path(without, r, path.moved, target, 0.1), 1e5) << path.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, Cusps,
                         ::testing::Values(Path{"spin-up electron onto the nucleus", 0, -1},
                                           Path{"spin-down electron onto the nucleus", 3, -1},
                                           Path{"opposite spins", 1, 2}, Path{"equal spins", 2, 3}),
                         [](const ::testing::TestParamInfo<Path>& path_info) { return std::to_string(path_info.index); });

// Lithium hydride in 6-31G* (cartesian d): an electron of each spin onto each nucleus.
// Corrected, the local energy stays bounded with the Jastrow factor at its start
// coefficients and without it; uncorrected and without the factor, it diverges.
TEST(Cusps, OfTheCorrectedOrbitalsKeepTheLocalEnergyBoundedAtEachNucleus) {
  const qmc::Molecule uncorrected = qmc::read_molden(qmc_testing::molden_path("lih-6-31gs-cartesian"));
  const qmc::Molecule corrected = qmc::cusp_corrected(uncorrected);
  const jastrow::Description d = qmc::jastrow_description(corrected, {});
  const jastrow::System system = qmc::jastrow_system(corrected, d, qmc::cusp_only_coefficients(corrected, d));
  // Electrons 0, 1 up, 2, 3 down, about the two nuclei.
  std::vector<double> r{0.3, 0.2, -0.4, -0.5, 0.7, 1.9, 0.6, -0.3, 0.5, -0.2, -0.9, 2.1};
  const double a = corrected.nuclei[0].position[2], b = corrected.nuclei[1].position[2];
  for (std::size_t e = 0; e < 4; ++e) r[3 * e + 2] += e % 2 == 0 ? a : b;  // near one nucleus or the other
  qmc::Walker with(corrected, &system, 1, 0), without(corrected, nullptr, 1, 0), neither(uncorrected, nullptr, 1, 0);
  for (const int moved : {0, 3})
    for (const qmc::Nucleus& nucleus : corrected.nuclei) {
      const std::string where = "electron " + std::to_string(moved) + " onto " + nucleus.element;
      EXPECT_LT(largest_energy_on_path(with, r, moved, nucleus.position, 0.1), 100.0) << where;
      EXPECT_LT(largest_energy_on_path(without, r, moved, nucleus.position, 0.1), 100.0) << where;
      EXPECT_GT(largest_energy_on_path(neither, r, moved, nucleus.position, 0.1), 1e5) << where;
    }
}

}  // namespace
