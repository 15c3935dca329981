#pragma once
// A run stopped by bad input: a file that cannot be opened, that ends before a read has all
// its values, or that holds something other than a number where a value is expected.

#include <stdexcept>
#include <string>

namespace tavo {

struct InputError : std::runtime_error {
  /// what() is "FILE:LINE: expected EXPECTED, found FOUND" ("FILE: ..." when line is 0).
  InputError(std::string file_name, int line_number, std::string what_was_expected, std::string what_was_found)
      : std::runtime_error(message(file_name, line_number, what_was_expected, what_was_found)),
        file(std::move(file_name)),
        line(line_number),
        expected(std::move(what_was_expected)),
        found(std::move(what_was_found)) {}

  std::string file;      ///< the input file's name, e.g. "elec_coord.txt"
  int line;              ///< 1-based line number; 0 when the file could not be opened
  std::string expected;  ///< what the read needed, e.g. "coordinate z of electron 4"
  std::string found;     ///< what stood there instead, e.g. "end of file" or "'1.0abc'"

 private:
  static std::string message(const std::string& file_name, int line_number, const std::string& what_was_expected,
                             const std::string& what_was_found) {
    std::string text = file_name;
    if (line_number > 0) text.append(":").append(std::to_string(line_number));
    text.append(": expected ").append(what_was_expected).append(", found ").append(what_was_found);
    return text;
  }
};

}  // namespace tavo
