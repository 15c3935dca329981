// The local energy's derivatives in the coefficients from the library's derivatives of the
// gradients and Laplacians of J: against central differences of
// E_kin = -1/2 sum_i (lapl_i J + |grad_i J + g_i|^2), g a fixed gradient of the
// determinants' logarithm, and, for g = 0, the library's own derivative of the kinetic energy.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/optimiser/local_energy_derivatives.hpp"

namespace {

double kinetic(jastrow::Evaluator& ev, const std::vector<double>& determinant_gradient) {
  const jastrow::Result r = ev.evaluate();
  double sum = 0;
  for (std::size_t i = 0; i < r.laplacian.size(); ++i) {
    sum += r.laplacian[i];
    for (std::size_t x = 0; x < 3; ++x) {
      const double g = r.gradient[3 * i + x] + determinant_gradient[3 * i + x];
      sum += g * g;
    }
  }
  return -0.5 * sum;
}

TEST(LocalEnergyDerivatives, AgreeWithDifferencesOfTheKineticEnergy) {
  jastrow::Description d;
  d.electrons = 5;
  d.spin_up = 3;
  d.nucleus_types = {1, 2};
  d.electron_nucleus_order = d.electron_electron_order = d.three_body_order = 4;
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> coefficients(static_cast<std::size_t>(jastrow::parameter_count(d)));
  for (double& c : coefficients) c = 0.3 * uniform(random);
  coefficients[1] = coefficients[6] = coefficients[11] = 0.2;  // denominators kept positive
  const jastrow::System system(d, {0, 0, 0, 0, 0, 1.4}, coefficients);
  std::vector<double> positions(15);
  for (double& v : positions) v = uniform(random);
  jastrow::Evaluator ev(system);
  ev.set_positions(positions);
  const jastrow::ParameterDerivatives pd = ev.parameter_derivatives();
  const jastrow::Result r = ev.evaluate();

  std::vector<double> zero(15, 0.0), determinant(15);
  for (double& v : determinant) v = uniform(random);
  std::vector<double> out(coefficients.size());
  qmc::local_energy_derivatives(pd, r.gradient, out);
  for (std::size_t p = 0; p < out.size(); ++p) EXPECT_NEAR(out[p], pd.kinetic[p], 1e-12 * (1 + std::abs(out[p])));

  std::vector<double> log_psi_gradient(15);
  for (std::size_t k = 0; k < 15; ++k) log_psi_gradient[k] = r.gradient[k] + determinant[k];
  qmc::local_energy_derivatives(pd, log_psi_gradient, out);
  for (std::size_t p = 0; p < out.size(); ++p) {
    const double h = 1e-6 * (1 + std::abs(coefficients[p]));
    std::vector<double> q = coefficients;
    q[p] += h;
    ev.set_parameters(q);
    const double plus = kinetic(ev, determinant);
    q[p] -= 2 * h;
    ev.set_parameters(q);
    const double minus = kinetic(ev, determinant);
    EXPECT_NEAR(out[p], (plus - minus) / (2 * h), 1e-6 * (1 + std::abs(out[p]))) << "parameter " << p;
  }
}

}  // namespace
