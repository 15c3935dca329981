// jastrow-qmc's DMC as a user runs it: a bad [dmc] table refused at its line before
// anything runs; helium (no nodes) at the exact energy, the same record on any number of
// threads; a population that explodes is a failure (status 3) that names the generation
// and the walker, and leaves no record. The runs are short: the numbers are checked within
// their error bars, which the long runs of scripts/run-dmc-benchmark.sh narrow (and where
// beryllium's fixed-node energy is measured: a short run's error bar is too wide to tell
// it from the exact energy; its node is tested at the level of the move, dmc_test.cpp).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "program_folder.hpp"

namespace {

using qmc_testing::contents;
using qmc_testing::ProgramFolder;

const std::string kExamples = QMC_DMC_EXAMPLES_DIR;

/// The values of `key` in a record, in order.
std::vector<double> values_of(const std::string& json, const std::string& key) {
  std::vector<double> out;
  const std::regex pattern("\"" + key + "\": ([-+.0-9eE]+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), pattern); it != std::sregex_iterator(); ++it)
    out.push_back(std::stod((*it)[1].str()));
  return out;
}

/// An energy with its error bar.
struct Estimate {
  double energy = 0, error = 0;
};

/// Each time step's energy in the record's "dmc" object, in order.
std::vector<Estimate> time_step_energies(const std::string& json) {
  std::vector<Estimate> out;
  const std::regex pattern(R"re("time_step": [-+.0-9eE]+, "energy": ([-+.0-9eE]+), "energy_error": ([-+.0-9eE]+))re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), pattern); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  return out;
}

/// The DMC's energy extrapolated to a time step of zero in the record.
Estimate extrapolated_energy(const std::string& json) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(
      json, m, std::regex(R"re("extrapolated": \{"energy": ([-+.0-9eE]+), "energy_error": ([-+.0-9eE]+))re")));
  return m.empty() ? Estimate{} : Estimate{std::stod(m[1].str()), std::stod(m[2].str())};
}

/// A description of the example molecule `name` (examples/dmc/NAME/) with its optimised
/// Jastrow factor, a short VMC and the DMC table `dmc`.
std::map<std::string, std::string> molecule_files(const std::string& name, const std::string& dmc) {
  return {{"run.toml", "orbitals = \"" + name + ".molden\"\n[jastrow]\ncoefficients = \"jastrow.txt\"\n"
                       "[sampling]\nwalkers = 40\nwarmup = 100\nblocks = 10\nsteps_per_block = 20\nseed = 3\n"
                       "[dmc]\n" + dmc},
          {name + ".molden", contents(kExamples + "/" + name + "/" + name + ".molden")},
          {"jastrow.txt", contents(kExamples + "/" + name + "/jastrow_optimised.txt")}};
}

TEST(DmcProgram, RefusesABadDmcTableAtItsLineBeforeAnythingRuns) {
  const ProgramFolder folder(molecule_files("helium", "time_steps = [0.02]\nwalkers = 0\n"));
  const qmc_testing::ProgramRun r = folder.run("run.toml --json r.json");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "jastrow-qmc: run.toml:12: expected dmc.walkers as an integer >= 1, found the integer 0\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.json"));
}

TEST(DmcProgram, HeliumReachesTheExactEnergyWithTheSameRecordOnAnyThreads) {
  const ProgramFolder folder(
      molecule_files("helium", "time_steps = [0.04, 0.02]\nwalkers = 60\nwarmup = 60\nblocks = 20\n"
                               "steps_per_block = 20\n"));
  const qmc_testing::ProgramRun two = folder.run("run.toml --threads 2 --json two.json");
  ASSERT_EQ(two.status, 0) << two.err;
  const qmc_testing::ProgramRun three = folder.run("run.toml --threads 3 --json three.json");
  ASSERT_EQ(three.status, 0) << three.err;
  const std::string json = contents(folder.path() / "two.json");
  EXPECT_EQ(qmc_testing::numbers_of(json), qmc_testing::numbers_of(contents(folder.path() / "three.json")));
  EXPECT_TRUE(std::regex_search(two.out, std::regex("\nDMC, time step 0.04 hartree\\^-1 \\(target population 60\\):\n"
                                                    "  energy: +-2\\.9[0-9]+ \\+/- 0\\.00[0-9]+ hartree")))
      << two.out;
  EXPECT_TRUE(std::regex_search(two.out, std::regex("\nDMC extrapolated to time step 0: -2\\.9[0-9]+ \\+/- 0\\.00[0-9]+ "
                                                    "hartree \\(linear fit, ")))
      << two.out;
  EXPECT_TRUE(std::regex_search(two.err, std::regex("\njastrow-qmc: DMC at time step 0.02: block 20 of 20 \\(100 %\\): "
                                                    "energy -2\\.9[0-9]+ \\+/- 0\\.00[0-9]+\n$")))
      << two.err;
  // The exact energy of helium, which the DMC reaches but for the time step's error (below
  // a millihartree at these steps, scripts/run-dmc-benchmark.sh).
  constexpr double kExact = -2.903724;
  const std::vector<Estimate> runs = time_step_energies(json);
  ASSERT_EQ(runs.size(), 2u);
  for (const Estimate& run : runs) EXPECT_NEAR(run.energy, kExact, 4 * run.error + 2e-3);
  const Estimate extrapolated = extrapolated_energy(json);
  EXPECT_NEAR(extrapolated.energy, kExact, 4 * extrapolated.error + 1e-3);
  EXPECT_TRUE(json.find("\"fit\": \"linear\"") != std::string::npos);
  const std::vector<double> effective = values_of(json, "effective_time_step");
  ASSERT_EQ(effective.size(), 2u);
  EXPECT_LT(effective[0], 0.04);
  EXPECT_GT(effective[0], 0.9 * 0.04);
  EXPECT_EQ(values_of(json, "generations"), (std::vector<double>{400, 400}));
  EXPECT_EQ(values_of(json, "node_crossings"), (std::vector<double>{0, 0}));  // no nodes
  for (const double population : values_of(json, "population")) EXPECT_NEAR(population, 60, 20);
}

// A walk whose local energy diverges (orbitals without the nuclear cusp, no Jastrow factor,
// no cutoff to speak of, a long time step, no feedback on the population) branches without
// bound: a failure, never a result.
TEST(DmcProgram, APopulationExplosionIsAFailureThatNamesTheGenerationAndTheWalker) {
  std::map<std::string, std::string> files = molecule_files(
      "helium", "time_steps = [0.5]\nwalkers = 100\nwarmup = 10\nblocks = 20\nsteps_per_block = 10\n"
                "energy_cutoff = 1000\nfeedback_time = 1e6\n");
  files["run.toml"] = std::regex_replace(files["run.toml"], std::regex("\\[jastrow\\]\ncoefficients = \"jastrow.txt\""),
                                         "cusp_correction = false\n[jastrow]\nenabled = false");
  const ProgramFolder folder(files);
  const qmc_testing::ProgramRun r = folder.run("run.toml --threads 2 --json r.json");
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(std::regex_search(r.err, std::regex("\njastrow-qmc: expected a DMC population of 20 to 500 walkers \\(within "
                                                  "a factor 5 of the target 100\\), found [0-9]+ at generation [0-9]+ of "
                                                  "time step 0.5 \\(an explosion; walker [0-9]+ had the largest weight, "
                                                  "[0-9.e+]+\\)\n$")))
      << r.err;
  EXPECT_TRUE(r.out.find("energy:") != std::string::npos);  // the VMC's summary
  EXPECT_TRUE(r.out.find("DMC") == std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.json"));
}

}  // namespace
