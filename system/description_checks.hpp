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

/// The first problem of `system` in the order of the description's keys (electrons,
/// spin_up, nucleus_types, kappa, the orders), or nothing: nelec >= 1, 0 <= nelec_up <=
/// nelec, at least one nucleus and every type >= 1, kappa finite and > 0, naord and nbord
/// >= 1, ncord >= 0.
std::optional<DescriptionProblem> first_problem(const SystemDescription& system);

}  // namespace tavo
