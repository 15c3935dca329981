#include "system/system_description.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "external/toml.hpp"

#include "system/description_checks.hpp"
#include "system/input_error.hpp"
#include "system/input_file.hpp"
#include "system/storage_need.hpp"

namespace tavo {
namespace {

constexpr std::int64_t kLargestInteger = INT32_MAX;

int line_of(const toml::source_region& region) {
  return static_cast<int>(std::min<std::uint64_t>(region.begin.line, INT_MAX));
}

/// What stands in the file where a value was expected, kind and value.
std::string found_text(const toml::node& node) {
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

void read_kappa(DescriptionReading& reading, const toml::node& node, SystemDescription& system) {
  std::optional<double> kappa;
  if (const auto* integer = node.as_integer()) kappa = static_cast<double>(integer->get());
  if (const auto* real = node.as_floating_point()) kappa = real->get();
  if (kappa && valid_kappa(*kappa)) {
    system.kappa = *kappa;
    return;
  }
  reading.problem(node.source(), kKappaExpected, node.is_floating_point() ? refused_kappa_text(*kappa) : found_text(node));
}

void read_nucleus_types(DescriptionReading& reading, const toml::node& node, SystemDescription& system) {
  const std::string expected = "nucleus_types as a non-empty array of integers >= 1";
  const auto* types = node.as_array();
  if (types == nullptr || types->empty()) {
    reading.problem(node.source(), expected, found_text(node));
    return;
  }
  std::vector<std::int32_t> list;
  list.reserve(types->size());
  bool complete = true;
  for (std::size_t a = 0; a < types->size(); ++a) {
    const auto type = reading.integer(*types->get(a), "the type of nucleus " + std::to_string(a + 1), 1,
                                      kLargestInteger);
    if (type) list.push_back(*type);
    complete = complete && type.has_value();
  }
  if (types->size() > static_cast<std::size_t>(kLargestInteger)) {
    reading.problem(node.source(), "at most " + std::to_string(kLargestInteger) + " nuclei",
                    std::to_string(types->size()));
    complete = false;
  }
  if (complete) system.nucleus_types = std::move(list);
}

void read_orders(DescriptionReading& reading, const toml::node& node, SystemDescription& system) {
  const auto* orders = node.as_table();
  if (orders == nullptr) {
    reading.problem(node.source(), "orders as a table of the expansion orders", found_text(node));
    return;
  }
  for (const auto& [key, value] : *orders) {
    if (key == "electron_nucleus") {
      if (const auto order = reading.integer(value, "orders.electron_nucleus", 1, kLargestInteger)) system.naord = *order;
    } else if (key == "electron_electron") {
      if (const auto order = reading.integer(value, "orders.electron_electron", 1, kLargestInteger))
        system.nbord = *order;
    } else if (key == "three_body") {
      if (const auto order = reading.integer(value, "orders.three_body", 0, kLargestInteger)) system.ncord = *order;
    } else {
      reading.problem(key.source(), "a key of [orders] (electron_nucleus, electron_electron, three_body)",
                      (value.is_table() ? "the table " : "the key ") + quoted_prefix(key.str()));
    }
  }
}

}  // namespace

SystemDescription parse_system_description(std::string_view text, const std::string& file_name) {
  toml::table document;
  try {
    document = toml::parse(text, file_name);
  } catch (const toml::parse_error& error) {
    throw InputError(file_name, std::max(1, line_of(error.source())), "a TOML document",
                     "a syntax error (" + printable_text(error.description(), false) + ")");
  }

  DescriptionReading reading(file_name);
  SystemDescription system;
  const toml::node* spin_up_node = nullptr;
  bool electrons_valid = true;
  int size_line = 0;  // the line that a refusal of the sizes names: that of electrons, else of the first size key
  const auto note_size_line = [&size_line](const toml::key& key, bool first_choice) {
    const int line = line_of(key.source());
    if (first_choice || size_line == 0 || line < size_line) size_line = line;
  };
  bool electrons_given = false;

  for (const auto& [key, value] : document) {
    if (key == "electrons") {
      const auto electrons = reading.integer(value, "electrons", 1, kLargestInteger);
      if (electrons) system.nelec = *electrons;
      electrons_valid = electrons.has_value();
      electrons_given = true;
      note_size_line(key, true);
    } else if (key == "spin_up") {
      spin_up_node = &value;  // read once the electrons are known
    } else if (key == "nucleus_types") {
      read_nucleus_types(reading, value, system);
      if (!electrons_given) note_size_line(key, false);
    } else if (key == "kappa") {
      read_kappa(reading, value, system);
    } else if (key == "orders") {
      read_orders(reading, value, system);
      if (!electrons_given) note_size_line(key, false);
    } else {
      reading.problem(key.source(), "a key of the system description (electrons, spin_up, nucleus_types, kappa, [orders])",
                      (value.is_table() ? "the table " : "the key ") + quoted_prefix(key.str()));
    }
  }

  system.nelec_up = (system.nelec + 1) / 2;
  if (spin_up_node != nullptr) {
    // Without a valid electron count only the form of spin_up can be wrong.
    const auto spin_up = electrons_valid
                             ? reading.integer(*spin_up_node, "spin_up", 0, system.nelec, " (the electrons)")
                             : reading.integer(*spin_up_node, "spin_up", 0, kLargestInteger);
    if (spin_up) system.nelec_up = *spin_up;
  }
  reading.report_first_problem();
  check_system_fits(system, file_name, std::max(1, size_line));
  return system;
}

SystemDescription read_system_description(const std::string& file_name) {
  return parse_system_description(read_input_file(file_name), file_name);
}

}  // namespace tavo
