/*
 * Turns the TOML text of a system description into a DescribedSystem, and can also require it to
 * match a given system. One pass over the top-level keys reads what stands alone and remembers the
 * nodes whose checks need other values; those are read afterwards. Problems are gathered in a
 * DescriptionReading and the first is reported before the storage check and the comparison with a
 * DescriptionFit, which both need a description without problems. The public functions are thin
 * wrappers around parse, so each applies the full set of checks even when it returns only a part.
 */
#include "system/system_description.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "system/description_contents.hpp"
#include "system/description_reading.hpp"
#include "system/storage_need.hpp"

namespace tavo {
namespace {

// Takes an integer or a real. A refused value leaves system.kappa as it was, and parsing goes on
// so that a problem on an earlier line can still be found.
void read_kappa(DescriptionReading& reading, const toml::node& node, SystemDescription& system) {
  std::optional<double> kappa;
  if (const auto* integer = node.as_integer()) kappa = static_cast<double>(integer->get());
  if (const auto* real = node.as_floating_point()) kappa = real->get();
  if (kappa && valid_kappa(*kappa)) {
    system.kappa = *kappa;
    return;
  }
  // Dereferencing kappa is allowed here because a floating-point node has set it above; other
  // nodes, integers included, are quoted by found_text.
  reading.problem(node.source(), kKappaExpected, node.is_floating_point() ? refused_kappa_text(*kappa) : found_text(node));
}

// Stores the list only when each entry is valid, so system.nucleus_types is never partly replaced.
// The valid entries still go into described, with their nodes, even if a neighbour is refused.
void read_nucleus_types(DescriptionReading& reading, const toml::node& node, SystemDescription& system,
                        std::vector<DescribedType>& described) {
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
    if (type) {
      list.push_back(*type);
      // The pointer refers into the parsed document, so described must not outlive it.
      described.push_back({*type, types->get(a)});
    }
    complete = complete && type.has_value();
  }
  // Nuclei are numbered with 32-bit integers, so the length of the list is limited as well as its
  // values.
  if (types->size() > static_cast<std::size_t>(kLargestInteger)) {
    reading.problem(node.source(), "at most " + std::to_string(kLargestInteger) + " nuclei",
                    std::to_string(types->size()));
    complete = false;
  }
  if (complete) system.nucleus_types = std::move(list);
}

/// Reads elements: one non-empty name per nucleus type (checked against the types once
/// they are known).
void read_elements(DescriptionReading& reading, const toml::node& node, SystemDescription& system) {
  const auto* names = node.as_array();
  std::vector<std::string> list;
  // A value that is no array, or an empty one, skips the loop and is refused as a whole below. A
  // bad entry is reported at its own position and ends the reading, so there is one message, not
  // two.
  bool complete = names != nullptr && !names->empty();
  for (std::size_t t = 0; complete && t < names->size(); ++t) {
    const auto* name = names->get(t)->as_string();
    if (name == nullptr || name->get().empty()) {
      reading.problem(names->get(t)->source(), "the name of nucleus type " + std::to_string(t + 1) + " as a non-empty string",
                      found_text(*names->get(t)));
      return;
    }
    list.push_back(name->get());
  }
  if (!complete) {
    reading.problem(node.source(), "elements as a non-empty list of names (one per nucleus type)", found_text(node));
    return;
  }
  system.elements = std::move(list);
}

void read_orders(DescriptionReading& reading, const toml::node& node, SystemDescription& system) {
  const auto* orders = node.as_table();
  if (orders == nullptr) {
    reading.problem(node.source(), "orders as a table of the expansion orders", found_text(node));
    return;
  }
  // Each order is assigned on its own, so a refused one keeps its previous value without affecting
  // the others. Only three_body may be 0.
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

/// The line of `node`, or the first line where the key is not written (its default holds).
int line_or_first(const toml::node* node) { return node != nullptr ? std::max(1, line_of(node->source())) : 1; }

// Gives the names as they would stand in the file, such as ["O", "H"].
std::string names_text(const std::vector<std::string>& names) {
  std::string text = "[";
  for (std::size_t t = 0; t < names.size(); ++t) text += (t == 0 ? "\"" : ", \"") + names[t] + "\"";
  return text + "]";
}

/// Refuses the first difference in the file between the system it describes and
/// `fit.system`, at its line: the sizes, the types of the nuclei, kappa, the orders, and
/// the names of the types where both have them. The positions of the nuclei may differ.
void check_fit(const toml::table& document, const DescribedSystem& described, const DescriptionFit& fit,
               const std::string& file_name) {
  const SystemDescription& file = described.system;
  const SystemDescription& wanted = fit.system;
  struct Difference {
    int line;
    std::string expected, found;
  };
  // Differences are collected in the order of the tests, not of the file; the one to report is
  // chosen by line at the end.
  std::vector<Difference> differences;
  const std::string whose = " (" + fit.whose + ")";
  const auto differ = [&](const toml::node* node, const std::string& name, const std::string& want,
                          const std::string& have) {
    differences.push_back({line_or_first(node), name + " = " + want + whose,
                           have + (node == nullptr ? " (not written: the default)" : "")});
  };
  const toml::table* orders = document["orders"].as_table();
  // Yields null both when [orders] is absent and when the key is missing from it, which differ
  // treats as a default.
  const auto order_node = [&](const char* key) { return orders != nullptr ? orders->get(key) : nullptr; };
  if (file.nelec != wanted.nelec)
    differ(document.get("electrons"), "electrons", std::to_string(wanted.nelec), std::to_string(file.nelec));
  if (file.nelec_up != wanted.nelec_up)
    differ(document.get("spin_up"), "spin_up", std::to_string(wanted.nelec_up), std::to_string(file.nelec_up));
  // An exact comparison: any difference in the stored double counts.
  if (file.kappa != wanted.kappa)
    differ(document.get("kappa"), "kappa", real_in_message(wanted.kappa), real_in_message(file.kappa));
  if (file.naord != wanted.naord)
    differ(order_node("electron_nucleus"), "orders.electron_nucleus", std::to_string(wanted.naord),
           std::to_string(file.naord));
  if (file.nbord != wanted.nbord)
    differ(order_node("electron_electron"), "orders.electron_electron", std::to_string(wanted.nbord),
           std::to_string(file.nbord));
  if (file.ncord != wanted.ncord)
    differ(order_node("three_body"), "orders.three_body", std::to_string(wanted.ncord), std::to_string(file.ncord));
  const toml::array* nuclei = document["nucleus"].as_array();
  const toml::array* type_list = document["nucleus_types"].as_array();
  const toml::node* nuclei_node = nuclei != nullptr ? static_cast<const toml::node*>(nuclei) : type_list;
  if (file.nnuc() != wanted.nnuc()) {
    differences.push_back({line_or_first(nuclei_node),
                           std::to_string(wanted.nnuc()) + (wanted.nnuc() == 1 ? " nucleus" : " nuclei") + whose,
                           std::to_string(file.nnuc())});
  } else {
    // Both lists have the same length in this branch, so one index serves both. Only the first
    // differing type is recorded.
    for (std::size_t a = 0; a < file.nucleus_types.size(); ++a) {
      if (file.nucleus_types[a] == wanted.nucleus_types[a]) continue;
      // Entry a is used as a table without a test, so check_fit may run only on a document whose
      // nuclei have been accepted.
      const toml::node* type_node = nuclei != nullptr ? (*nuclei)[a].as_table()->get("type")
                                    : type_list != nullptr ? type_list->get(a)
                                                           : nullptr;
      differ(type_node, "the type of nucleus " + std::to_string(a + 1), std::to_string(wanted.nucleus_types[a]),
             std::to_string(file.nucleus_types[a]));
      break;
    }
  }
  // Names are optional, so a side without them is no difference.
  if (!file.elements.empty() && !wanted.elements.empty() && file.elements != wanted.elements)
    differences.push_back({line_or_first(document.get("elements")),
                           "elements = " + names_text(wanted.elements) + whose, names_text(file.elements)});
  if (!described.coefficients)
    differences.push_back({1, "the Jastrow coefficients ([coefficients])", "nothing"});
  if (differences.empty()) return;
  const Difference& first = *std::min_element(differences.begin(), differences.end(),
                                              [](const Difference& a, const Difference& b) { return a.line < b.line; });
  throw InputError(file_name, first.line, first.expected, first.found);
}

DescribedSystem parse(std::string_view text, const std::string& file_name, const DescriptionFit* fit) {
  toml::table document;
  try {
    document = toml::parse(text, file_name);
  } catch (const toml::parse_error& error) {
    // The error may carry no line, hence the lower bound of 1.
    throw InputError(file_name, std::max(1, line_of(error.source())), "a TOML document",
                     "a syntax error (" + printable_text(error.description(), false) + ")");
  }

  DescriptionReading reading(file_name);
  DescribedSystem described;
  SystemDescription& system = described.system;
  // Its entries point into document, which is declared earlier and therefore destroyed later.
  std::vector<DescribedType> types;  // as written in nucleus_types or [[nucleus]]
  const toml::node* spin_up_node = nullptr;
  const toml::node* nucleus_types_node = nullptr;
  const toml::node* nuclei_node = nullptr;
  const toml::node* coefficients_node = nullptr;
  const toml::node* elements_node = nullptr;
  // True until a written value is refused, because without the key the default count is valid.
  bool electrons_valid = true;
  int size_line = 0;  // the line that a refusal of the sizes names: that of electrons, else of the first size key
  const auto note_size_line = [&size_line](const toml::key& key, bool first_choice) {
    const int line = line_of(key.source());
    if (first_choice || size_line == 0 || line < size_line) size_line = line;
  };
  bool electrons_given = false;

  // The keys may come in any order, so nothing in this loop may use a value that another key sets.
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
      nucleus_types_node = &value;
      read_nucleus_types(reading, value, system, types);
      if (!electrons_given) note_size_line(key, false);
    } else if (key == "nucleus") {
      nuclei_node = &value;
      if (!electrons_given) note_size_line(key, false);
    } else if (key == "coefficients") {
      coefficients_node = &value;  // read once the sizes are known
    } else if (key == "kappa") {
      read_kappa(reading, value, system);
    } else if (key == "elements") {
      elements_node = &value;
      read_elements(reading, value, system);
    } else if (key == "orders") {
      read_orders(reading, value, system);
      if (!electrons_given) note_size_line(key, false);
    } else {
      reading.problem(key.source(), std::string("a key of the system description (") + kDescriptionKeys + ")",
                      (value.is_table() ? "the table " : "the key ") + quoted_prefix(key.str()));
    }
  }

  if (nuclei_node != nullptr && nucleus_types_node != nullptr) {
    // One list of the nuclei: the types beside [[nucleus]], which has them, are refused.
    reading.problem(nucleus_types_node->source(), "the nuclei either in nucleus_types or in [[nucleus]]", "both");
  } else if (nuclei_node != nullptr) {
    // Must precede the coefficients and the check of elements, since [[nucleus]] also supplies the
    // types that both depend on.
    described.nuclear_positions = read_nuclei(reading, *nuclei_node, system, types);
  }
  // By now the orders and the types are settled, and they determine how many coefficients are
  // expected.
  if (coefficients_node != nullptr)
    described.coefficients = read_coefficients(reading, *coefficients_node, system, types);

  // One name is needed for each type up to the largest, not for each nucleus: types [1, 1] take
  // one name, types [1, 3] take three.
  if (elements_node != nullptr && !system.elements.empty() &&
      system.elements.size() != static_cast<std::size_t>(system.typenuc()))
    reading.problem(elements_node->source(), elements_expected(system.typenuc()),
                    std::to_string(system.elements.size()) + (system.elements.size() == 1 ? " name" : " names"));

  // The default follows the electrons just read, rounding up for an odd count: 5 electrons give 3,
  // 10 give 5. It is set first so that a valid spin_up replaces it.
  system.nelec_up = (system.nelec + 1) / 2;
  if (spin_up_node != nullptr) {
    // Without a valid electron count only the form of spin_up can be wrong.
    const auto spin_up = electrons_valid
                             ? reading.integer(*spin_up_node, "spin_up", 0, system.nelec, " (the electrons)")
                             : reading.integer(*spin_up_node, "spin_up", 0, kLargestInteger);
    if (spin_up) system.nelec_up = *spin_up;
  }
  // Refused values have left defaults behind, so the sizes mean something only once this has
  // returned.
  reading.report_first_problem();
  check_system_fits(system, file_name, std::max(1, size_line));
  // Comes last because it walks the document's nodes on the assumption that they have been
  // accepted.
  if (fit != nullptr) check_fit(document, described, *fit, file_name);
  return described;
}

}  // namespace

DescribedSystem parse_described_system(std::string_view text, const std::string& file_name) {
  return parse(text, file_name, nullptr);
}

std::vector<double> read_fitting_coefficients(const std::string& file_name, const DescriptionFit& fit) {
  // The optional can be dereferenced because check_fit throws when the coefficients are absent;
  // passing a fit is what guarantees a value here.
  return *parse(read_input_file(file_name), file_name, &fit).coefficients;
}

SystemDescription parse_system_description(std::string_view text, const std::string& file_name) {
  // Positions and coefficients in the text are parsed and checked too, then dropped, so an error
  // in them is still thrown.
  return parse_described_system(text, file_name).system;
}

DescribedSystem read_described_system(const std::string& file_name) {
  return parse_described_system(read_input_file(file_name), file_name);
}

SystemDescription read_system_description(const std::string& file_name) {
  return read_described_system(file_name).system;
}

}  // namespace tavo
