#pragma once
// The system description: a short TOML file that sets the sizes, the nucleus types and
// kappa of the system to evaluate, in this form (every key optional):
//
//   electrons = 10          # nelec, an integer >= 1 (default 10)
//   spin_up = 5             # nelec_up, 0..electrons (default (electrons + 1) / 2)
//   nucleus_types = [1, 1]  # the type (>= 1) of each nucleus; nnuc = its length (>= 1)
//   kappa = 0.6             # > 0, finite and not subnormal; an integer is accepted
//
//   [orders]
//   electron_nucleus = 5    # naord >= 1
//   electron_electron = 5   # nbord >= 1
//   three_body = 5          # ncord >= 0; below 2 the three-body term is 0
//
// An empty file is the fixed system. Anything else is an input error of the file, at the
// line of the first problem in it: an unknown key or table, a value of the wrong type or
// out of its range, a syntax error of TOML, and a system whose arrays would not fit the
// entities' 32-bit extents or the memory available (system/storage_need.hpp).

#include <string>
#include <string_view>

#include "system/constants.hpp"

namespace tavo {

/// Reads the description in `file_name` (relative to the current working directory). A
/// missing or unreadable file is reported as a missing input file is.
SystemDescription read_system_description(const std::string& file_name);

/// Reads a description from its text; `file_name` names it in messages.
SystemDescription parse_system_description(std::string_view text, const std::string& file_name);

}  // namespace tavo
