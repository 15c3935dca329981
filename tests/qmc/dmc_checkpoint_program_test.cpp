// A run with a DMC stopped and restarted from its checkpoint: the checkpoint holds the
// VMC's state, and the DMC starts from the VMC's final walkers, which the restarted VMC
// makes again bit for bit; so a run killed in its VMC, or in its DMC (which then starts
// again from the VMC's last checkpoint), ends on a restart with the record of a run never
// stopped, DMC and all, but for the times and the threads.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "checkpoint_runs.hpp"
#include "molecule_files.hpp"
#include "program_folder.hpp"

namespace {

namespace fs = std::filesystem;
using qmc_testing::appears;
using qmc_testing::contents;
using qmc_testing::numbers_of;
using qmc_testing::ProgramFolder;
using qmc_testing::ProgramRun;
using qmc_testing::start;
using qmc_testing::wait_for;

/// Lithium: a VMC of about a second with a checkpoint every 20 blocks, then a DMC of a few
/// seconds.
const std::string kRun = "orbitals = \"" + qmc_testing::molden_path("li-cc-pvqz-uhf") +
                         "\"\n[sampling]\nwalkers = 6\nwarmup = 20\nblocks = 800\nsteps_per_block = 5\n"
                         "checkpoint_every = 20\n[dmc]\ntime_steps = [0.02]\nwalkers = 10\nwarmup = 10\n"
                         "blocks = 100\nsteps_per_block = 20\n";

/// Waits until `text` is in the file (the run's progress), for at most a minute.
bool said(const fs::path& file, const std::string& text) {
  for (int k = 0; k < 60000; ++k) {
    if (contents(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(DmcCheckpoints, KilledInTheVmcOrInTheDmcGoesOnToTheSameRecord) {
  ProgramFolder folder({{"run.toml", kRun}});
  const ProgramRun whole_run = folder.run("run.toml --threads 2 --json whole.json");
  ASSERT_EQ(whole_run.status, 0) << whole_run.err;
  const std::string whole = numbers_of(contents(folder.path() / "whole.json"));
  ASSERT_NE(whole.find("\"dmc\": {\"runs\": [{\"time_step\": 0.02"), std::string::npos) << whole;
  for (const char* where : {"in the VMC", "in the DMC"}) {
    fs::remove(folder.path() / "run.checkpoint.h5");
    fs::remove(folder.path() / "err.txt");  // the progress of the run before
    const pid_t pid = start(folder.path(), "run.toml --threads 2");
    if (std::string(where) == "in the VMC")
      ASSERT_TRUE(appears(folder.path() / "run.checkpoint.h5", 40)) << where;
    else
      ASSERT_TRUE(said(folder.path() / "err.txt", "DMC at time step 0.02: warm-up done")) << where;
    ::kill(pid, SIGKILL);
    ASSERT_EQ(wait_for(pid), 128 + SIGKILL) << where << ": the run ended before it was killed";
    const ProgramRun r = folder.run("run.toml --threads 3 --json restarted.json --restart run.checkpoint.h5");
    ASSERT_EQ(r.status, 0) << where << ": " << r.err;
    EXPECT_EQ(numbers_of(contents(folder.path() / "restarted.json")), whole) << where;
  }
}

}  // namespace
