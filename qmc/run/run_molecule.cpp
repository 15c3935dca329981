/*
 * Reads the run's Molden file and, with the cusp correction on, replaces just the molecule in what
 * was read.
 */
#include "qmc/run/run_molecule.hpp"

#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"

namespace qmc {

MoldenMolecule run_molecule(const RunDescription& run) {
  MoldenMolecule read = read_molden_molecule(run.orbitals);
  if (run.cusp_correction) read.molecule = cusp_corrected(read.molecule);
  return read;
}

}  // namespace qmc
