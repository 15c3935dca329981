// jastrow-vmc with an [optimise] table, as a user runs it: bad optimisation input refused
// with one line before any sampling, the coefficient file left as it was; an optimisation
// of helium from the start coefficients that lowers the energy and the variance, writes
// coefficients that a later run reads back to the same energy, and keeps the cusps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "coalescence_slope.hpp"
#include "program_folder.hpp"
#include "qmc/run/run_description.hpp"
#include "qmc/run/run_molecule.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

using qmc_testing::contents;
using qmc_testing::ProgramFolder;
using qmc_testing::ProgramRun;

const std::string kHelium = std::string(QMC_EXAMPLES_DIR) + "/helium/helium.molden";

/// Helium with a small Jastrow factor (`jastrow`: more of its keys) and a short sampling,
/// then `rest`.
std::string helium_run(const std::string& rest, const std::string& jastrow = "") {
  return "orbitals = \"" + kHelium + "\"\n[jastrow]\n" + jastrow +
         "orders = { electron_nucleus = 3, electron_electron = 3, three_body = 3 }\n"
         "[sampling]\nwalkers = 8\nwarmup = 100\nblocks = 40\nsteps_per_block = 50\nseed = 4\n" +
         rest;
}

const std::string kKept = "a coefficient file that a refused run leaves alone\n";

struct Refusal {
  const char* file;
  std::string text;
  const char* message;
};

TEST(VmcOptimisation, RefusesBadOptimiseInputWithOneLineAndLeavesTheFileAlone) {
  // Line 10 is [optimise], line 11 its first key.
  const Refusal refusals[] = {
      {"zero.toml", helium_run("[optimise]\niterations = 0\nwrite_coefficients = \"c.txt\"\n"),
       "jastrow-vmc: zero.toml:11: expected optimise.iterations as an integer >= 1, found the integer 0\n"},
      {"type.toml", helium_run("[optimise]\nsamples = \"many\"\nwrite_coefficients = \"c.txt\"\n"),
       "jastrow-vmc: type.toml:11: expected optimise.samples as an integer >= 1, found the string 'many'\n"},
      {"method.toml", helium_run("[optimise]\nmethod = 1.5\nwrite_coefficients = \"c.txt\"\n"),
       "jastrow-vmc: method.toml:11: expected optimise.method as \"energy\", \"variance\" or the number of variance "
       "steps first (an integer >= 0), found the real 1.5\n"},
      {"off.toml", helium_run("[optimise]\nwrite_coefficients = \"c.txt\"\n", "enabled = false\n"),
       "jastrow-vmc: off.toml:11: expected Jastrow coefficients to optimise (jastrow.enabled = true with "
       "[optimise]), found jastrow.enabled = false\n"},
      {"folder.toml", helium_run("[optimise]\niterations = 2\nwrite_coefficients = \"sub\"\n"),
       "jastrow-vmc: folder.toml:12: expected optimise.write_coefficients as the path of a file that can be "
       "written, found a folder\n"},
      {"nowhere.toml", helium_run("[optimise]\nwrite_coefficients = \"no/such/c.txt\"\n"),
       "jastrow-vmc: nowhere.toml:11: expected optimise.write_coefficients as the path of a file that can be "
       "written, found no folder 'no/such'\n"},
  };
  std::map<std::string, std::string> files{{"c.txt", kKept}};
  for (const Refusal& r : refusals) files[r.file] = r.text;
  ProgramFolder folder(files);
  std::filesystem::create_directory(folder.path() / "sub");
  for (const Refusal& refusal : refusals) {
    const ProgramRun r = folder.run(std::string(refusal.file) + " --threads 2");
    EXPECT_EQ(r.status, 1) << refusal.file;
    EXPECT_EQ(r.err, refusal.message) << refusal.file;
    EXPECT_EQ(r.out, "") << refusal.file;
    EXPECT_EQ(contents(folder.path() / "c.txt"), kKept) << refusal.file;
  }
  // Nothing but the given files is left in the folder (no temporary, no probe).
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, files.size() + 3) << "the files, sub, out.txt and err.txt";
}

/// The number after `label` on the line that starts with it.
double number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::stod(text.substr(at + label.size()));
}

TEST(VmcOptimisation, LowersEnergyAndVarianceAndWritesWhatALaterRunReads) {
  // The optimised Jastrow factor is written whole, as a description, by default.
  ProgramFolder folder({{"optimise.toml", helium_run("[optimise]\niterations = 4\nsamples = 4000\n")},
                        {"again.toml", helium_run("", "coefficients = \"jastrow_optimised.toml\"\n")}});
  const ProgramRun optimised = folder.run("optimise.toml --threads 3 --json optimise.json");
  ASSERT_EQ(optimised.status, 0) << optimised.err;
  const std::regex iteration(
      "iteration ([1-4]) of 4 \\(energy\\): energy -?[0-9.]+ \\+/- [0-9.]+ hartree, variance [0-9.]+ hartree\\^2, "
      "(step [0-9.e+-]+ \\(shift [0-9.e+-]+\\)|no step \\(no shift was fit\\))"
      "(; the blocking did not level off: more samples are needed)?\n");
  std::size_t lines = 0;
  for (auto m = std::sregex_iterator(optimised.out.begin(), optimised.out.end(), iteration);
       m != std::sregex_iterator(); ++m, ++lines)
    EXPECT_EQ((*m)[1], std::to_string(lines + 1));
  EXPECT_EQ(lines, 4u) << optimised.out;
  EXPECT_NE(optimised.out.find("Jastrow:     optimised coefficients, written to jastrow_optimised.toml\n"), std::string::npos);
  // The kept coefficients: the mean of the last iteration's steps (a third of 4 is 1), sampled again.
  EXPECT_TRUE(std::regex_search(optimised.out,
                                std::regex("\nkept:        the coefficients after iteration 4, sampled again: energy "
                                           "-?[0-9.]+ \\+/- [0-9.]+ hartree \\(4000 samples\\)\n")))
      << optimised.out;

  // The final run against the start (the first iteration samples the start coefficients).
  const double start_energy = number_after(optimised.out, "iteration 1 of 4 (energy): energy ");
  const double start_variance = number_after(optimised.out.substr(optimised.out.find("iteration 1")), "variance ");
  const std::string final_run = optimised.out.substr(optimised.out.find("\nenergy:"));
  const double energy = number_after(final_run, "energy:      ");
  const double error = number_after(final_run, "+/- ");
  const double variance = number_after(final_run, "variance:    ");
  EXPECT_LT(energy, start_energy) << optimised.out;
  EXPECT_LT(variance, start_variance) << optimised.out;
  EXPECT_GT(energy, -2.903724 - 3 * error) << "below helium's exact energy";

  // The JSON: the final run's keys as for any run, and the iterations.
  const std::string json = contents(folder.path() / "optimise.json");
  for (const char* key : {"\"energy\": ", "\"energy_error\": ", "\"variance\": ", "\"samples\": 16000,",
                          "\"coefficients_written\": \"jastrow_optimised.toml\"", "\"iterations\": [{\"iteration\": 1, ",
                          "\"error_converged\": ", "\"kept\": {\"first_iteration\": 4, \"last_iteration\": 4, \"energy\": "})
    EXPECT_NE(json.find(key), std::string::npos) << key;
  EXPECT_NE(json.find("{\"iteration\": 4, \"method\": \"energy\", "), std::string::npos) << json;

  // A later run of the written coefficients: the same configurations, the same energy.
  const ProgramRun again = folder.run("again.toml --threads 2");
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string again_run = again.out.substr(again.out.find("\nenergy:"));
  EXPECT_EQ(again_run.substr(0, again_run.find("\nacceptance")), final_run.substr(0, final_run.find("\nacceptance")));

  // The cusps of the optimised coefficients: the slope of J at each electron's
  // coalescence with the nucleus and with the other electron is that of the cusp
  // coefficients alone, and the optimisation moved the three-body coefficients.
  // The molecule as the run made it (its orbitals corrected near the nucleus or not).
  const qmc::RunDescription again_run_description =
      qmc::read_run_description((folder.path() / "again.toml").string());
  const qmc::Molecule helium = qmc::run_molecule(again_run_description).molecule;
  const jastrow::Description description = qmc::jastrow_description(helium, again_run_description.jastrow);
  const std::string written = contents(folder.path() / "jastrow_optimised.toml");
  for (const char* key : {"electrons = 2\n", "kappa = 0.6\n", "elements = [\"He\"]\n", "three_body = 3\n"})
    EXPECT_NE(written.find(key), std::string::npos) << key << " in\n" << written;
  const std::vector<double> c = jastrow::read_fitting_coefficients(
      (folder.path() / "jastrow_optimised.toml").string(), description, "the run's");
  const std::vector<qmc::CuspCoefficient> cusps = qmc::cusp_coefficients(helium, description);
  ASSERT_EQ(cusps.size(), 2u);
  EXPECT_EQ(c[cusps[0].index], cusps[0].value);
  EXPECT_EQ(c[cusps[1].index], cusps[1].value);
  jastrow::System system(description, {0.0, 0.0, 0.0}, c);
  double three_body = 0;
  for (std::size_t k = c.size() - static_cast<std::size_t>(system.three_body_coefficient_count()); k < c.size(); ++k)
    three_body = std::max(three_body, std::abs(c[k]));
  EXPECT_GT(three_body, 1e-3);
  jastrow::Evaluator evaluator(system);
  const std::vector<double> electrons{0.3, -0.4, 0.5, -0.2, 0.6, 0.1};
  const std::array<double, 3> u{0.48, -0.6, 0.64};
  // A step of 1e-8 bohr: a large denominator coefficient curves a pair term steeply.
  const double h = 1e-8;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(qmc_testing::kink(evaluator, electrons, i, {0.0, 0.0, 0.0}, u, h), cusps[0].value, 1e-10) << i;
    const std::array<double, 3> other{electrons[3 * (1 - i)], electrons[3 * (1 - i) + 1], electrons[3 * (1 - i) + 2]};
    EXPECT_NEAR(qmc_testing::kink(evaluator, electrons, i, other, u, h), cusps[1].value, 1e-10) << i;
  }
}

}  // namespace
