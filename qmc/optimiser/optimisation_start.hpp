#pragma once
// Where an optimisation starts when it is given the cusps alone. With Gaussian orbitals
// (no cusp of their own) the electron-nucleus term's cusp a_1 = -Z, with a_2 = 0, reaches
// over the whole molecule, exp(-Z x(r)) squeezing every orbital toward its nucleus: the
// energy of lithium hydride in 6-31G* is then -1.3 hartree (the determinants alone give
// -8.0) with a variance of 430, from which no step can be judged on a few thousand samples.
// A denominator 1 + a_2 x with a_2 = 32 Z confines the term to about 1/(32 Z) bohr, where
// the orbitals lack the cusp: -8.013 with a variance of 1.3 (1.8 for the determinants).

#include <span>
#include <vector>

#include <jastrow/system.hpp>

namespace qmc {

/// The start: `coefficients` with a_2 = -kStartNuclearDenominatorPerCharge a_1
/// (qmc/wavefunction/jastrow_factor.hpp) for every type whose a_1 is negative and a_2 is 0;
/// the others as given. The start coefficients of a run without a coefficient file
/// (cusp_only_coefficients) are confined so already.
std::vector<double> optimisation_start(const jastrow::Description& description, std::span<const double> coefficients);

}  // namespace qmc
