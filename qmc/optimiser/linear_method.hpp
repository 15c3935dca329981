#pragma once
// Steps of the free parameters from the sums over samples of |Psi|^2
// (qmc/optimiser/derivative_sums.hpp).
//
// The linear method (energy minimisation): in the basis of Psi and its centred derivatives
// Psi_i - <O_i> Psi, the Hamiltonian and overlap matrices
//   H_00 = <E>,  H_0j = <(O_j - <O_j>) E> + <E_j>,  H_i0 = <(O_i - <O_i>) E>,
//   H_ij = <(O_i - <O_i>)(O_j - <O_j>) E> + <(O_i - <O_i>) E_j>,
//   S_00 = 1, S_0j = S_i0 = 0, S_ij = <(O_i - <O_i>)(O_j - <O_j>)>,
// kept unsymmetric as sampled (the zero-variance property of the estimate). A shift a added
// to H_ii (i >= 1) shortens the step. The eigenvector (v_0, v) of H v = E S v with the
// largest weight v_0 on the current wave function (v S-normalised) gives the change
// dx = v / v_0, scaled for the parameters' non-linearity as Toulouse and Umrigar do with
// xi = 1/2: dx / (1 + D Q / (1 + D)), Q = dx^T S dx, D = sqrt(1 + Q).
//
// Variance minimisation: a Gauss-Newton step on the variance of E over the samples,
// reweighted as the parameters change, dx = -(G + a I)^-1 g with
// g_i = 2 <(E - <E>)(E_i - <E_i>)> + 2 <(O_i - <O_i>)(E - <E>)^2>,
// G_ij = 2 <(E_i - <E_i>)(E_j - <E_j>)>.

#include <cstddef>
#include <vector>

#include "qmc/optimiser/derivative_sums.hpp"

namespace qmc {

/// The linear method's matrices, (n + 1) x (n + 1), row-major.
struct LinearMethodMatrices {
  std::size_t size = 0;  ///< n + 1
  std::vector<double> hamiltonian;
  std::vector<double> overlap;
};

LinearMethodMatrices linear_method_matrices(const DerivativeSums& sums);

/// The gradient of the energy estimate with respect to the free parameters: the exact
/// derivative of the reweighted mean sum w E_L / sum w at the sampled parameters,
/// 2 <(O_i - <O_i>) E> + <E_i> = H_0i + H_i0.
std::vector<double> energy_gradient(const DerivativeSums& sums);

/// A proposed change of the free parameters.
struct Step {
  bool found = false;         ///< false: no usable eigenvector or a singular system
  std::vector<double> delta;  ///< the change dx
  double eigenvalue = 0;      ///< the linear method's energy estimate of the step (0 for variance steps)
};

/// The linear method's step with the shift a on H's diagonal.
Step linear_method_step(const DerivativeSums& sums, double shift);

/// The variance-minimisation step with the shift a on G's diagonal.
Step variance_step(const DerivativeSums& sums, double shift);

}  // namespace qmc
