#pragma once
// The molecule of a run: the Molden file's nuclei and orbitals, corrected near each nucleus
// unless the description turns the correction off, and the convention the file was read in.

#include "qmc/molden/read_molden.hpp"
#include "qmc/run/run_description.hpp"

namespace qmc {

/// Throws jastrow::InputError when the Molden file cannot be read.
MoldenMolecule run_molecule(const RunDescription& run);

}  // namespace qmc
