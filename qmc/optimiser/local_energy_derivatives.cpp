/*
 * Turns the Jastrow factor's derivatives into those of the local energy, first for each full
 * coefficient and then, through the map's projection, for each free parameter.
 */
#include "qmc/optimiser/local_energy_derivatives.hpp"

namespace qmc {

void local_energy_derivatives(const jastrow::ParameterDerivatives& d, std::span<const double> log_psi_gradient,
                              std::span<double> out) {
  const std::size_t electrons = log_psi_gradient.size() / 3;
  for (std::size_t p = 0; p < out.size(); ++p) {
    // The arrays run parameter by parameter and, within one, electron by electron: with 4
    // electrons, parameter 2 starts at laplacian[8] and gradient[24].
    const double* laplacian = &d.laplacian[p * electrons];
    const double* gradient = &d.gradient[p * electrons * 3];
    double sum = 0;
    for (std::size_t i = 0; i < electrons; ++i) {
      const double* g = &log_psi_gradient[3 * i];
      const double* dg = &gradient[3 * i];
      sum += laplacian[i] + 2.0 * (g[0] * dg[0] + g[1] * dg[1] + g[2] * dg[2]);
    }
    out[p] = -0.5 * sum;
  }
}

void free_derivatives(const ParameterMap& map, const jastrow::ParameterDerivatives& d,
                      std::span<const double> log_psi_gradient, std::span<double> log_derivatives,
                      std::span<double> energy_derivatives, std::vector<double>& work) {
  // The size of work sets how many parameters local_energy_derivatives() covers, so it must be the
  // full count before the call.
  work.resize(map.full_count());
  local_energy_derivatives(d, log_psi_gradient, work);
  map.project(d.value, log_derivatives);
  map.project(work, energy_derivatives);
}

}  // namespace qmc
