// Fuzz target: the free-format reader on an arbitrary file and an arbitrary plan of reads.
//
// The first four bytes of the input are the plan: read r asks for (byte r mod 8) values (a
// read of none reads nothing), and the plan repeats until a read fails or 64 reads are
// done; bit 3 of the first byte holds the reader to its counts (then the file is finished
// after the last read). The rest of the input is the file. What every run must show, else
// a finding:
//   - a read either fills all its values or throws tavo::InputError, and nothing else;
//   - every value it returns is finite, and all the values of the plan are those that an
//     independent reading of the lines gives (whole lines per read, tokens separated by
//     blanks, tabs and commas, each converted by strtod);
//   - an input error names the file, a line that exists in it and, as what was expected,
//     the name of a value of the failing read (held to its counts also the end of the read
//     or of the file after it); its message is one line of printable characters;
//   - held to its counts, a read that succeeds leaves no value on its last line.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_workspace.hpp"
#include "system/free_format_reader.hpp"
#include "system/input_error.hpp"

namespace {

constexpr const char* kFile = "input.txt";
constexpr std::size_t kPlanBytes = 4;
constexpr int kMaxReads = 64;

std::string value_name(int read, std::size_t index) {
  return "value " + std::to_string(index + 1) + " of read " + std::to_string(read + 1);
}

bool printable(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

/// The values that the reads of `sizes` take from `content`, read line by line without the
/// reader: the independent account of the reading convention, for successful reads only.
std::string read_name(int read) { return "read " + std::to_string(read + 1); }

std::vector<double> values_read_line_by_line(std::string_view content, const std::vector<std::size_t>& sizes,
                                             bool held) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start <= content.size();) {
    const std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  std::vector<double> values;
  std::size_t next_line = 0;
  for (const std::size_t size : sizes) {
    std::size_t taken = 0;
    while (taken < size) {
      if (next_line >= lines.size()) fuzzing::finding("the reader returned values the file does not hold");
      std::string_view line = lines[next_line++];
      while (taken < size && !line.empty()) {
        const std::size_t begin = line.find_first_not_of(" \t,\r");
        if (begin == std::string_view::npos) break;
        line.remove_prefix(begin);
        const std::size_t end = std::min(line.find_first_of(" \t,\r"), line.size());
        std::string token(line.substr(0, end));
        line.remove_prefix(end);
        for (char& c : token)
          if (c == 'd' || c == 'D') c = 'e';
        values.push_back(std::strtod(token.c_str(), nullptr));
        ++taken;
      }
      if (held && taken == size && line.find_first_not_of(" \t,\r") != std::string_view::npos)
        fuzzing::finding("a read held to its count left a value on its last line");
    }
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::create_workspace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kPlanBytes) return 0;
  std::vector<std::size_t> plan;
  for (std::size_t r = 0; r < kPlanBytes; ++r) plan.push_back(data[r] % 8);
  const std::string_view content(reinterpret_cast<const char*>(data) + kPlanBytes, size - kPlanBytes);
  const fuzzing::InWorkspace in_workspace;
  fuzzing::place_file(kFile, content);

  const bool held = (data[0] & 8) != 0;
  std::vector<std::size_t> sizes_done;
  std::vector<double> values;
  try {
    tavo::FreeFormatReader reader(kFile, nullptr,
                                  held ? tavo::ReadEnd::refuse_more_values : tavo::ReadEnd::discard_rest_of_line);
    for (int read = 0; read <= kMaxReads; ++read) {
      std::vector<double> buffer(plan[static_cast<std::size_t>(read) % kPlanBytes]);
      try {
        if (read == kMaxReads) {
          reader.finish([read] { return read_name(read - 1); });
          break;
        }
        reader.read(
            buffer, [read](std::size_t index) { return value_name(read, index); }, [read] { return read_name(read); });
      } catch (const tavo::InputError& error) {
        const long long lines = fuzzing::line_count(content);
        if (error.file != kFile) fuzzing::finding("the error names another file: " + error.file);
        if (error.line < 1 || error.line > (lines > 0 ? lines : 1))
          fuzzing::finding("the error names a line the file lacks: " + std::string(error.what()));
        bool names_a_value = false;
        for (std::size_t index = 0; index < buffer.size(); ++index)
          names_a_value = names_a_value || error.expected == value_name(read, index);
        if (held)
          names_a_value = names_a_value || error.expected == "the end of " + read_name(read) ||
                          error.expected == "the end of the file after " + read_name(read - 1);
        if (!names_a_value) fuzzing::finding("the error names no value of the failing read: " + error.expected);
        if (error.found.empty() || !printable(error.what()))
          fuzzing::finding("the message is not one printable line");
        break;
      }
      for (const double value : buffer)
        if (!std::isfinite(value)) fuzzing::finding("a read returned a value that is not finite");
      values.insert(values.end(), buffer.begin(), buffer.end());
      sizes_done.push_back(buffer.size());
    }
  } catch (const tavo::InputError& error) {
    fuzzing::finding(std::string("the file could not be opened: ") + error.what());
  }

  const std::vector<double> expected = values_read_line_by_line(content, sizes_done, held);
  if (expected.size() != values.size() ||
      (!values.empty() && std::memcmp(expected.data(), values.data(), values.size() * sizeof(double)) != 0))
    fuzzing::finding("the reader's values differ from a line-by-line reading of the file");
  return 0;
}
