#pragma once
// The Hamiltonian of electrons around fixed nuclei, in hartree: the Coulomb potentials and
// the local energy E_L = H Psi / Psi of a Slater-Jastrow wave function Psi = D_up D_down
// exp(J),
//   E_L = -1/2 sum_i (lapl_i ln Psi + |grad_i ln Psi|^2) + V_ee + V_en + V_nn,
// from each electron's gradient of ln |D| and Laplacian of D over D (of the determinant of
// its spin) and its gradient and Laplacian of J.

#include <span>
#include <vector>

#include "qmc/orbitals/molecule.hpp"

namespace qmc {

/// The nuclei's repulsion, sum over pairs a < b of Z_a Z_b / R_ab.
double nuclear_repulsion(const std::vector<Nucleus>& nuclei);
/// The electrons' attraction to the nuclei, -sum_i sum_a Z_a / |r_i - R_a|.
double electron_nucleus_potential(std::span<const double> positions, const std::vector<Nucleus>& nuclei);
/// The electrons' repulsion, sum over pairs i < j of 1 / r_ij.
double electron_electron_potential(std::span<const double> positions);

/// The local kinetic energy -1/2 sum_i lapl_i Psi / Psi of Psi = D exp(J), per electron i
/// from grad_i ln |D| (3 values), lapl_i D / D, grad_i J (3 values) and lapl_i J:
///   lapl_i Psi / Psi = lapl_i D / D + 2 grad_i ln |D| . grad_i J + lapl_i J + |grad_i J|^2.
/// Empty Jastrow spans stand for J = 0.
double kinetic_energy(std::span<const double> determinant_gradient, std::span<const double> determinant_laplacian,
                      std::span<const double> jastrow_gradient, std::span<const double> jastrow_laplacian);

/// The parts of one local energy.
struct LocalEnergy {
  double kinetic = 0;
  double electron_electron = 0;
  double electron_nucleus = 0;
  double nuclear = 0;
  double total() const { return kinetic + electron_electron + electron_nucleus + nuclear; }
};

}  // namespace qmc
