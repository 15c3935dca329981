// End to end: the jastrow program as a whole process on the example input, against two
// floors that only read the same three files and print as many values: bench/read_floor.cpp
// with the system's own reader and record writer, and bench/c_floor.c with plain C stdio
// (no C++ runtime). `jastrow --version`, which reads and computes nothing, shows what a
// run costs before its first line of work: the loading and initialisation of the program;
// `jastrow` in a directory without its input files, what a run that stops on bad input
// costs (its message, exit status 1).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/child_process.hpp"
#include "bench/registration.hpp"

namespace bench {
namespace {

/// A temporary directory holding the example input, the working directory while it lives,
/// with an empty directory `without-inputs` in it.
class ExampleDirectory {
 public:
  ExampleDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "jastrow-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
    for (const char* name : {"elec_coord.txt", "geometry.txt", "jast_coeffs.txt"})
      std::filesystem::copy_file(std::filesystem::path(JASTROW_EXAMPLES_DIR) / name, path_ / name);
    std::filesystem::create_directory(path_ / "without-inputs");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ExampleDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

/// The run time of the program (with at most one argument), its standard output and
/// standard error discarded; -1 unless it exits with `expected_status`.
double seconds_of_run(const char* program, const char* argument = nullptr, int expected_status = 0) {
  char* const arguments[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  const auto start = std::chrono::steady_clock::now();
  if (!run_to_completion(arguments, "/dev/null", expected_status, "/dev/null")) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// seconds_of_run of the program in the directory without its input files: it stops on the
/// first missing file with status 1.
double seconds_of_input_error_run(const char* program) {
  std::filesystem::current_path("without-inputs");
  const double seconds = seconds_of_run(program, nullptr, 1);
  std::filesystem::current_path("..");
  return seconds;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The four runs alternate, so that a change of the machine's load falls on all of them;
// the figures are the medians of their run times.
void jastrow_against_floor(benchmark::State& state) {
  ExampleDirectory directory;
  std::vector<double> jastrow_runs;
  std::vector<double> version_runs;
  std::vector<double> floor_runs;
  std::vector<double> c_floor_runs;
  std::vector<double> input_error_runs;
  for (auto _ : state) {
    const double floor_seconds = seconds_of_run(FLOOR_PROGRAM_PATH);
    const double jastrow_seconds = seconds_of_run(JASTROW_PROGRAM_PATH);
    const double c_floor_seconds = seconds_of_run(C_FLOOR_PROGRAM_PATH);
    const double version_seconds = seconds_of_run(JASTROW_PROGRAM_PATH, "--version");
    const double input_error_seconds = seconds_of_input_error_run(JASTROW_PROGRAM_PATH);
    if (floor_seconds < 0 || jastrow_seconds < 0 || c_floor_seconds < 0 || version_seconds < 0 ||
        input_error_seconds < 0) {
      state.SkipWithError("a program did not run to a normal end");
      break;
    }
    floor_runs.push_back(floor_seconds);
    jastrow_runs.push_back(jastrow_seconds);
    c_floor_runs.push_back(c_floor_seconds);
    version_runs.push_back(version_seconds);
    input_error_runs.push_back(input_error_seconds);
    state.SetIterationTime(floor_seconds + jastrow_seconds + c_floor_seconds + version_seconds + input_error_seconds);
  }
  const double jastrow_median = median(jastrow_runs);
  const double floor_median = median(floor_runs);
  const double c_floor_median = median(c_floor_runs);
  state.counters["jastrow_us"] = jastrow_median * 1e6;
  state.counters["version_us"] = median(version_runs) * 1e6;
  state.counters["input_error_us"] = median(input_error_runs) * 1e6;
  state.counters["floor_us"] = floor_median * 1e6;
  state.counters["c_floor_us"] = c_floor_median * 1e6;
  state.counters["ratio"] = floor_median > 0 ? jastrow_median / floor_median : 0;
  state.counters["c_ratio"] = c_floor_median > 0 ? jastrow_median / c_floor_median : 0;
}

}  // namespace

void register_end_to_end(const Options& options) {
  benchmark::RegisterBenchmark("EndToEnd", jastrow_against_floor)
      ->Iterations(options.smoke ? 2 : 400)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace bench
