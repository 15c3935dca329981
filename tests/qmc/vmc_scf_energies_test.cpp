// With the Jastrow factor off, the VMC energy of an SCF wave function is that SCF's
// energy: for each psi4-made Molden file, the energy psi4 printed (scf-energies.json), and
// for three of NWChem's the energy NWChem printed, within three error bars of a short run,
// with the orbitals as written and corrected near each nucleus (the correction changes them
// only within a small sphere about each nucleus, and the energy by less than the bars can
// tell).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/sampler/thread_count.hpp"
#include "qmc/sampler/vmc.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

/// A molecule of the test files, its orbitals as written or corrected.
struct Orbitals {
  std::string name;
  bool corrected;
};

class ScfEnergy : public ::testing::TestWithParam<Orbitals> {};

TEST_P(ScfEnergy, WithinThreeErrorBarsOfTheVmcEnergy) {
  const std::string name = GetParam().name;
  const qmc::Molecule written = qmc::read_molden(qmc_testing::molden_path(name));
  const qmc::Molecule molecule = GetParam().corrected ? qmc::cusp_corrected(written) : written;
  qmc::SamplingSettings s;
  s.walkers = 40;
  s.warmup = 300;
  s.blocks = 100;
  // Fewer steps for more electrons, so that a molecule costs about what water does: a step
  // moves every electron.
  const std::int32_t electrons = molecule.up->count() + molecule.down->count();
  s.steps_per_block = std::max(10, 500 / electrons);
  s.seed = 17;
  // Without the Jastrow factor the orbitals have no cusp, E_L has tails like -Z/r at the
  // nuclei, and plain Gaussian moves gave the smaller error bars for the same samples.
  s.moves = qmc::MoveKind::gaussian;
  s.acceptance = 0.5;
  s.step = 0.3;
  s.threads = qmc::available_cores();
  const qmc::VmcResult r = qmc::run_vmc(molecule, nullptr, s);
  const double expected = qmc_testing::scf_energy(name);
  EXPECT_NEAR(r.energy, expected, 3 * r.energy_error) << name << ": " << r.energy << " +/- " << r.energy_error;
  std::printf("%s: %.4f +/- %.4f, psi4 %.4f\n", name.c_str(), r.energy, r.energy_error, expected);
  // A bar that says something: under half a percent of the energy. (Its size varies from
  // run to run more than a bar's usually does: without a cusp, E_L goes like -Z/r at each
  // nucleus, and the rare samples close to one dominate the variance.)
  EXPECT_LT(r.energy_error, 0.005 * std::abs(expected)) << name;
}

// The start Jastrow factor, the cusps and nothing else (the nuclear cusp from the orbitals
// corrected near each nucleus, or from the factor's confined electron-nucleus term where
// they are not): a wave function at least as good as the determinants alone, its energy at
// or below theirs within the error bars, and below the SCF energy. With the corrected
// orbitals its variance is lower too. Without the correction the local energy has tails
// like -Z/r at each nucleus, with or without the factor (which bounds them only within
// 1/(32 Z) bohr), and a run this short cannot tell the two variances apart: at 480 000
// samples water's is 23 hartree^2 against 60 (docs/qmc-program.md).
class StartJastrow : public ::testing::TestWithParam<Orbitals> {};

TEST_P(StartJastrow, LowersTheEnergyAndTheVariance) {
  const std::string name = GetParam().name;
  const qmc::Molecule written = qmc::read_molden(qmc_testing::molden_path(name));
  const qmc::Molecule molecule = GetParam().corrected ? qmc::cusp_corrected(written) : written;
  const jastrow::Description d = qmc::jastrow_description(molecule, {});
  const jastrow::System start = qmc::jastrow_system(molecule, d, qmc::cusp_only_coefficients(molecule, d));
  qmc::SamplingSettings s;
  s.walkers = 40;
  s.warmup = 300;
  s.blocks = 50;
  s.steps_per_block = 20;
  s.seed = 23;
  s.threads = qmc::available_cores();
  const qmc::VmcResult alone = qmc::run_vmc(molecule, nullptr, s);
  const qmc::VmcResult with = qmc::run_vmc(molecule, &start, s);
  const double error = std::hypot(alone.energy_error, with.energy_error);
  std::printf("%s: determinants %.4f +/- %.4f (variance %.2f), start Jastrow %.4f +/- %.4f (variance %.2f)\n",
              name.c_str(), alone.energy, alone.energy_error, alone.variance, with.energy, with.energy_error,
              with.variance);
  EXPECT_LT(with.energy, alone.energy + 3 * error) << name;
  EXPECT_LT(with.energy, qmc_testing::scf_energy(name) + 3 * with.energy_error) << name;
  if (GetParam().corrected) {
    EXPECT_LT(with.variance, alone.variance) << name;
  }
}

// NWChem's files in three of their conventions, cartesian d and f; the OH radical's
// corrected only: in 6-31G* its orbitals as written have tails of E_L that short runs do
// not sample honestly (variances of 81 to 840 hartree^2 in 800 000 samples of three seeds,
// their energies 1.5 to 4.5 bars off; scripts/bench-molden-files.sh samples it long).
void add_nwchem_orbitals(std::vector<Orbitals>& all) {
  for (const char* name : {"h2o-6-31gs-cartesian-nwchem", "h2o-cc-pvtz-cartesian-janpa"})
    for (const bool corrected : {false, true}) all.push_back({name, corrected});
  all.push_back({"oh-6-31gs-cartesian-uhf-none", true});
}

// Butane's orbitals as written have a tail like -Z/r at each of 14 nuclei: a run this short
// cannot size its error bar (-156.65 +/- 0.10 against -157.29), so butane is held to its SCF
// energy corrected only (bench/scf_reproduction.py samples both at length).
std::vector<Orbitals> every_orbitals() {
  std::vector<Orbitals> all;
  for (const std::string& name : qmc_testing::molecule_names())
    for (const bool corrected : {false, true})
      if (corrected || name != "butane-6-31gs-cartesian") all.push_back({name, corrected});
  add_nwchem_orbitals(all);
  return all;
}

std::string test_name(const ::testing::TestParamInfo<Orbitals>& orbitals_info) {
  std::string n = orbitals_info.param.name + (orbitals_info.param.corrected ? "_corrected" : "");
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(, ScfEnergy, ::testing::ValuesIn(every_orbitals()), test_name);

std::vector<Orbitals> start_orbitals() {
  std::vector<Orbitals> all;
  // (Which program wrote the orbitals does not change the start: NWChem's files are held to
  // their SCF energies above.)
  for (const char* name : {"h2o-cc-pvtz", "lih-6-31gs-cartesian", "n-cc-pvdz-uhf"})
    for (const bool corrected : {false, true}) all.push_back({name, corrected});
  return all;
}

INSTANTIATE_TEST_SUITE_P(, StartJastrow, ::testing::ValuesIn(start_orbitals()), test_name);

}  // namespace
