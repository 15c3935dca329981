// jastrow-vmc started by mpirun, as a user runs it over several processes: the same seed
// and description give the same record bit for bit (apart from the timings and the layout:
// seconds, threads, ranks) for any number of ranks and threads, for a sampling run, for
// an optimisation, whose coefficient file is the same too, and for a DMC; rank 0 alone
// writes. Bad input,
// whether every rank or rank 0 alone finds it, ends the run with one message and the
// input status, not a hang (the test's timeout, tests/qmc/CMakeLists.txt, catches one).
// Registered only when jastrow-vmc is built with MPI.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "program_folder.hpp"

namespace {

using qmc_testing::contents;
using qmc_testing::launcher;
using qmc_testing::numbers_of;
using qmc_testing::ProgramFolder;
using qmc_testing::ProgramRun;

const std::string kLithiumHydride = std::string(QMC_MOLECULES_DIR) + "/lih-6-31gs-cartesian.molden";

/// Lithium hydride, a small Jastrow factor and a short sampling of `walkers` walkers (7:
/// a number that no layout below divides evenly), then `rest`.
std::string lithium_hydride_run(const std::string& rest, const std::string& walkers = "7") {
  return "orbitals = \"" + kLithiumHydride + "\"\n[jastrow]\n"
         "orders = { electron_nucleus = 3, electron_electron = 3, three_body = 2 }\n"
         "[sampling]\nwalkers = " + walkers + "\nwarmup = 40\nblocks = 6\nsteps_per_block = 10\nseed = 11\n" +
         rest;
}

/// Standard output without its lines of timings.
std::string without_times(const std::string& out) {
  static const std::regex times(R"((time|optimised): [^\n]*\n)");
  return std::regex_replace(out, times, "");
}

struct Layout {
  int ranks, threads;
};
const Layout kLayouts[] = {{1, 1}, {1, 3}, {2, 1}, {2, 3}, {4, 1}, {4, 3}};

struct SameNumbers {
  const char* name;
  std::string description;
  const char* coefficients;  ///< the file the run writes, compared too; null: none
};

TEST(VmcRanks, SameRecordOutputAndCoefficientsForAnyRanksAndThreads) {
  const SameNumbers cases[] = {
      {"sampling", lithium_hydride_run(""), nullptr},
      {"optimisation",
       lithium_hydride_run("[optimise]\niterations = 2\nsamples = 400\nwrite_coefficients = \"c.txt\"\n"), "c.txt"},
      // A DMC of a population of 13 that branches: walkers go from rank to rank.
      {"dmc",
       lithium_hydride_run("[dmc]\ntime_steps = [0.05, 0.02]\nwalkers = 13\nwarmup = 10\nblocks = 3\n"
                           "steps_per_block = 10\n"),
       nullptr},
  };
  for (const SameNumbers& c : cases) {
    ProgramFolder folder({{"run.toml", c.description}});
    const ProgramRun alone = folder.run("run.toml --threads 1 --json alone.json");
    ASSERT_EQ(alone.status, 0) << c.name << ": " << alone.err;
    const std::string record = numbers_of(contents(folder.path() / "alone.json"));
    const std::string coefficients = c.coefficients ? contents(folder.path() / c.coefficients) : "";
    ASSERT_NE(record.find("\"energy\""), std::string::npos) << c.name;
    for (const Layout& l : kLayouts) {
      const std::string where = std::string(c.name) + " on " + std::to_string(l.ranks) + " ranks x " +
                                std::to_string(l.threads) + " threads";
      std::filesystem::remove(folder.path() / "ranks.json");
      if (c.coefficients) std::filesystem::remove(folder.path() / c.coefficients);
      const ProgramRun r =
          folder.run("run.toml --threads " + std::to_string(l.threads) + " --json ranks.json", launcher(l.ranks));
      ASSERT_EQ(r.status, 0) << where << ": " << r.err;
      EXPECT_EQ(numbers_of(contents(folder.path() / "ranks.json")), record) << where;
      // Rank 0 alone writes: the same lines, once each.
      EXPECT_EQ(without_times(r.out), without_times(alone.out)) << where;
      EXPECT_EQ(r.err, alone.err) << where;
      if (c.coefficients) {
        EXPECT_EQ(contents(folder.path() / c.coefficients), coefficients) << where;
      }
    }
  }
}

TEST(VmcRanks, TheLayoutIsNamedInTheRecordAndTheSummary) {
  ProgramFolder folder({{"run.toml", lithium_hydride_run("")}});
  const ProgramRun r = folder.run("run.toml --threads 2 --json ranks.json", launcher(3));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" on 3 ranks x 2 threads ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" s waiting for the slowest rank); efficiency "), std::string::npos) << r.out;
  const std::string json = contents(folder.path() / "ranks.json");
  EXPECT_NE(json.find("\"threads\": 2, \"ranks\": 3, \"gather_seconds\": "), std::string::npos) << json;
  EXPECT_NE(json.find(", \"wait_seconds\": "), std::string::npos) << json;
}

TEST(VmcRanks, MoreRanksThanWalkersSaysWhichRanksHaveNone) {
  ProgramFolder folder({{"run.toml", lithium_hydride_run("", "2")}});
  const ProgramRun r = folder.run("run.toml --threads 1 --json ranks.json", launcher(3));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "jastrow-vmc: 1 of the 3 ranks without walkers (2 walkers): they only wait for the others "
            "(sampling.walkers = 3 or more uses every rank)\n");
  EXPECT_NE(r.out.find(" s waiting for the slowest rank; 1 of the 3 ranks without walkers (2 walkers)); efficiency "),
            std::string::npos)
      << r.out;
  EXPECT_NE(contents(folder.path() / "ranks.json").find("\"ranks_without_walkers\": 1, "), std::string::npos);
  // The same numbers as on one rank.
  const ProgramRun alone = folder.run("run.toml --threads 1");
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(without_times(r.out), without_times(alone.out));
}

struct Refusal {
  const char* name;
  std::string description;
  const char* arguments;
  std::string message;
};

TEST(VmcRanks, BadInputOnEveryRankOrOnRankZeroAloneGivesOneMessage) {
  // Line 5 is sampling.walkers, line 10 [optimise], line 11 its first key.
  const Refusal refusals[] = {
      {"no walkers, read by every rank", lithium_hydride_run("", "0"), "run.toml",
       "jastrow-vmc: run.toml:5: expected sampling.walkers as an integer >= 1, found the integer 0\n"},
      {"a record rank 0 cannot open", lithium_hydride_run(""), "run.toml --json no/such/r.json",
       "jastrow-vmc: no/such/r.json: expected a file the results can be written to, found no folder 'no/such'\n"},
      {"coefficients rank 0 cannot write",
       lithium_hydride_run("[optimise]\nwrite_coefficients = \"no/such/c.txt\"\n"), "run.toml",
       "jastrow-vmc: run.toml:11: expected optimise.write_coefficients as the path of a file that can be written, "
       "found no folder 'no/such'\n"},
  };
  for (const Refusal& refusal : refusals) {
    ProgramFolder folder({{"run.toml", refusal.description}});
    const ProgramRun alone = folder.run(refusal.arguments);
    ASSERT_EQ(alone.status, 1) << refusal.name << ": " << alone.err;
    EXPECT_EQ(alone.err, refusal.message) << refusal.name;
    for (int ranks : {2, 4}) {
      const ProgramRun r = folder.run(refusal.arguments, launcher(ranks));
      const std::string where = std::string(refusal.name) + " on " + std::to_string(ranks) + " ranks";
      EXPECT_EQ(r.status, 1) << where;
      EXPECT_EQ(r.err, alone.err) << where;
      EXPECT_EQ(r.out, "") << where;
    }
  }
}

// A DMC whose population explodes (no Jastrow factor, no feedback on the population, a long
// time step, no cutoff to speak of) fails with the same message and status on any number
// of ranks: the generation, and the walker of the largest weight, which may be any rank's.
TEST(VmcRanks, ADmcThatFailsFailsAlikeOnAnyRanks) {
  std::string run = lithium_hydride_run(
      "[dmc]\ntime_steps = [0.5]\nwalkers = 40\nwarmup = 10\nblocks = 20\nsteps_per_block = 10\n"
      "energy_cutoff = 1000\nfeedback_time = 1e6\n");
  run = std::regex_replace(run, std::regex("\\[jastrow\\]\n"), "cusp_correction = false\n[jastrow]\nenabled = false\n");
  run = std::regex_replace(run, std::regex("orders = [^\n]*\n"), "");
  ProgramFolder folder({{"run.toml", run}});
  const ProgramRun alone = folder.run("run.toml --threads 2");
  ASSERT_EQ(alone.status, 3) << alone.err;
  const std::string message = alone.err.substr(alone.err.rfind("\njastrow-vmc: expected a DMC population") + 1);
  ASSERT_NE(message.find("had the largest weight"), std::string::npos) << alone.err;
  for (const int ranks : {2, 3}) {
    const ProgramRun r = folder.run("run.toml --threads 2", launcher(ranks));
    EXPECT_EQ(r.status, 3) << ranks << " ranks: " << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), message.size())), message) << ranks << " ranks";
  }
}

}  // namespace
