/*
 * Checks a system description held in memory and words what is wrong with it. first_problem tests
 * the fields one after another and returns at the first failure, pairing the expected form with
 * the value found. The helpers for kappa and the element names build those texts, and
 * real_in_message writes the reals in them.
 */
#include "system/description_checks.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tavo {
// NaN and the infinities leave first, so to_chars sees finite values. Its shortest form of a
// double takes at most 24 characters, hence 32 are enough and the error code is not consulted.
std::string real_in_message(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  std::string shown(text, end);
  // to_chars writes 10.0 as "10"; the added ".0" keeps it from reading as an integer. "1e-320" has
  // an exponent and stays as it is.
  if (shown.find_first_of(".e") == std::string::npos) shown += ".0";
  return shown;
}

// min() is the smallest positive normal double, about 2.2e-308, so one comparison refuses
// negatives, zero and subnormals.
bool valid_kappa(double kappa) { return std::isfinite(kappa) && kappa >= std::numeric_limits<double>::min(); }

std::string refused_kappa_text(double kappa) {
  std::string text = "the real " + real_in_message(kappa);
  if (kappa > 0 && kappa < std::numeric_limits<double>::min())
    text += ", a subnormal number that the evaluation takes as 0";
  return text;
}

std::string elements_expected(std::int32_t typenuc) {
  return "elements as a list of " + std::to_string(typenuc) + (typenuc == 1 ? " non-empty name" : " non-empty names") +
         " (one per nucleus type)";
}

// The order matters: nelec is checked before it serves as the upper bound of nelec_up, and the
// nucleus types before typenuc() gives the number of names.
std::optional<DescriptionProblem> first_problem(const SystemDescription& system) {
  const auto integer = [](std::int64_t value) { return "the integer " + std::to_string(value); };
  if (system.nelec < 1) return DescriptionProblem{"electrons as an integer >= 1", integer(system.nelec)};
  if (system.nelec_up < 0 || system.nelec_up > system.nelec)
    return DescriptionProblem{"spin_up as an integer from 0 to " + std::to_string(system.nelec) + " (the electrons)",
                              integer(system.nelec_up)};
  if (system.nucleus_types.empty())
    return DescriptionProblem{"nucleus_types as a non-empty array of integers >= 1", "an empty array"};
  for (std::size_t a = 0; a < system.nucleus_types.size(); ++a)
    if (system.nucleus_types[a] < 1)
      return DescriptionProblem{"the type of nucleus " + std::to_string(a + 1) + " as an integer >= 1",
                                integer(system.nucleus_types[a])};
  if (!valid_kappa(system.kappa)) return DescriptionProblem{kKappaExpected, refused_kappa_text(system.kappa)};
  if (system.naord < 1) return DescriptionProblem{"orders.electron_nucleus as an integer >= 1", integer(system.naord)};
  if (system.nbord < 1) return DescriptionProblem{"orders.electron_electron as an integer >= 1", integer(system.nbord)};
  if (system.ncord < 0) return DescriptionProblem{"orders.three_body as an integer >= 0", integer(system.ncord)};
  // typenuc() is the largest type, so nuclei of types 1 and 3 need three names.
  if (!system.elements.empty() && system.elements.size() != static_cast<std::size_t>(system.typenuc()))
    return DescriptionProblem{elements_expected(system.typenuc()), std::to_string(system.elements.size()) + " names"};
  for (const std::string& element : system.elements)
    if (element.empty()) return DescriptionProblem{elements_expected(system.typenuc()), "an empty name"};
  return std::nullopt;
}

}  // namespace tavo
