#pragma once
// The molecule of a run: the Molden file's nuclei and orbitals, corrected near each nucleus
// unless the description turns the correction off.

#include "qmc/orbitals/molecule.hpp"
#include "qmc/run/run_description.hpp"

namespace qmc {

/// Throws jastrow::InputError when the Molden file cannot be read.
Molecule run_molecule(const RunDescription& run);

}  // namespace qmc
