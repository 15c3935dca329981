// jastrow-vmc stopped and restarted from its checkpoint, as a user meets it: killed with
// SIGKILL in the middle of a block, stopped by SIGTERM, killed in the middle of a
// checkpoint's write (between the flushed temporary file and the rename), in the sampling
// and in an optimisation; each restart, on another number of threads, ends with the JSON
// of a run never stopped, bit for bit but for the times and the threads, and the same
// samples. A restart from a checkpoint of another description, a truncated, a damaged or a
// missing one is refused with one line, exit status 1 and every file as it was; so is a
// checkpoint file where none can be written, before the run.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "checkpoint_runs.hpp"
#include "molecule_files.hpp"
#include "program_folder.hpp"
#include "qmc/checkpoint/checkpoint_file.hpp"

namespace {

namespace fs = std::filesystem;
using qmc_testing::appears;
using qmc_testing::contents;
using qmc_testing::numbers_of;
using qmc_testing::ProgramFolder;
using qmc_testing::ProgramRun;
using qmc_testing::start;
using qmc_testing::wait_for;

const std::string kSampling = qmc_testing::lithium_sampling(6);

/// Helium's short optimisation: a checkpoint at each of its 3 iterations' starts and at
/// the closing sample's, then every 10 blocks of the final run.
const std::string kOptimisation = "orbitals = \"" + std::string(QMC_EXAMPLES_DIR) +
                                  "/helium/helium.molden\"\n[jastrow]\n"
                                  "orders = { electron_nucleus = 3, electron_electron = 3, three_body = 3 }\n"
                                  "[sampling]\nwalkers = 8\nwarmup = 50\nblocks = 40\nsteps_per_block = 20\n"
                                  "seed = 4\ncheckpoint_every = 10\n"
                                  "[optimise]\niterations = 3\nsamples = 1600\nwrite_coefficients = \"c.txt\"\n";

/// The reference: the run never stopped, on 2 threads, its checkpoints elsewhere.
std::string uninterrupted(ProgramFolder& folder, const std::string& run) {
  const ProgramRun r = folder.run(run + " --threads 2 --json whole.json");
  EXPECT_EQ(r.status, 0) << r.err;
  fs::rename(folder.path() / "run.checkpoint.h5", folder.path() / "whole.checkpoint.h5");
  return numbers_of(contents(folder.path() / "whole.json"));
}

/// Restarts on 3 threads from the run's checkpoint; the JSON's numbers.
std::string restarted(ProgramFolder& folder) {
  const ProgramRun r = folder.run("run.toml --threads 3 --json restarted.json --restart run.checkpoint.h5");
  EXPECT_EQ(r.status, 0) << r.err;
  return numbers_of(contents(folder.path() / "restarted.json"));
}

TEST(VmcCheckpoints, KilledInTheMiddleOfABlockGoesOnToTheSameNumbers) {
  ProgramFolder folder({{"run.toml", kSampling}});
  const std::string whole = uninterrupted(folder, "run.toml");
  EXPECT_NE(whole.find("\"samples\": 24000,"), std::string::npos) << whole;  // 6 x 800 x 5
  const pid_t pid = start(folder.path(), "run.toml --threads 2");
  ASSERT_TRUE(appears(folder.path() / "run.checkpoint.h5", 40));
  ::kill(pid, SIGKILL);
  ASSERT_EQ(wait_for(pid), 128 + SIGKILL) << "the run ended before it was killed";
  EXPECT_EQ(restarted(folder), whole);
}

TEST(VmcCheckpoints, StoppedBySigtermSaysHowToGoOnAndGoesOnToTheSameNumbers) {
  ProgramFolder folder({{"run.toml", kSampling}});
  const std::string whole = uninterrupted(folder, "run.toml");
  const pid_t pid = start(folder.path(), "run.toml --threads 2 --json stopped.json");
  ASSERT_TRUE(appears(folder.path() / "run.checkpoint.h5", 20));
  ::kill(pid, SIGTERM);
  ASSERT_EQ(wait_for(pid), 128 + SIGTERM);
  const std::string err = contents(folder.path() / "err.txt");
  EXPECT_TRUE(std::regex_search(err, std::regex("\njastrow-vmc: stopped by SIGTERM after block [0-9]+ of 800; the "
                                                "checkpoint to go on from: run.checkpoint.h5\njastrow-vmc: go on with: "
                                                "jastrow-vmc run.toml --restart run.checkpoint.h5\n$")))
      << err;
  EXPECT_FALSE(fs::exists(folder.path() / "stopped.json")) << "a stopped run leaves no results";
  EXPECT_EQ(restarted(folder), whole);
}

TEST(VmcCheckpoints, KilledBetweenACheckpointsWriteAndItsRenameKeepsThePrevious) {
  ProgramFolder folder({{"run.toml", kSampling}});
  const std::string whole = uninterrupted(folder, "run.toml");
  // The third write (after block 40) dies before its rename: the second (after block 20)
  // stays, whole.
  const pid_t pid = start(folder.path(), "run.toml --threads 2", "JASTROW_VMC_TEST_DIE_BEFORE_RENAME=3");
  ASSERT_EQ(wait_for(pid), 128 + SIGKILL);
  ASSERT_TRUE(fs::exists(folder.path() / "run.checkpoint.h5.writing"));
  EXPECT_EQ(qmc::read_checkpoint((folder.path() / "run.checkpoint.h5").string()).sampling->blocks_done, 20);
  EXPECT_EQ(restarted(folder), whole);
}

TEST(VmcCheckpoints, AnOptimisationStoppedGoesOnFromItsIterationsStart) {
  ProgramFolder folder({{"run.toml", kOptimisation}});
  const std::string whole = uninterrupted(folder, "run.toml");
  const std::string coefficients = contents(folder.path() / "c.txt");
  EXPECT_NE(whole.find("\"iterations\": [{\"iteration\": 1,"), std::string::npos) << whole;
  // Killed as it writes the third iteration's start: it goes on from the second's.
  pid_t pid = start(folder.path(), "run.toml --threads 2", "JASTROW_VMC_TEST_DIE_BEFORE_RENAME=3");
  ASSERT_EQ(wait_for(pid), 128 + SIGKILL);
  EXPECT_EQ(qmc::read_checkpoint((folder.path() / "run.checkpoint.h5").string()).optimising->state.iteration, 2u);
  EXPECT_EQ(restarted(folder), whole);
  EXPECT_EQ(contents(folder.path() / "c.txt"), coefficients);
  // Stopped by SIGTERM in its first iteration (or later): the same again.
  fs::remove(folder.path() / "run.checkpoint.h5");
  pid = start(folder.path(), "run.toml --threads 2");
  ASSERT_TRUE(appears(folder.path() / "run.checkpoint.h5"));
  ::kill(pid, SIGTERM);
  ASSERT_EQ(wait_for(pid), 128 + SIGTERM) << contents(folder.path() / "err.txt");
  const std::string err = contents(folder.path() / "err.txt");
  EXPECT_TRUE(std::regex_search(err, std::regex("^jastrow-vmc: stopped by SIGTERM (in|at the start of) iteration [1-3] "
                                                "of 3(, which goes on from its start)?; the checkpoint to go on "
                                                "from: run.checkpoint.h5\n")))
      << err;
  EXPECT_EQ(restarted(folder), whole);
  EXPECT_EQ(contents(folder.path() / "c.txt"), coefficients);
}

/// The checkpoint with one byte of its first walker's first coordinate changed.
std::string damaged(const fs::path& checkpoint) {
  std::string bytes = contents(checkpoint);
  const double x = qmc::read_checkpoint(checkpoint.string()).sampling->positions[0];
  std::string pattern(sizeof x, '\0');
  std::memcpy(pattern.data(), &x, sizeof x);
  const std::size_t at = bytes.find(pattern);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
  return bytes;
}

struct Refusal {
  const char* arguments;
  const char* message;
};

TEST(VmcCheckpoints, RefusesBadCheckpointsAndPathsLeavingEveryFileAlone) {
  ProgramFolder folder({{"run.toml", kSampling},
                        {"other.toml", std::regex_replace(kSampling, std::regex("warmup = 20"), "warmup = 21")},
                        {"nowhere.toml", kSampling + "checkpoint = \"no/such/folder/c.h5\"\n"}});
  const pid_t pid = start(folder.path(), "run.toml --threads 2", "JASTROW_VMC_TEST_DIE_BEFORE_RENAME=2");
  ASSERT_EQ(wait_for(pid), 128 + SIGKILL);
  const fs::path checkpoint = folder.path() / "run.checkpoint.h5";
  const std::string kept = contents(checkpoint);
  {
    std::ofstream(folder.path() / "truncated.h5", std::ios::binary) << kept.substr(0, kept.size() / 2);
    std::ofstream(folder.path() / "damaged.h5", std::ios::binary) << damaged(checkpoint);
    std::ofstream(folder.path() / "text.h5") << "not a checkpoint\n";
  }
  const Refusal refusals[] = {
      {"other.toml --restart run.checkpoint.h5",
       "jastrow-vmc: run.checkpoint.h5: expected a checkpoint of other.toml and its inputs as they are, found one "
       "of another run description\n"},
      {"run.toml --restart truncated.h5",
       "jastrow-vmc: truncated.h5: expected a jastrow-vmc checkpoint, found an HDF5 file that cannot be opened "
       "(truncated or damaged)\n"},
      {"run.toml --restart damaged.h5",
       "jastrow-vmc: damaged.h5: expected a jastrow-vmc checkpoint, found contents whose digest is not the one "
       "written with them (a damaged file)\n"},
      {"run.toml --restart text.h5",
       "jastrow-vmc: text.h5: expected a jastrow-vmc checkpoint (an HDF5 file), found a file that is not HDF5\n"},
      {"nowhere.toml",
       "jastrow-vmc: nowhere.toml:7: expected sampling.checkpoint as the path of a file that can be written, found no "
       "folder 'no/such/folder'\n"},
      {"run.toml --restart none.h5",
       "jastrow-vmc: none.h5: expected a jastrow-vmc checkpoint, found no readable file (No such file or "
       "directory)\n"},
  };
  for (const Refusal& refusal : refusals) {
    const ProgramRun r = folder.run(std::string(refusal.arguments) + " --json refused.json");
    EXPECT_EQ(r.status, 1) << refusal.arguments;
    EXPECT_EQ(r.err, refusal.message) << refusal.arguments;
    EXPECT_EQ(r.out, "") << refusal.arguments;
    EXPECT_EQ(contents(checkpoint), kept) << refusal.arguments;
    EXPECT_FALSE(fs::exists(folder.path() / "refused.json")) << refusal.arguments;
    EXPECT_FALSE(fs::exists(folder.path() / "other.checkpoint.h5")) << refusal.arguments;
  }
}

}  // namespace
