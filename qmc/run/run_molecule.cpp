#include "qmc/run/run_molecule.hpp"

#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"

namespace qmc {

Molecule run_molecule(const RunDescription& run) {
  Molecule molecule = read_molden(run.orbitals);
  return run.cusp_correction ? cusp_corrected(molecule) : molecule;
}

}  // namespace qmc
