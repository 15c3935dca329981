#pragma once
// The constraints of a system description, checked on a description made in code (a
// description file is checked as it is read, key by key, in the same words).

#include <optional>
#include <string>

#include "system/constants.hpp"

namespace tavo {

/// What is wrong with a description, in the words of an input error.
struct DescriptionProblem {
  std::string expected;
  std::string found;
};

/// The written form of a real in a message: its shortest exact form, with ".0" on a whole
/// number ("10.0", "1e-320"), or nan, inf, -inf.
std::string real_in_message(double value);

/// What a message expects of kappa.
inline constexpr const char* kKappaExpected = "kappa as a finite number > 0";
/// True for a kappa the evaluation can take: finite, > 0 and normal (the evaluation runs
/// with subnormal numbers flushed to zero, where a subnormal kappa would be 0).
bool valid_kappa(double kappa);
/// The found text of a refused real kappa ("the real -0.5", and for a subnormal one why
/// it is refused).
std::string refused_kappa_text(double kappa);

/// What a message expects of the names of the nucleus types.
std::string elements_expected(std::int32_t typenuc);

/// The first problem of `system` in the order of the description's keys (electrons,
/// spin_up, nucleus_types, kappa, the orders), or nothing: nelec >= 1, 0 <= nelec_up <=
/// nelec, at least one nucleus and every type >= 1, kappa finite and > 0, naord and nbord
/// >= 1, ncord >= 0, and no names of the types or one non-empty name per type.
std::optional<DescriptionProblem> first_problem(const SystemDescription& system);

}  // namespace tavo
