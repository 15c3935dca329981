#pragma once
// jastrow-vmc started in the background, to be stopped or killed by a test while it runs,
// and waits for it or for its checkpoint.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "molecule_files.hpp"
#include "program_folder.hpp"
#include "qmc/checkpoint/checkpoint_file.hpp"

extern char** environ;

namespace qmc_testing {

namespace fs = std::filesystem;

/// Lithium's VMC, long enough to be stopped in the middle (about a second at 6 walkers),
/// with a checkpoint every 20 blocks.
inline std::string lithium_sampling(int walkers) {
  return "orbitals = \"" + molden_path("li-cc-pvqz-uhf") + "\"\n[sampling]\nwalkers = " + std::to_string(walkers) +
         "\nwarmup = 20\nblocks = 800\nsteps_per_block = 5\ncheckpoint_every = 20\n";
}

/// jastrow-vmc started in `folder` with `arguments` (and an environment variable `extra`,
/// NAME=VALUE, when not empty; by `launcher`, a command that starts it, when not empty);
/// standard output and error go to out.txt and err.txt. The process is the program's, or
/// the launcher's.
inline pid_t start(const fs::path& folder, const std::string& arguments, const std::string& extra = "",
                   const std::string& launcher = "") {
  const std::string command = "cd '" + folder.string() + "' && exec " + (extra.empty() ? "" : "env " + extra + " ") +
                              launcher + " '" JASTROW_VMC_PATH "' " + arguments + " > out.txt 2> err.txt";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  return pid;
}

/// Waits for the process; its exit status, or 128 + the signal that ended it.
inline int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Waits until `file` exists (a checkpoint appears whole, by a rename) and, with `blocks`,
/// until it holds a sampling of at least that many blocks.
inline bool appears(const fs::path& file, std::int32_t blocks = 0) {
  for (int k = 0; k < 20000; ++k) {
    if (fs::exists(file)) {
      if (blocks == 0) return true;
      try {
        const qmc::Checkpoint c = qmc::read_checkpoint(file.string());
        if (c.sampling && c.sampling->blocks_done >= blocks) return true;
      } catch (const std::exception&) {
        // replaced as it was read: the next look sees the new one
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

/// Waits until `file` holds a DMC's state at time step `step` (its index) of at least
/// `generations` generations done there.
inline bool appears_in_dmc(const fs::path& file, std::int32_t step, std::int32_t generations) {
  for (int k = 0; k < 60000; ++k) {
    if (fs::exists(file)) {
      try {
        const qmc::Checkpoint c = qmc::read_checkpoint(file.string());
        if (c.dmc && (c.dmc->step > step || (c.dmc->step == step && c.dmc->generation >= generations))) return true;
      } catch (const std::exception&) {
        // replaced as it was read: the next look sees the new one
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace qmc_testing
