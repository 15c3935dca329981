// jastrow-vmc's checkpoints over MPI ranks: a run on 3 ranks, one of which is killed
// (SIGKILL) in the middle of the sampling, goes on from its last checkpoint on 2 ranks of 2
// threads to the numbers of a run of one process never stopped; one rank stopped by
// SIGTERM stops them all at the same block, after rank 0 has written the checkpoint, and
// the run goes on on 4 ranks; SIGUSR1 sent to mpirun stops them all the same way, with
// their status. The same with a DMC, stopped in the DMC. Registered only when jastrow-vmc
// is built with MPI and HDF5.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "checkpoint_runs.hpp"
#include "molecule_files.hpp"
#include "program_folder.hpp"

namespace {

using qmc_testing::appears;
using qmc_testing::appears_in_dmc;
using qmc_testing::contents;
using qmc_testing::launcher;
using qmc_testing::numbers_of;
using qmc_testing::ProgramFolder;
using qmc_testing::ProgramRun;
using qmc_testing::start;
using qmc_testing::wait_for;

const std::string kSampling = qmc_testing::lithium_sampling(7);

/// The processes whose parent is `parent`, in the order /proc lists them.
std::vector<pid_t> children(pid_t parent) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + name + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (command) state ppid ...: the command may hold blanks, the last ')' ends it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  ::closedir(proc);
  return found;
}

/// Waits until the launcher has started `count` processes; them.
std::vector<pid_t> ranks_of(pid_t launcher_pid, std::size_t count) {
  std::vector<pid_t> ranks;
  for (int k = 0; k < 20000 && ranks.size() < count; ++k) {
    ranks = children(launcher_pid);
    if (ranks.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ranks;
}

/// The run of `description` on 3 ranks, one of them killed (SIGKILL) once `written(checkpoint,
/// 1)` holds, goes on on 2 ranks; on 3 ranks again, one of them stopped (SIGTERM)
/// once `written(checkpoint, 2)` holds, it says `stopped_message` on standard error and goes on on 4 ranks: both
/// times to the numbers of the run never stopped.
void stopped_on_some_ranks_goes_on_on_others(const std::string& description,
                                             const std::function<bool(const std::filesystem::path&, int)>& written,
                                             const std::string& stopped_message) {
  ProgramFolder folder({{"run.toml", description}});
  const std::filesystem::path checkpoint = folder.path() / "run.checkpoint.h5";
  const ProgramRun alone = folder.run("run.toml --threads 1 --json whole.json");
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string whole = numbers_of(contents(folder.path() / "whole.json"));
  std::filesystem::remove(checkpoint);

  const pid_t killed = start(folder.path(), "run.toml --threads 1", "", launcher(3));
  const std::vector<pid_t> ranks = ranks_of(killed, 3);
  ASSERT_EQ(ranks.size(), 3u);
  ASSERT_TRUE(written(checkpoint, 1));
  ::kill(ranks[1], SIGKILL);
  EXPECT_NE(wait_for(killed), 0);
  const ProgramRun two = folder.run("run.toml --threads 2 --json two.json --restart run.checkpoint.h5", launcher(2));
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(numbers_of(contents(folder.path() / "two.json")), whole);

  std::filesystem::remove(checkpoint);
  const pid_t stopped = start(folder.path(), "run.toml --threads 1", "", launcher(3));
  const std::vector<pid_t> again = ranks_of(stopped, 3);
  ASSERT_EQ(again.size(), 3u);
  ASSERT_TRUE(written(checkpoint, 2));
  ::kill(again[2], SIGTERM);
  EXPECT_EQ(wait_for(stopped), 128 + SIGTERM);
  EXPECT_TRUE(std::regex_search(contents(folder.path() / "err.txt"), std::regex(stopped_message)))
      << contents(folder.path() / "err.txt");
  const ProgramRun four =
      folder.run("run.toml --threads 1 --json four.json --restart run.checkpoint.h5", launcher(4));
  ASSERT_EQ(four.status, 0) << four.err;
  EXPECT_EQ(numbers_of(contents(folder.path() / "four.json")), whole);
}

TEST(VmcCheckpointRanks, OneRankKilledGoesOnOnOtherRanksToTheSameNumbers) {
  // Killed once the checkpoint holds 40 blocks, stopped once it holds 20.
  stopped_on_some_ranks_goes_on_on_others(
      kSampling, [](const std::filesystem::path& checkpoint, int time) { return appears(checkpoint, time == 1 ? 40 : 20); },
      "\njastrow-vmc: stopped by SIGTERM after block [0-9]+ of 800; ");
}

TEST(VmcCheckpointRanks, ADmcStoppedOnSomeRanksGoesOnOnOthersToTheSameNumbers) {
  // A checkpoint every 5 blocks: in the DMC, every 100 of its 810 generations. Killed once
  // the checkpoint holds 200 generations of the DMC, stopped once it holds 100.
  stopped_on_some_ranks_goes_on_on_others(
      "orbitals = \"" + qmc_testing::molden_path("li-cc-pvqz-uhf") +
          "\"\n[sampling]\nwalkers = 7\nwarmup = 20\nblocks = 100\n"
          "steps_per_block = 5\ncheckpoint_every = 5\n[dmc]\ntime_steps = [0.02]\n"
          "walkers = 10\nwarmup = 10\nblocks = 40\nsteps_per_block = 20\n",
      [](const std::filesystem::path& checkpoint, int time) { return appears_in_dmc(checkpoint, 0, time == 1 ? 200 : 100); },
      "\njastrow-vmc: stopped by SIGTERM in the DMC at time step 0.02 after "
      "generation [0-9]+ of 810 \\([0-9]+ of its 40 blocks done\\); ");
}

TEST(VmcCheckpointRanks, SigusrOneSentToTheLauncherStopsEveryRankWithItsStatus) {
  // mpirun passes SIGUSR1 on to the ranks and returns their status; it goes on as any stop.
  ProgramFolder folder({{"run.toml", kSampling}});
  const pid_t stopped = start(folder.path(), "run.toml --threads 1", "", launcher(3));
  ASSERT_EQ(ranks_of(stopped, 3).size(), 3u);
  ASSERT_TRUE(appears(folder.path() / "run.checkpoint.h5", 20));
  ::kill(stopped, SIGUSR1);
  EXPECT_EQ(wait_for(stopped), 128 + SIGUSR1);
  const std::string err = contents(folder.path() / "err.txt");
  EXPECT_TRUE(std::regex_search(err, std::regex("\njastrow-vmc: stopped by SIGUSR1 after block [0-9]+ of 800; the "
                                                "checkpoint to go on from: run.checkpoint.h5\n")))
      << err;
  const ProgramRun again = folder.run("run.toml --threads 1 --restart run.checkpoint.h5", launcher(2));
  EXPECT_EQ(again.status, 0) << again.err;
}

}  // namespace
