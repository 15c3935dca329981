#pragma once
// Shared test fixtures: a fresh entity core per test, input files in a temporary working
// directory, and a runner that starts a built program in such a directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "entities/ostream_record_sink.hpp"
#include "entities/reset.hpp"
#include "entities/state.hpp"
#include "entities/trace.hpp"

namespace testing_support {

/// The whole contents of a file.
std::string read_file(const std::filesystem::path& path);

/// The example input shipped in examples/, by file name.
std::string example_file(const std::string& name);
/// All three example files.
std::map<std::string, std::string> example_inputs();

/// A temporary directory holding the given files, made the working directory for the
/// object's lifetime (the previous one is restored and the directory removed afterwards).
class InputDirectory {
 public:
  explicit InputDirectory(const std::map<std::string, std::string>& files);
  ~InputDirectory();
  InputDirectory(const InputDirectory&) = delete;
  InputDirectory& operator=(const InputDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

/// A fresh entity graph for every test: records captured in `out` (through `record_sink`),
/// every build and every opened file in `trace`.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g.records = &record_sink;
    g.trace = &trace;
  }
  /// A fresh graph within one test, for a table of cases: the reset, with the records and
  /// the trace captured again (both emptied).
  void restart() {
    tavo::reset_core(g);
    g.records = &record_sink;
    g.trace = &trace;
    out.str("");
    trace = {};
  }
  std::ostringstream out;
  tavo::OstreamRecordSink record_sink{out};
  tavo::Trace trace;
  tavo::Graph g;
};

/// What a finished program run left behind.
struct RunResult {
  int exit_status = -1;  ///< the exit status, or 128 + signal number when killed by a signal
  std::string standard_output;
  std::string standard_error;
};

/// Where a child's standard output goes.
enum class ChildOutput {
  captured,     ///< into RunResult::standard_output
  file,         ///< into ChildRun::output_path (for example "/dev/full")
  closed_pipe,  ///< a pipe whose read end is closed before the child starts
};

/// How a program is started: in a fresh temporary directory holding `files` and
/// `directories` (or in `working_directory`), standard input /dev/null.
struct ChildRun {
  std::string working_directory;                   ///< "" = the fresh temporary directory
  std::map<std::string, std::string> files;        ///< input files by path (folders made as needed)
  std::vector<std::string> directories;            ///< directories made under these names
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  ///< variables set (or replaced) for the child
  ChildOutput output = ChildOutput::captured;
  std::string output_path;                         ///< with ChildOutput::file
};

/// Runs the program at `program_path` as a child process as `run` says.
RunResult run_child(const std::string& program_path, const ChildRun& run);

/// Runs the program at `program_path` with `arguments` in a fresh temporary directory that
/// holds `files`. Standard output goes to `standard_output_path` when that is given (for
/// example "/dev/full"), else it is captured.
RunResult run_program(const std::string& program_path, const std::map<std::string, std::string>& files,
                      const std::vector<std::string>& arguments = {},
                      const std::string& standard_output_path = "");

/// Paths of the built programs.
std::string gradcheck_path();
std::string jastrow_path();

/// The names of the programs a test runs on, as its parameter; the test is named by the
/// program ("OutputStream.TwoRunsPrintTheSameBytesWhateverTheLocale/jastrow").
inline const auto both_programs = ::testing::Values(std::string("gradcheck"), std::string("jastrow"));
inline std::string program_name(const ::testing::TestParamInfo<std::string>& program) { return program.param; }

}  // namespace testing_support
