#pragma once
// The operation count of the Monte Carlo client's one-electron move and sampling step on a
// molecule: the orbitals' combination of every basis function's five values (10 Nbf N_s
// operations for the N_s orbitals of the electron's spin), the ratio, gradient and
// Laplacian from the inverse (10 N_s), the Sherman-Morrison update (4 N_s^2) at the
// acceptance, and the Jastrow factor's proposal and acceptance (bench/operation_counts),
// averaged over the spins; a step is a move of every electron. The basis functions' own
// exponentials and polynomials are left out, and so is the local energy (its potentials
// and the determinants' Laplacians, O(N^2) against the sweep's O(N^2 Nbf)): the count is
// a floor.

#include "bench/machine_limits.hpp"
#include "bench/operation_counts.hpp"
#include "qmc/orbitals/molecule.hpp"

namespace bench {

/// The operations of one move, at an acceptance of `acceptance`.
inline double vmc_move_operations(const qmc::Molecule& molecule, double basis_functions, double acceptance) {
  const double up = molecule.up->count(), down = molecule.down->count();
  const auto spin_average = [&](auto f) { return (up * f(up) + down * f(down)) / (up + down); };
  const CountedSizes sizes{up + down, static_cast<double>(molecule.nuclei.size()), 5, 5, 5, 23};
  const double jastrow = move_proposal_count(sizes).operations + acceptance * move_acceptance_count(sizes).operations;
  const double determinants =
      spin_average([&](double ns) { return 10 * basis_functions * ns + 10 * ns + acceptance * 4 * ns * ns; });
  return jastrow + determinants;
}

/// The operations of one sampling step: every electron moved once.
inline double vmc_step_operations(const qmc::Molecule& molecule, double basis_functions, double acceptance) {
  return (molecule.up->count() + molecule.down->count()) * vmc_move_operations(molecule, basis_functions, acceptance);
}

}  // namespace bench
