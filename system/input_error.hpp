#pragma once
// A run stopped by bad input: a file that cannot be opened, that ends before a read has all
// its values, or that holds something other than a number where a value is expected.

#include <stdexcept>
#include <string>

namespace tavo {

struct InputError : std::runtime_error {
  /// what() is "FILE:LINE: expected EXPECTED, found FOUND" ("FILE: ..." when line is 0).
  InputError(std::string file_name, int line_number, std::string what_was_expected, std::string what_was_found)
      : std::runtime_error(file_name +
                           (line_number > 0 ? std::string(":").append(std::to_string(line_number)) : std::string()) +
                           ": expected " + what_was_expected + ", found " + what_was_found),
        file(std::move(file_name)),
        line(line_number),
        expected(std::move(what_was_expected)),
        found(std::move(what_was_found)) {}

  std::string file;      ///< the input file's name, e.g. "elec_coord.txt"
  int line;              ///< 1-based line number; 0 when the file could not be opened
  std::string expected;  ///< what the read needed, e.g. "coordinate z of electron 4"
  std::string found;     ///< what stood there instead, e.g. "end of file" or "'1.0abc'"
};

}  // namespace tavo
