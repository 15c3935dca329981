#pragma once
// The library's Jastrow factor for a molecule: its nucleus types are the elements in the
// order in which they first appear among the nuclei, and its cusps are fixed.
//
// The nuclear cusp comes from the orbitals or from the Jastrow factor, never from both.
// Orbitals corrected near each nucleus (Molecule::nuclear_cusps) have it: the
// electron-nucleus term's slope a_1 at the nucleus is then 0, and the term only reshapes.
// Gaussian orbitals as a program writes them have none: its pair function
// a_1 x / (1 + a_2 x) + sum_p a_(p+1) x^p (the rescaled distance x grows like r at the
// nucleus) then takes a_1 = -Z of the nucleus's element, Kato's cusp d ln Psi / dr = -Z for
// every orbital at once. (Measured, that is much the worse: the orbitals already have the
// 1s shape, and exp(-Z x(r)) on top of them squeezes the density; water in cc-pVTZ goes
// from -76.06 hartree for the determinants alone to +94.1.) The electron-electron term
// supplies the electron-electron cusps: its slope is spin_fact b_1, spin_fact 1 for
// opposite spins and 1/2 for equal spins, so b_1 = 1/2 gives 1/2 and 1/4.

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

/// The electron-nucleus coefficient a_1 of each type (0 where the orbitals have the
/// nuclear cusp, else -Z) and the electron-electron coefficient b_1 (1/2), with their
/// indices among the coefficients.
struct CuspCoefficient {
  std::size_t index = 0;
  double value = 0;
  std::string name;  ///< e.g. "electron-nucleus coefficient 1 of nucleus type 2 (H)"
};
std::vector<CuspCoefficient> cusp_coefficients(const Molecule& molecule, const jastrow::Description& description);

/// Start coefficients: the cusps and nothing else. Every coefficient is 0 but the cusps and
/// the denominators that confine the cusp terms, which change no cusp:
/// - b_2 = 3 confines the electron-electron cusp term to about a third of a bohr: with
///   b_2 = 0 the term b_1 x keeps every pair apart out to the range 1/kappa of the rescaled
///   distance, and water's energy rises 3 hartree above its determinants' (with b_2 = 3 it
///   lies 0.1 hartree below);
/// - where the Jastrow factor carries the nuclear cusp (a_1 = -Z, Gaussian orbitals as
///   written), a_2 = kStartNuclearDenominatorPerCharge Z confines that term to about
///   1/(32 Z) bohr, where the orbitals lack the cusp: unconfined, exp(-Z x(r)) squeezes every
///   orbital toward its nucleus over the whole molecule (water in cc-pVTZ: +184.6 hartree,
///   against -75.98 +/- 0.08 for the determinants alone). The term's curvature, about Z a_2,
///   adds to the local energy within 1/a_2 of the nucleus: a wider term (8 Z: variance 355
///   hartree^2; 2 Z: 1515) costs more than the cusp gains, a narrower one (64 Z, 128 Z) no
///   less than 32 Z (water: -76.25 +/- 0.03 hartree, variance 23, against 60 for the
///   determinants alone; helium 0.42 against 0.82, lithium hydride 1.3 against 1.8).
constexpr double kStartElectronElectronDenominator = 3.0;
constexpr double kStartNuclearDenominatorPerCharge = 32.0;
std::vector<double> cusp_only_coefficients(const Molecule& molecule, const jastrow::Description& description);

/// The library's system for the molecule with the given coefficients.
jastrow::System jastrow_system(const Molecule& molecule, const jastrow::Description& description,
                               std::vector<double> coefficients);

}  // namespace qmc
