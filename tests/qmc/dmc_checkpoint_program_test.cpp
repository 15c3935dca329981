// A run with a DMC stopped and restarted from its checkpoint. The checkpoint holds the
// VMC's state during the VMC, and the DMC's (every walker's number, positions, local
// energy and stream, the trial energy's history and every sum) at the ends of the DMC's
// blocks of generations; so a run killed in its VMC or in its DMC, or stopped by SIGTERM
// in its DMC, ends on a restart with the record of a run never stopped, DMC and all, but
// for the times and the threads.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "checkpoint_runs.hpp"
#include "molecule_files.hpp"
#include "program_folder.hpp"

namespace {

namespace fs = std::filesystem;
using qmc_testing::appears;
using qmc_testing::appears_in_dmc;
using qmc_testing::contents;
using qmc_testing::numbers_of;
using qmc_testing::ProgramFolder;
using qmc_testing::ProgramRun;
using qmc_testing::start;
using qmc_testing::wait_for;

/// Lithium: a VMC of about a second with a checkpoint every 20 blocks, then a DMC of two
/// time steps of a few seconds each, with a checkpoint every 20 of its blocks of 20
/// generations (after 400, 800 and 1200 of each time step's 1210; its warm-up of 10
/// generations puts the ends of its accumulated blocks between those).
const std::string kRun = qmc_testing::lithium_sampling(6) +
                         "[dmc]\ntime_steps = [0.02, 0.01]\nwalkers = 10\nwarmup = 10\nblocks = 60\nsteps_per_block = 20\n";

/// Waits until `text` is in the file (the run's progress), for at most a minute.
bool said(const fs::path& file, const std::string& text) {
  for (int k = 0; k < 60000; ++k) {
    if (contents(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class DmcCheckpoints : public ::testing::Test {
 protected:
  /// The record of the run never stopped.
  void run_whole() {
    const ProgramRun whole_run = folder.run("run.toml --threads 2 --json whole.json");
    ASSERT_EQ(whole_run.status, 0) << whole_run.err;
    whole = numbers_of(contents(folder.path() / "whole.json"));
    ASSERT_NE(whole.find("\"dmc\": {\"runs\": [{\"time_step\": 0.02"), std::string::npos) << whole;
  }
  /// The record of a restart from the checkpoint on 3 threads.
  std::string restarted(const std::string& where) {
    const ProgramRun r = folder.run("run.toml --threads 3 --json restarted.json --restart run.checkpoint.h5");
    EXPECT_EQ(r.status, 0) << where << ": " << r.err;
    return numbers_of(contents(folder.path() / "restarted.json"));
  }
  ProgramFolder folder{{{"run.toml", kRun}}};
  std::string whole;
};

TEST_F(DmcCheckpoints, KilledInTheVmcOrInTheDmcGoesOnToTheSameRecord) {
  ASSERT_NO_FATAL_FAILURE(run_whole());
  // Where it is killed: in the VMC after its checkpoint of 40 blocks, or in the DMC after
  // its checkpoint of 100 generations of the first time step, or of the second.
  struct Case {
    const char* where;
    int step;  // -1: in the VMC
    int generations;
  };
  for (const Case& c : {Case{"in the VMC", -1, 0}, Case{"in the DMC's first time step", 0, 100},
                        Case{"in the DMC's second time step", 1, 500}}) {
    fs::remove(folder.path() / "run.checkpoint.h5");
    const pid_t pid = start(folder.path(), "run.toml --threads 2");
    if (c.step < 0)
      ASSERT_TRUE(appears(folder.path() / "run.checkpoint.h5", 40)) << c.where;
    else
      ASSERT_TRUE(appears_in_dmc(folder.path() / "run.checkpoint.h5", c.step, c.generations)) << c.where;
    ::kill(pid, SIGKILL);
    ASSERT_EQ(wait_for(pid), 128 + SIGKILL) << c.where << ": the run ended before it was killed";
    if (c.step >= 0) {
      const qmc::Checkpoint at = qmc::read_checkpoint((folder.path() / "run.checkpoint.h5").string());
      ASSERT_TRUE(at.dmc.has_value()) << c.where;
      EXPECT_EQ(at.dmc->done.size(), static_cast<std::size_t>(at.dmc->step)) << c.where;
    }
    EXPECT_EQ(restarted(c.where), whole) << c.where;
  }
}

TEST_F(DmcCheckpoints, SigtermInTheDmcStopsAtABlocksEndThenGoesOnToTheSameRecord) {
  ASSERT_NO_FATAL_FAILURE(run_whole());
  fs::remove(folder.path() / "run.checkpoint.h5");
  fs::remove(folder.path() / "err.txt");  // the progress of the run before
  const pid_t pid = start(folder.path(), "run.toml --threads 2");
  ASSERT_TRUE(said(folder.path() / "err.txt", "DMC at time step 0.02: block 6 of 60"));
  ::kill(pid, SIGTERM);
  ASSERT_EQ(wait_for(pid), 128 + SIGTERM) << contents(folder.path() / "err.txt");
  const std::string err = contents(folder.path() / "err.txt");
  const std::string name = fs::path(JASTROW_VMC_PATH).filename().string();  // the name it was started as
  EXPECT_NE(err.find(name + ": stopped by SIGTERM in the DMC at time step 0.02 after generation "), std::string::npos)
      << err;
  EXPECT_NE(err.find("; the checkpoint to go on from: run.checkpoint.h5\n" + name + ": go on with: " + name +
                     " run.toml --restart run.checkpoint.h5\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(folder.path() / "restarted.json"));
  const qmc::Checkpoint at = qmc::read_checkpoint((folder.path() / "run.checkpoint.h5").string());
  ASSERT_TRUE(at.dmc.has_value());
  EXPECT_EQ(at.dmc->step, 0);
  EXPECT_EQ(at.dmc->generation % 20, 0);
  EXPECT_EQ(restarted("stopped by SIGTERM"), whole);
}

// The description's [dmc] table is a part of the run description whose digest the
// checkpoint holds: another one is refused before anything runs.
TEST_F(DmcCheckpoints, ARestartRefusesAnotherDmcTable) {
  fs::remove(folder.path() / "run.checkpoint.h5");
  const pid_t pid = start(folder.path(), "run.toml --threads 2");
  ASSERT_TRUE(appears_in_dmc(folder.path() / "run.checkpoint.h5", 0, 100));
  ::kill(pid, SIGKILL);
  wait_for(pid);
  std::string other = kRun;
  other.replace(other.find("time_steps = [0.02, 0.01]"), 25, "time_steps = [0.02, 0.005]");
  std::ofstream(folder.path() / "other.toml") << other;
  const ProgramRun r = folder.run("other.toml --restart run.checkpoint.h5");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("run.checkpoint.h5: expected a checkpoint of other.toml and its inputs as they are, found one "
                       "of another run description"),
            std::string::npos)
      << r.err;
}

}  // namespace
