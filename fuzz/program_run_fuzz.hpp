#pragma once
// A whole run of one of the programs on three arbitrary input files, in-process.
//
// The fuzzer's input is split at the first two bytes 0x1E (the record separator) into the
// contents of "elec_coord.txt", "geometry.txt" and "jast_coeffs.txt", in that order; a file
// whose part is missing (fewer separators) is absent from the working directory. The run
// goes through the shared main routine, tavo_program, exactly as the program runs it, so
// it catches what a real run catches and nothing more. Its records go to a sink that
// counts their lines and keeps nothing; its messages go to a memory stream for the checks.
//
// What every run must show, else the fuzzer stops with a finding:
//   - exit status 0 with no message and the full output (as many lines as a run on a
//     known-good input), or exit status 1 with no record at all and exactly one message
//     line "PROGRAM: FILE:LINE: expected ..., found ..." of printable characters, naming
//     a file the program reads, no file read before it missing, and a line that exists in
//     that file ("PROGRAM: FILE: expected a readable input file, ..." for a missing file);
//   - never another status (internal faults end as 70, and there are no storage faults).
// Every run has an entity graph of its own.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entities/records.hpp"
#include "fuzz/fuzz_workspace.hpp"
#include "programs/lib/tavo_program.hpp"

namespace fuzzing {

inline constexpr const char* kInputFiles[3] = {"elec_coord.txt", "geometry.txt", "jast_coeffs.txt"};
inline constexpr char kFileSeparator = '\x1e';

/// The records of a run: counted, not kept.
class CountingRecordSink final : public tavo::RecordSink {
 public:
  long long lines = 0;

  void write(std::string_view text) override {
    for (const char c : text) lines += c == '\n';
  }
  void flush() override {}
};

/// The three file contents of one fuzzer input (absent = no such file).
struct InputFiles {
  std::optional<std::string_view> content[3];
};

inline InputFiles split_input(std::string_view data) {
  InputFiles files;
  for (int f = 0; f < 3; ++f) {
    if (f == 2) {
      files.content[f] = data;
      break;
    }
    const std::size_t separator = data.find(kFileSeparator);
    if (separator == std::string_view::npos) {
      files.content[f] = data;
      break;
    }
    files.content[f] = data.substr(0, separator);
    data.remove_prefix(separator + 1);
  }
  return files;
}

struct RunOutcome {
  int status = -1;
  long long record_lines = 0;
  std::string message;  ///< everything the run wrote to standard error
};

/// One in-process run of `program` on `files`, on a fresh entity graph.
inline RunOutcome run_in_process(const tavo::ProgramInfo& program, const InputFiles& files) {
  const InWorkspace in_workspace;
  for (int f = 0; f < 3; ++f) place_file(kInputFiles[f], files.content[f]);
  CountingRecordSink records;
  char* message = nullptr;
  std::size_t message_size = 0;
  std::FILE* const messages = open_memstream(&message, &message_size);
  if (messages == nullptr) finding("no memory stream for the messages");

  char name[] = "fuzzed";
  char* argv[] = {name, nullptr};
  tavo::RunSettings settings;
  settings.records = &records;
  settings.messages = messages;
  RunOutcome outcome;
  outcome.status = tavo::tavo_program(program, 1, argv, settings);

  std::fclose(messages);
  outcome.record_lines = records.lines;
  outcome.message.assign(message, message_size);
  std::free(message);
  return outcome;
}

/// A program under the fuzzer: its main routine's description and the files it reads, in
/// the order it reads them.
struct FuzzedProgram {
  tavo::ProgramInfo info;
  std::vector<int> files_read;  ///< indices into kInputFiles, in reading order
  long long full_output_lines = -1;
};

/// A known-good input, written for the fuzz targets: ten electrons, two nuclei, 35 coefficients.
inline std::string known_good_input() {
  return std::string(
             "0.31 -0.22 -1.30\n-0.44 0.58 -0.62\n0.13 0.05 0.99\n0.76 -0.61 1.45\n-0.27 0.93 0.21\n"
             "-0.59 -0.34 -1.16\n0.41 0.77 -0.15\n-0.09 -0.84 0.53\n0.64 0.23 1.90\n-0.73 -0.11 1.18\n") +
         kFileSeparator + "0 0 -1.04\n0 0 1.04\n" + kFileSeparator +
         "-0.45 0.81 0.02 -0.01 0.003 -0.0005\n"
         "0.5 1.19 0.034 -0.006 0.0012 0.0002\n"
         "0.018 -0.013 0.009 0.005 -0.007 0.0035 -0.0024 0.0058 0.0016 -0.0039 0.0011 0.0027\n"
         "-0.0009 0.0014 -0.0021 0.0006 0.0008 -0.0012 0.0004 -0.0003 0.0005 0.0002 -0.0001\n";
}

inline bool printable(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

inline void check_input_error(const FuzzedProgram& program, const InputFiles& files, const RunOutcome& run) {
  const std::string& message = run.message;
  if (message.empty() || message.back() != '\n' || message.find('\n') != message.size() - 1)
    finding("an input error must be reported as exactly one line: " + message);
  const std::string_view line(message.data(), message.size() - 1);
  if (!printable(line)) finding("the message holds unprintable bytes");
  const std::string prefix = std::string(program.info.name) + ": ";
  if (line.substr(0, prefix.size()) != prefix) finding("the message does not name the program: " + message);

  for (const int f : program.files_read) {
    const std::string file = kInputFiles[f];
    const std::string_view rest = line.substr(prefix.size());
    if (rest.substr(0, file.size() + 1) != file + ":") {
      // A file read before the one reported must be there.
      if (!files.content[f]) finding("missing " + file + " was not the one reported: " + message);
      continue;
    }
    const std::string_view after = rest.substr(file.size() + 1);
    if (!files.content[f]) {
      if (after.substr(0, 31) != " expected a readable input file") finding("missing file misreported: " + message);
      return;
    }
    long long number = 0;
    std::size_t digits = 0;
    while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9' && digits < 12)
      number = number * 10 + (after[digits++] - '0');
    if (digits == 0 || after.substr(digits, 11) != ": expected ")
      finding("the message does not give the line: " + message);
    const long long lines = line_count(*files.content[f]);
    if (number < 1 || number > (lines > 0 ? lines : 1)) finding("the message names a line the file lacks: " + message);
    return;
  }
  finding("the message names no file the program reads: " + message);
}

/// Runs `program` on one fuzzer input and checks the outcome.
inline void fuzz_one_run(const FuzzedProgram& program, std::string_view data) {
  const InputFiles files = split_input(data);
  const RunOutcome run = run_in_process(program.info, files);
  if (run.status == 0) {
    if (!run.message.empty()) finding("a successful run wrote to standard error: " + run.message);
    if (run.record_lines != program.full_output_lines)
      finding("a successful run wrote " + std::to_string(run.record_lines) + " lines instead of " +
              std::to_string(program.full_output_lines));
  } else if (run.status == 1) {
    if (run.record_lines != 0) finding("a run stopped by bad input wrote records to standard output");
    check_input_error(program, files, run);
  } else {
    finding("exit status " + std::to_string(run.status) + ": " + run.message);
  }
}

/// Measures the full output on the known-good input; called from LLVMFuzzerInitialize.
inline void calibrate(FuzzedProgram& program) {
  create_workspace();
  const std::string input = known_good_input();
  const RunOutcome run = run_in_process(program.info, split_input(input));
  if (run.status != 0 || run.record_lines <= 0) finding("the known-good input does not run: " + run.message);
  program.full_output_lines = run.record_lines;
}

}  // namespace fuzzing
