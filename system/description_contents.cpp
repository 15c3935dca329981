/*
 * Turns the nuclei and coefficient parts of a parsed TOML description into flat lists of doubles,
 * noting each misfit at its place in the file. Problems are collected in the DescriptionReading
 * instead of thrown, so reading goes on after a bad value. The nuclei have to be read before the
 * coefficients, because the number of coefficient sets follows from the largest nucleus type in
 * the system. Both readers pass their number lists through read_numbers, the coefficients by way
 * of a GroupReading per group.
 */
#include "system/description_contents.hpp"

#include <cmath>
#include <string>

#include "system/coefficient_names.hpp"
#include "system/free_format_reader.hpp"
#include "system/packed_triples.hpp"

namespace tavo {
namespace {

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// A finite number (an integer is accepted), or nothing after noting the problem.
std::optional<double> finite_number(DescriptionReading& reading, const toml::node& node, const std::string& name) {
  // TOML keeps integers and reals as different node types, so both are tried. It also allows nan
  // and inf as reals, which the isfinite test refuses.
  std::optional<double> value;
  if (const auto* integer = node.as_integer()) value = static_cast<double>(integer->get());
  if (const auto* real = node.as_floating_point()) value = real->get();
  if (value && std::isfinite(*value)) return value;
  reading.problem(node.source(), name + " as a finite number", found_text(node));
  return std::nullopt;
}

/// Exactly `count` finite numbers of the array `node`, appended to `values`; false after a
/// problem. A short list is refused at its first line, a long one at its first value too
/// many; `expected` is "6 electron-nucleus coefficients of ...", `name_of(index)` names a value.
template <class NameOf>
bool read_numbers(DescriptionReading& reading, const toml::node& node, std::size_t count, const std::string& list_name,
                  const std::string& expected, NameOf name_of, std::vector<double>& values) {
  const auto* list = node.as_array();
  if (list == nullptr) {
    reading.problem(node.source(), list_name + " as a list of " + count_of(count, "number", "numbers"),
                    found_text(node));
    return false;
  }
  if (list->size() < count) {
    reading.problem(node.source(), expected, std::to_string(list->size()));
    return false;
  }
  // The index count is the first value too many: with 6 expected, element 6 is the 7th value, and
  // the message names it so.
  if (list->size() > count) {
    reading.problem((*list)[count].source(), expected, an_ordinal(count + 1));
    return false;
  }
  bool complete = true;
  // A bad number does not end the loop, so later ones are noted too. The values appended are then
  // fewer than count, and a caller must discard them when the result is false.
  for (std::size_t n = 0; n < count; ++n) {
    const auto value = finite_number(reading, (*list)[n], name_of(n));
    if (value) values.push_back(*value);
    complete = complete && value.has_value();
  }
  return complete;
}

// The problem is placed at the key, not at its value, and the found text tells a table from a
// plain key.
void no_such_key(DescriptionReading& reading, const toml::key& key, const toml::node& value, const char* table,
                 const char* keys) {
  reading.problem(key.source(), std::string("a key of ") + table + " (" + keys + ")",
                  (value.is_table() ? "the table " : "the key ") + quoted_prefix(key.str()));
}

/// One group of [coefficients] in its key's form: a list of numbers, or for a group with a
/// set per type a list of such lists, one per nucleus type.
class GroupReading {
 public:
  GroupReading(const CoefficientGroup& group, std::int32_t per_type, std::int32_t typenuc, std::string count_reason)
      : group_(group), per_type_(per_type), typenuc_(typenuc), count_reason_(std::move(count_reason)) {}

  std::string key() const { return std::string("coefficients.") + group_.key; }

  /// What the key holds, as a message expects it.
  std::string expected_form() const {
    const std::string numbers = count_of(static_cast<std::size_t>(per_type_), "number", "numbers");
    if (!group_.one_set_per_type) return key() + " as a list of " + numbers;
    return key() + " as " + count_of(static_cast<std::size_t>(typenuc_), "list", "lists") +
           " (one per nucleus type) of " + numbers;
  }

  /// The number of lists the key holds, when it is a list of them (for the check of the types).
  std::optional<std::size_t> lists(const toml::node& node) const {
    // Gives nothing for the group with one set for all pairs and for a node that is no array, so
    // neither counts in the check of the nucleus types.
    const auto* outer = node.as_array();
    if (!group_.one_set_per_type || outer == nullptr) return std::nullopt;
    return outer->size();
  }

  // Appends the sets type after type. Sets read before a failure stay in values, so the result has
  // to be checked before they are used.
  bool read(DescriptionReading& reading, const toml::node& node, std::vector<double>& values) const {
    if (!group_.one_set_per_type) return read_set(reading, node, key(), 0, values);
    const auto* outer = node.as_array();
    if (outer == nullptr) {
      reading.problem(node.source(), expected_form(), found_text(node));
      return false;
    }
    const auto types = static_cast<std::size_t>(typenuc_);
    // Names the first type left without a list: one list for two types is reported as "1 list:
    // nucleus type 2 has no ..." with the group's name.
    if (outer->size() < types) {
      reading.problem(node.source(), expected_form(),
                      count_of(outer->size(), "list", "lists") + ": nucleus type " +
                          std::to_string(outer->size() + 1) + " has no " + group_.name + " coefficients");
      return false;
    }
    if (outer->size() > types) {
      reading.problem((*outer)[types].source(), expected_form(),
                      an_ordinal(types + 1) + " list: no nucleus has type " + std::to_string(types + 1));
      return false;
    }
    bool complete = true;
    // read_set stands left of && so that it runs even when an earlier set has failed; the other
    // way round, the problems of later sets would go unnoted.
    for (std::size_t t = 0; t < types; ++t)
      complete = read_set(reading, (*outer)[t], std::string("the ") + group_.name + " coefficients of nucleus type " +
                                                    std::to_string(t + 1),
                          t, values) &&
                 complete;
    return complete;
  }

 private:
  bool read_set(DescriptionReading& reading, const toml::node& node, const std::string& list_name, std::size_t type,
                std::vector<double>& values) const {
    const auto count = static_cast<std::size_t>(per_type_);
    std::string expected = std::to_string(count) + " " + group_.name + " coefficients";
    if (group_.one_set_per_type) expected += " of nucleus type " + std::to_string(type + 1);
    expected += " (" + count_reason_ + ")";
    // The sets of a group by type are named by their type, whatever the number of types.
    const std::int32_t types_named = group_.one_set_per_type ? std::max(typenuc_, 2) : 1;
    // The index runs over all sets of the group. With 6 per type, n = 3 in the second set gives 1
    // * 6 + 3 = 9, named "coefficient 4 of 6 of nucleus type 2".
    return read_numbers(
        reading, node, count, list_name, expected,
        [&](std::size_t n) { return coefficient_name(group_, per_type_, types_named, type * count + n); }, values);
  }

  // Held by reference, so the group must outlive this object; the groups used here are namespace
  // constants.
  const CoefficientGroup& group_;
  std::int32_t per_type_;
  std::int32_t typenuc_;
  std::string count_reason_;  ///< why the set has its count: "orders.electron_nucleus + 1"
};

}  // namespace

// The entries of types point into the parsed document, which has to stay alive while they are
// used.
std::optional<std::vector<double>> read_nuclei(DescriptionReading& reading, const toml::node& node,
                                               SystemDescription& system, std::vector<DescribedType>& types) {
  const auto* nuclei = node.as_array();
  if (nuclei == nullptr || nuclei->empty() || !nuclei->is_array_of_tables()) {
    reading.problem(node.source(), "nucleus as an array of tables ([[nucleus]], each with a type and a position)",
                    found_text(node));
    return std::nullopt;
  }
  std::vector<double> positions;
  std::vector<std::int32_t> type_list;
  bool complete = true;
  for (std::size_t a = 0; a < nuclei->size(); ++a) {
    // The check above has established that each element is a table, so as_table gives no null
    // pointer here.
    const toml::table& nucleus = *(*nuclei)[a].as_table();
    const std::string name = "nucleus " + std::to_string(a + 1);
    // The two values are first looked up and then read in a fixed order, whatever order the table
    // yields its keys in. A pointer still null after the loop means that the key is absent.
    const toml::node* type_node = nullptr;
    const toml::node* position_node = nullptr;
    for (const auto& [key, value] : nucleus) {
      if (key == "type") {
        type_node = &value;
      } else if (key == "position") {
        position_node = &value;
      } else {
        no_such_key(reading, key, value, "[[nucleus]]", "type, position");
        complete = false;
      }
    }
    const std::string type_name = "the type of " + name;
    if (type_node == nullptr) {
      reading.problem(nucleus.source(), type_name + " as an integer >= 1", "nothing");
      complete = false;
    } else if (const auto type = reading.integer(*type_node, type_name, 1, kLargestInteger)) {
      // A valid type goes into both lists: type_list becomes the system's, while types also keeps
      // the place where it is written for a later message.
      type_list.push_back(*type);
      types.push_back({*type, type_node});
    } else {
      complete = false;
    }
    const std::string position_name = "the position of " + name;
    if (position_node == nullptr) {
      reading.problem(nucleus.source(), position_name + " as a list of 3 numbers", "nothing");
      complete = false;
    } else {
      static constexpr const char* kAxes[] = {"x", "y", "z"};
      // Appends x, y, z, so nucleus a (0-based) takes elements 3a to 3a + 2 of the positions. The
      // call stands left of && to run after an earlier problem as well.
      complete = read_numbers(reading, *position_node, 3, position_name, "3 coordinates of " + name + " (x, y, z)",
                              [&](std::size_t axis) { return std::string("coordinate ") + kAxes[axis] + " of " + name; },
                              positions) &&
                 complete;
    }
  }
  // nnuc() returns the number of nuclei as a 32-bit integer, so a longer list could not be
  // counted.
  if (nuclei->size() > static_cast<std::size_t>(kLargestInteger)) {
    reading.problem(node.source(), "at most " + std::to_string(kLargestInteger) + " nuclei",
                    std::to_string(nuclei->size()));
    complete = false;
  }
  // After a problem system.nucleus_types keeps its former value, although types may already hold
  // the valid entries.
  if (!complete) return std::nullopt;
  system.nucleus_types = std::move(type_list);
  return positions;
}

// The orders and nucleus types in system must be final by now, since each expected count is
// derived from them.
std::optional<std::vector<double>> read_coefficients(DescriptionReading& reading, const toml::node& node,
                                                     const SystemDescription& system,
                                                     const std::vector<DescribedType>& types) {
  const auto* table = node.as_table();
  constexpr const char* kKeys = "electron_nucleus, electron_electron, three_body";
  if (table == nullptr) {
    reading.problem(node.source(), std::string("coefficients as a table of the Jastrow coefficients (") + kKeys + ")",
                    found_text(node));
    return std::nullopt;
  }
  // An order whose coefficient table cannot be held at all is refused with the system's
  // size (check_system_fits); the coefficients, whose count grows as its square, are not
  // counted for it.
  const auto ncord = static_cast<double>(system.ncord);
  // Computed in double, where the product cannot overflow as it could in 32 bits. Order 5 gives 5
  // * 5 * 4 = 100; 1291 is the first order above the limit.
  if (ncord * ncord * (ncord - 1) > static_cast<double>(kLargestInteger)) return std::nullopt;
  // The largest type decides: nuclei of types 1 and 3 call for three sets, though none has type 2.
  const std::int32_t typenuc = system.typenuc();
  const auto three_body_count = static_cast<std::int32_t>(count_three_body_coefficients(system.ncord));
  // The position in this array is also the index into nodes, and the order in which the
  // coefficients are appended. The literals 0 and 2 below mean the two groups with a set per type.
  const GroupReading groups[] = {
      {kElectronNucleusGroup, system.naord + 1, typenuc, "orders.electron_nucleus + 1"},
      {kElectronElectronGroup, system.nbord + 1, typenuc, "orders.electron_electron + 1"},
      {kThreeBodyGroup, three_body_count, typenuc, "for orders.three_body = " + std::to_string(system.ncord)},
  };
  const toml::node* nodes[3] = {};
  for (const auto& [key, value] : *table) {
    if (key == kElectronNucleusGroup.key) {
      nodes[0] = &value;
    } else if (key == kElectronElectronGroup.key) {
      nodes[1] = &value;
    } else if (key == kThreeBodyGroup.key) {
      nodes[2] = &value;
    } else {
      no_such_key(reading, key, value, "[coefficients]", kKeys);
    }
  }

  // A nucleus whose type is beyond every list of sets is of a type the coefficients do not know.
  std::optional<std::size_t> known_types;
  // Takes the larger number of lists. With one electron-nucleus list and two three-body lists,
  // type 2 counts as known, and the short group is refused by its own read instead.
  for (int group : {0, 2})
    if (nodes[group] != nullptr)
      if (const auto lists = groups[group].lists(*nodes[group]))
        known_types = std::max(known_types.value_or(0), *lists);
  // The complaint goes to each nucleus with too large a type, at the place where that type is
  // written. Without written types the loop does nothing, and the missing lists are reported by
  // the group reads.
  if (known_types && *known_types < static_cast<std::size_t>(typenuc))
    for (std::size_t a = 0; a < types.size(); ++a)
      if (static_cast<std::size_t>(types[a].type) > *known_types)
        reading.problem(types[a].node->source(),
                        "the type of nucleus " + std::to_string(a + 1) + " as an integer from 1 to " +
                            std::to_string(*known_types) + " (the nucleus types of [coefficients])",
                        found_text(*types[a].node));

  std::vector<double> coefficients;
  bool complete = true;
  // The groups are read even after the check above has noted problems, and one failing group does
  // not keep the next from being read.
  for (int group = 0; group < 3; ++group) {
    if (nodes[group] != nullptr) {
      // An absent three-body key is accepted when its count is 0; a missing key of the other two
      // groups is a problem, placed at the [coefficients] table.
      complete = groups[group].read(reading, *nodes[group], coefficients) && complete;
    } else if (group != 2 || three_body_count > 0) {
      reading.problem(node.source(), groups[group].expected_form(), "nothing");
      complete = false;
    }
  }
  // One failed group discards the whole list, since a gap would shift the coefficients after it to
  // wrong positions.
  if (!complete) return std::nullopt;
  return coefficients;
}

}  // namespace tavo
