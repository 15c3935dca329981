#pragma once
// The derivatives of the local energy with respect to the Jastrow coefficients. Only the
// kinetic part depends on them:
//   dE_L/dp = -1/2 sum_i (d lapl_i J / dp + 2 grad_i ln Psi . d grad_i J / dp),
// with grad_i ln Psi the whole wave function's gradient (the determinants' and the
// Jastrow's), from the library's derivatives of the gradients and Laplacians of J.

#include <span>
#include <vector>

#include <jastrow/evaluator.hpp>

#include "qmc/optimiser/parameter_map.hpp"

namespace qmc {

/// Into `out` (one value per parameter of `d`): dE_L/dp, from `log_psi_gradient` (3 values
/// per electron), summed electron by electron.
void local_energy_derivatives(const jastrow::ParameterDerivatives& d, std::span<const double> log_psi_gradient,
                              std::span<double> out);

/// One sample's derivatives with respect to the free parameters of `map`: O = B^T dJ/dp
/// into `log_derivatives` and B^T dE_L/dp into `energy_derivatives` (map.free_count()
/// values each). `work` holds the full derivatives between the two (resized as needed).
void free_derivatives(const ParameterMap& map, const jastrow::ParameterDerivatives& d,
                      std::span<const double> log_psi_gradient, std::span<double> log_derivatives,
                      std::span<double> energy_derivatives, std::vector<double>& work);

}  // namespace qmc
