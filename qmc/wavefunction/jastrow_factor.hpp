#pragma once
// The library's Jastrow factor for a molecule: its nucleus types are the elements in the
// order in which they first appear among the nuclei, and its cusps are fixed.
//
// Gaussian orbitals have no cusp at the nuclei. The electron-nucleus term supplies it: its
// pair function a_1 x / (1 + a_2 x) + sum_p a_(p+1) x^p has slope a_1 at the nucleus (the
// rescaled distance x grows like r there), so a_1 = -Z of the nucleus's element makes
// d ln Psi / dr = -Z, Kato's cusp, for every orbital at once and leaves the orbitals
// exactly as the quantum-chemistry program wrote them. The electron-electron term supplies
// the electron-electron cusps: its slope is spin_fact b_1, spin_fact 1 for opposite spins
// and 1/2 for equal spins, so b_1 = 1/2 gives 1/2 and 1/4.

#include <cstdint>
#include <string>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/orbitals/molecule.hpp"

namespace qmc {

/// The expansion orders and the rescaling exponent of a molecule's Jastrow factor.
struct JastrowShape {
  double kappa = 0.6;
  std::int32_t electron_nucleus_order = 5;
  std::int32_t electron_electron_order = 5;
  std::int32_t three_body_order = 5;
};

/// The elements in the order in which they first appear: element t is nucleus type t + 1.
std::vector<std::string> element_types(const Molecule& molecule);

/// The library's description of the molecule's Jastrow factor.
jastrow::Description jastrow_description(const Molecule& molecule, const JastrowShape& shape);

/// The electron-nucleus coefficient a_1 of each type (-Z) and the electron-electron
/// coefficient b_1 (1/2), with their indices among the coefficients.
struct CuspCoefficient {
  std::size_t index = 0;
  double value = 0;
  std::string name;  ///< e.g. "electron-nucleus coefficient 1 of nucleus type 2 (H)"
};
std::vector<CuspCoefficient> cusp_coefficients(const Molecule& molecule, const jastrow::Description& description);

/// Start coefficients: the cusps and nothing else (every other coefficient 0).
std::vector<double> cusp_only_coefficients(const Molecule& molecule, const jastrow::Description& description);

/// The library's system for the molecule with the given coefficients.
jastrow::System jastrow_system(const Molecule& molecule, const jastrow::Description& description,
                               std::vector<double> coefficients);

}  // namespace qmc
