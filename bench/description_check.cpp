/*
 * Compares two runs of one calculation byte by byte: the body called in this process on a
 * configured graph, and the program spawned as a child on the same files. The GeneratedSystem has
 * to exist first, because its constructor makes its temporary directory current, and that is where
 * the child is started and its output file lands. Both go when the system is destroyed on return.
 */
#include "bench/description_check.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bench/child_process.hpp"
#include "entities/ostream_record_sink.hpp"
#include "programs/lib/bodies.hpp"

namespace bench {
namespace {

std::string contents_of(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// Line `number` (from 1) of `text`, without its line end.
std::string line_of(const std::string& text, std::size_t number) {
  std::istringstream lines(text);
  std::string line;
  for (std::size_t n = 0; n < number && std::getline(lines, line);) ++n;
  return line;
}

}  // namespace

std::string check_program_reads(const SystemFiles& files, const char* program_path) {
  GeneratedSystem system(files);
  std::ostringstream in_process;
  tavo::OstreamRecordSink in_process_records(in_process);
  system.graph().records = &in_process_records;
  evaluation::jastrow(system.graph(), in_process_records);
  const std::string expected = in_process.str();

  constexpr const char* output_file = "program-output.txt";
  char* const arguments[] = {const_cast<char*>(program_path), const_cast<char*>("--system"),
                             const_cast<char*>(kDescriptionFile), nullptr};
  const std::string run = std::string(program_path) + " --system " + kDescriptionFile;
  if (!run_to_completion(arguments, output_file)) return run + " did not exit with 0 on a generated system";
  const std::string printed = contents_of(output_file);
  if (printed == expected) return "";
  std::size_t line = 1;
  for (std::size_t c = 0; c < std::min(printed.size(), expected.size()) && printed[c] == expected[c]; ++c)
    line += printed[c] == '\n';
  return run + " printed '" + line_of(printed, line) + "' on line " + std::to_string(line) + " where the benchmark's core gives '" +
         line_of(expected, line) + "'";
}

}  // namespace bench
