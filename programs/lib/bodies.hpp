#pragma once
// The two programs: each one's name, usage text and body. Each program calls its body
// `jastrow`; a body works on the program's entity graph and writes its records to the
// record sink `out`.

#include "entities/records.hpp"
#include "entities/state.hpp"
#include "programs/lib/tavo_program.hpp"

namespace gradcheck {
/// Checks factor_ee_deriv_e for electron 1 against central finite differences of factor_ee.
void jastrow(tavo::Graph& g, tavo::RecordSink& out);
/// gradcheck as the shared main routine runs it: its name, its usage text, its body.
extern const tavo::ProgramInfo kProgram;
}  // namespace gradcheck

namespace evaluation {
/// Prints the total Jastrow factor and the three forms of the three-body derivatives.
void jastrow(tavo::Graph& g, tavo::RecordSink& out);
/// jastrow as the shared main routine runs it: its name, its usage text, its body.
extern const tavo::ProgramInfo kProgram;
}  // namespace evaluation
