#pragma once
// jastrow-vmc run as a child process in a folder of the test's own, with the files it is
// given: its exit status, standard output and standard error.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

// The program a test runs: jastrow-vmc (the old name) unless it names another.
#ifndef JASTROW_PROGRAM_PATH
#define JASTROW_PROGRAM_PATH JASTROW_VMC_PATH
#endif

namespace qmc_testing {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

inline std::string contents(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The record (--json) without what depends on the clock or the layout: the seconds, the
/// threads, the ranks and the time in the gathers.
inline std::string numbers_of(const std::string& json) {
  static const std::regex timing_and_layout(
      R"re("(seconds|efficiency|optimisation_seconds|threads|ranks|gather_seconds|wait_seconds)": [-+.0-9eE]+(, )?)re");
  return std::regex_replace(json, timing_and_layout, "");
}

#ifdef MPIEXEC_PATH
/// mpirun of `ranks` processes, quiet: its own notes on a failed process would be a
/// second message.
inline std::string launcher(int ranks) {
  return std::string("'" MPIEXEC_PATH "' --quiet --oversubscribe --allow-run-as-root -n ") + std::to_string(ranks);
}
#endif

/// A folder of its own for each test, with the given files.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::map<std::string, std::string>& files) {
    path_ = fs::temp_directory_path() / ("jastrow-vmc-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
    for (const auto& [name, text] : files) std::ofstream(path_ / name) << text;
  }
  ~ProgramFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

  /// Runs the program with `arguments`, after `launcher` when one is given (mpirun and
  /// its options).
  ProgramRun run(const std::string& arguments, const std::string& launcher = "") const {
    const std::string command = "cd '" + path_.string() + "' && " + launcher + " '" JASTROW_PROGRAM_PATH "' " +
                                arguments + " > out.txt 2> err.txt";
    ProgramRun r;
    const int status = std::system(command.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = contents(path_ / "out.txt");
    r.err = contents(path_ / "err.txt");
    return r;
  }

 private:
  fs::path path_;
};

}  // namespace qmc_testing
