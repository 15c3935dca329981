#pragma once
// The Jastrow factor of a run: none, the cusps and nothing else, or the coefficients of a
// file, whose cusp coefficients must be the cusps (they are held fixed).

#include <optional>
#include <string>

#include <jastrow/jastrow.hpp>

#include "qmc/orbitals/molecule.hpp"
#include "qmc/run/run_description.hpp"

namespace qmc {

struct RunJastrow {
  std::optional<jastrow::System> system;  ///< none when the factor is off
  std::string text;                       ///< what it is, for the report
};

/// Throws jastrow::InputError when the coefficient file cannot be read or its cusp
/// coefficients are not the cusps.
RunJastrow run_jastrow(const Molecule& molecule, const RunDescription& run);

}  // namespace qmc
