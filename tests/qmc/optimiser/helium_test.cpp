// The optimiser with the library on the helium atom: Psi = exp(-2 (r1 + r2)) exp(J), the
// orbitals' product carrying the nuclear cusp (the first electron-nucleus coefficient held
// at 0) and J the electron-electron cusp and the correlation. The energy gradient against
// differences of the reweighted energy of the same configurations, and a short
// optimisation that lowers the energy and the variance and stays above the exact energy
// (-2.903724 hartree, from the literature) within its error bar.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/hamiltonian/local_energy.hpp"
#include "qmc/optimiser/derivative_sums.hpp"
#include "qmc/optimiser/kept_configurations.hpp"
#include "qmc/optimiser/linear_method.hpp"
#include "qmc/optimiser/local_energy_derivatives.hpp"
#include "qmc/optimiser/optimisation.hpp"
#include "qmc/optimiser/parameter_map.hpp"

namespace {

constexpr double zeta = 2.0;  // the orbital exponent

jastrow::Description helium() {
  jastrow::Description d;
  d.electrons = 2;
  d.spin_up = 1;
  d.nucleus_types = {1};
  d.kappa = 1.0;
  d.electron_nucleus_order = d.electron_electron_order = d.three_body_order = 4;
  return d;
}

std::vector<double> start_coefficients(const jastrow::Description& d) {
  std::vector<double> p(static_cast<std::size_t>(jastrow::parameter_count(d)), 0.0);
  p[static_cast<std::size_t>(d.electron_nucleus_order) + 1] = 0.5;  // b_1: the 1/2 cusp
  return p;
}

/// The orbitals' part of one configuration: grad ln D and lapl D / D of each electron and
/// the potential, for D = exp(-zeta (r1 + r2)).
struct Outside {
  std::vector<double> gradient = std::vector<double>(6);
  std::vector<double> laplacian = std::vector<double>(2);
  double log_d = 0, potential = 0;
};

Outside outside(const std::vector<double>& r) {
  Outside o;
  for (std::size_t i = 0; i < 2; ++i) {
    const double* x = &r[3 * i];
    const double ri = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (std::size_t c = 0; c < 3; ++c) o.gradient[3 * i + c] = -zeta * x[c] / ri;
    o.laplacian[i] = zeta * zeta - 2 * zeta / ri;
    o.log_d -= zeta * ri;
    o.potential -= 2 / ri;
  }
  const double dx = r[0] - r[3], dy = r[1] - r[4], dz = r[2] - r[5];
  o.potential += 1 / std::sqrt(dx * dx + dy * dy + dz * dz);
  return o;
}

class HeliumSampler : public qmc::Sampler {
 public:
  HeliumSampler() : map_(helium(), start_coefficients(helium())), system_(helium(), {0, 0, 0}, map_.origin()),
                    walker_(system_), judge_(system_), kept_(2) {}
  const qmc::ParameterMap& map() const { return map_; }

  qmc::SampledIteration sample(const std::vector<double>& x, std::size_t samples) override {
    walker_.set_parameters(map_.full(x));
    kept_.clear();
    std::normal_distribution<double> gauss(0.0, 0.6);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    auto log_psi = [&](const std::vector<double>& r) {
      walker_.set_positions(r);
      return walker_.evaluate().total + outside(r).log_d;
    };
    std::vector<double> r{0.5, 0.1, -0.3, -0.4, 0.6, 0.2};
    double current = log_psi(r);
    std::vector<double> o(map_.free_count()), d(map_.free_count()), log_psi_gradient(6), work;
    qmc::SampledIteration s;
    s.sums = qmc::DerivativeSums(map_.free_count());
    double e = 0, e2 = 0;
    for (std::size_t step = 0; kept_.size() < samples; ++step) {
      std::vector<double> q = r;
      for (double& v : q) v += gauss(random_);
      const double proposed = log_psi(q);
      if (uniform(random_) < std::exp(2 * (proposed - current))) {
        r = q;
        current = proposed;
      }
      if (step < 500 || step % 3 != 0) continue;
      walker_.set_positions(r);
      const jastrow::Result j = walker_.evaluate();
      const Outside out = outside(r);
      const double energy = qmc::kinetic_energy(out.gradient, out.laplacian, j.gradient, j.laplacian) + out.potential;
      for (std::size_t k = 0; k < 6; ++k) log_psi_gradient[k] = out.gradient[k] + j.gradient[k];
      qmc::free_derivatives(map_, walker_.parameter_derivatives(), log_psi_gradient, o, d, work);
      s.sums.add(energy, o, d);
      e += energy;
      e2 += energy * energy;
      kept_.add(r, j.total, out.gradient, out.laplacian, out.potential);
    }
    const double count = static_cast<double>(samples);
    s.energy = e / count;
    s.variance = e2 / count - s.energy * s.energy;
    s.energy_error = 2 * std::sqrt(s.variance / count);  // samples 3 steps apart: correlated, a rough factor
    return s;
  }
  qmc::Reweighted reweight(const std::vector<double>& y) override {
    judge_.set_parameters(map_.full(y));
    return kept_.reweight(judge_);
  }
  bool admissible(const std::vector<double>& y) override { return map_.admissible(map_.full(y)); }

 private:
  qmc::ParameterMap map_;
  jastrow::System system_;
  jastrow::Evaluator walker_, judge_;
  std::mt19937_64 random_{7};
  qmc::KeptConfigurations kept_;
};

TEST(Helium, EnergyGradientIsTheDerivativeOfTheReweightedEnergy) {
  HeliumSampler sampler;
  std::vector<double> x(sampler.map().free_count(), 0.0);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = 0.02 * std::sin(static_cast<double>(k) + 1.0);
  const qmc::SampledIteration s = sampler.sample(x, 2000);
  const std::vector<double> g = qmc::energy_gradient(s.sums);
  EXPECT_NEAR(sampler.reweight(x).energy(), s.energy, 1e-12);
  for (std::size_t k = 0; k < x.size(); k += 3) {
    const double h = 1e-5;
    std::vector<double> plus = x, minus = x;
    plus[k] += h;
    minus[k] -= h;
    const double difference = (sampler.reweight(plus).energy() - sampler.reweight(minus).energy()) / (2 * h);
    EXPECT_NEAR(g[k], difference, 1e-6 * (1 + std::abs(difference))) << "free parameter " << k;
  }
}

TEST(Helium, OptimisingLowersEnergyAndVarianceAndStaysAboveTheExactEnergy) {
  HeliumSampler sampler;
  qmc::OptimisationSettings settings;
  settings.iterations = 4;
  settings.samples = 2000;
  std::vector<qmc::IterationReport> reports;
  const std::vector<double> best =
      qmc::optimise(sampler, std::vector<double>(sampler.map().free_count(), 0.0), settings,
                    [&](const qmc::IterationReport& r) { reports.push_back(r); })
          .parameters;
  const qmc::SampledIteration final_run = sampler.sample(best, 4000);
  EXPECT_LT(final_run.energy + 3 * final_run.energy_error, reports[0].energy);
  EXPECT_LT(final_run.variance, 0.5 * reports[0].variance);
  EXPECT_GT(final_run.energy + 3 * final_run.energy_error, -2.903724);
  // The cusps held: the held coefficients kept.
  const std::vector<double> p = sampler.map().full(best);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[5], 0.5);
}

}  // namespace
