#pragma once
// The two programs: each one's name, usage text and body. Each program calls its body
// `jastrow`.

#include "programs/lib/tavo_program.hpp"

namespace gradcheck {
/// Checks factor_ee_deriv_e for electron 1 against central finite differences of factor_ee.
void jastrow();
/// gradcheck as the shared main routine runs it: its name, its usage text, its body.
extern const tavo::ProgramInfo kProgram;
}  // namespace gradcheck

namespace evaluation {
/// Prints the total Jastrow factor and the three forms of the three-body derivatives.
void jastrow();
/// jastrow as the shared main routine runs it: its name, its usage text, its body.
extern const tavo::ProgramInfo kProgram;
}  // namespace evaluation
