#pragma once
// The reading of one system description: the values found so far and every problem, of
// which the first in the file is reported; shared by the readers of the description's
// parts.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/description_checks.hpp"
#include "system/input_error.hpp"
#include "system/input_file.hpp"
#include "external/toml.hpp"

namespace tavo {

inline constexpr std::int64_t kLargestInteger = INT32_MAX;

inline int line_of(const toml::source_region& region) {
  return static_cast<int>(std::min<std::uint64_t>(region.begin.line, INT_MAX));
}

/// What stands in the file where a value was expected, kind and value.
inline std::string found_text(const toml::node& node) {
  return toml_found_text(node, [](const std::string& text) { return quoted_prefix(text); }, real_in_message);
}

/// The reading of one description: the values found so far and every problem, of which
/// the first in the file is reported. The tables are read in the order of their keys, not
/// of the file, hence the problems are kept with their positions.
class DescriptionReading {
 public:
  explicit DescriptionReading(std::string file_name) : file_name_(std::move(file_name)) {}

  void problem(const toml::source_region& where, std::string expected, std::string found) {
    problems_.push_back({where.begin, InputError(file_name_, line_of(where), std::move(expected), std::move(found))});
  }

  /// An integer from `lowest` to `highest`, or nothing (after noting the problem). The
  /// message gives the range as ">= lowest" while the largest integer is the only bound,
  /// except to an integer above it; `highest_is` says what the highest is, if anything.
  std::optional<std::int32_t> integer(const toml::node& node, const std::string& name, std::int64_t lowest,
                                      std::int64_t highest, const std::string& highest_is = "") {
    const auto* value = node.as_integer();
    if (value != nullptr && value->get() >= lowest && value->get() <= highest)
      return static_cast<std::int32_t>(value->get());
    const bool above_largest = value != nullptr && value->get() > kLargestInteger;
    const std::string range = highest == kLargestInteger && !above_largest
                                  ? " >= " + std::to_string(lowest)
                                  : " from " + std::to_string(lowest) + " to " + std::to_string(highest) + highest_is;
    problem(node.source(), name + " as an integer" + range, found_text(node));
    return std::nullopt;
  }

  /// Throws the first problem in the file, if there is one.
  void report_first_problem() const {
    if (problems_.empty()) return;
    throw std::min_element(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) {
      return a.where.line != b.where.line ? a.where.line < b.where.line : a.where.column < b.where.column;
    })->error;
  }

  const std::string& file_name() const { return file_name_; }

 private:
  struct Problem {
    toml::source_position where;
    InputError error;
  };
  std::string file_name_;
  std::vector<Problem> problems_;
};

}  // namespace tavo
