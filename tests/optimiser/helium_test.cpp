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

#include "qmc/optimiser/derivative_sums.hpp"
#include "qmc/optimiser/linear_method.hpp"
#include "qmc/optimiser/local_energy_derivatives.hpp"
#include "qmc/optimiser/optimisation.hpp"
#include "qmc/optimiser/parameter_map.hpp"

namespace {

constexpr double zeta = 2.0;  // the orbital exponent

// One electron of each spin and order 4 in each expansion; start_coefficients() and the last test
// derive their indices from these orders.
jastrow::Description helium() {
  jastrow::Description d;
  d.electrons = 2;
  d.spin_up = 1;
  d.nucleus_types = {1};
  d.kappa = 1.0;
  d.electron_nucleus_order = d.electron_electron_order = d.three_body_order = 4;
  return d;
}

// The electron-nucleus group takes indices 0 to 4 at order 4, so the electron-electron group
// begins at 4 + 1 = 5. All other coefficients start at zero.
std::vector<double> start_coefficients(const jastrow::Description& d) {
  std::vector<double> p(static_cast<std::size_t>(jastrow::parameter_count(d)), 0.0);
  p[static_cast<std::size_t>(d.electron_nucleus_order) + 1] = 0.5;  // b_1: the 1/2 cusp
  return p;
}

/// One configuration's local energy and ln |Psi| with the evaluator's current parameters;
/// the gradient of ln Psi in `log_psi_gradient` (6 values).
struct Local {
  double energy = 0, log_psi = 0;
  std::vector<double> log_psi_gradient = std::vector<double>(6);
};

// Adds the orbitals to J by hand, with the nucleus at the origin: no electron may sit there, nor
// both at one point. It leaves `ev` at `r`, which sample() needs when it asks for parameter
// derivatives.
Local local(jastrow::Evaluator& ev, const std::vector<double>& r) {
  ev.set_positions(r);
  const jastrow::Result j = ev.evaluate();
  Local l;
  double kinetic = 0, potential = 0;
  l.log_psi = j.total;
  for (std::size_t i = 0; i < 2; ++i) {
    const double* x = &r[3 * i];
    const double ri = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    l.log_psi -= zeta * ri;
    double g2 = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      l.log_psi_gradient[3 * i + c] = -zeta * x[c] / ri + j.gradient[3 * i + c];
      g2 += l.log_psi_gradient[3 * i + c] * l.log_psi_gradient[3 * i + c];
    }
    // (lapl Psi) / Psi is lapl ln Psi + |grad ln Psi|^2, and -zeta r has the Laplacian -2 zeta /
    // r. With J = 0 an electron gives -4 / r + 4; half of that negated, plus the potential -2 / r,
    // is -2 at any distance, so the divergence at the nucleus cancels.
    kinetic += -2 * zeta / ri + j.laplacian[i] + g2;
    potential -= 2 / ri;
  }
  const double dx = r[0] - r[3], dy = r[1] - r[4], dz = r[2] - r[5];
  potential += 1 / std::sqrt(dx * dx + dy * dy + dz * dz);
  l.energy = -0.5 * kinetic + potential;
  return l;
}

// sample() walks with `walker_` and keeps its configurations with their ln |Psi|; reweight()
// judges other parameters on those same configurations with `judge_`. A sample() must therefore
// come before a reweight().
class HeliumSampler : public qmc::Sampler {
 public:
  HeliumSampler() : map_(helium(), start_coefficients(helium())), system_(helium(), {0, 0, 0}, map_.origin()),
                    walker_(system_), judge_(system_) {}
  const qmc::ParameterMap& map() const { return map_; }

  qmc::SampledIteration sample(const std::vector<double>& x, std::size_t samples) override {
    walker_.set_parameters(map_.full(x));
    configurations_.clear();
    log_psi_.clear();
    std::normal_distribution<double> gauss(0.0, 0.6);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> r{0.5, 0.1, -0.3, -0.4, 0.6, 0.2};
    double current = local(walker_, r).log_psi;
    std::vector<double> o(map_.free_count()), d(map_.free_count()), work;
    qmc::SampledIteration s;
    s.sums = qmc::DerivativeSums(map_.free_count());
    double e = 0, e2 = 0;
    for (std::size_t step = 0; configurations_.size() < samples; ++step) {
      std::vector<double> q = r;
      for (double& v : q) v += gauss(random_);
      const double proposed = local(walker_, q).log_psi;
      // Metropolis step for |Psi|^2 with a symmetric proposal: a rise in ln |Psi| is always taken,
      // a fall of 0.5 with probability exp(-1) = 0.37.
      if (uniform(random_) < std::exp(2 * (proposed - current))) {
        r = q;
        current = proposed;
      }
      // The first 500 steps let the walk forget its start. Then every third step counts, moved or
      // not: 501, 504 and so on.
      if (step < 500 || step % 3 != 0) continue;
      // After a rejected move the walker still stands at `q`, so it is brought back to `r` before
      // its derivatives are read.
      const Local l = local(walker_, r);
      qmc::free_derivatives(map_, walker_.parameter_derivatives(), l.log_psi_gradient, o, d, work);
      s.sums.add(l.energy, o, d);
      e += l.energy;
      e2 += l.energy * l.energy;
      configurations_.push_back(r);
      log_psi_.push_back(l.log_psi);
    }
    const double count = static_cast<double>(samples);
    s.energy = e / count;
    s.variance = e2 / count - s.energy * s.energy;
    s.energy_error = 2 * std::sqrt(s.variance / count);  // samples 3 steps apart: correlated, a rough factor
    return s;
  }
  qmc::Reweighted reweight(const std::vector<double>& y) override {
    judge_.set_parameters(map_.full(y));
    qmc::Reweighted w;
    for (std::size_t k = 0; k < configurations_.size(); ++k) {
      const Local l = local(judge_, configurations_[k]);
      // The weight is the ratio of |Psi|^2 under `y` to that under the sampled parameters; for
      // equal parameters it is 1.
      w.add(std::exp(2 * (l.log_psi - log_psi_[k])), l.energy);
    }
    return w;
  }
  bool admissible(const std::vector<double>& y) override { return map_.admissible(map_.full(y)); }

 private:
  // Members are built in this order: `system_` takes its coefficients from `map_`, and both
  // evaluators take `system_`.
  qmc::ParameterMap map_;
  jastrow::System system_;
  jastrow::Evaluator walker_, judge_;
  // Seeded once and not reset by sample(), so a test repeats exactly while successive samples
  // within it differ.
  std::mt19937_64 random_{7};
  std::vector<std::vector<double>> configurations_;
  std::vector<double> log_psi_;
};

TEST(Helium, EnergyGradientIsTheDerivativeOfTheReweightedEnergy) {
  HeliumSampler sampler;
  std::vector<double> x(sampler.map().free_count(), 0.0);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = 0.02 * std::sin(static_cast<double>(k) + 1.0);
  const qmc::SampledIteration s = sampler.sample(x, 2000);
  const std::vector<double> g = qmc::energy_gradient(s.sums);
  // At the sampled parameters the weights are 1, so the plain mean must come back.
  EXPECT_NEAR(sampler.reweight(x).energy(), s.energy, 1e-12);
  for (std::size_t k = 0; k < x.size(); k += 3) {
    const double h = 1e-5;
    std::vector<double> plus = x, minus = x;
    plus[k] += h;
    minus[k] -= h;
    // Both energies use the same configurations, so the sampling noise does not swamp the small
    // difference.
    const double difference = (sampler.reweight(plus).energy() - sampler.reweight(minus).energy()) / (2 * h);
    EXPECT_NEAR(g[k], difference, 1e-6 * (1 + std::abs(difference))) << "free parameter " << k;
  }
}

TEST(Helium, AnOptimisationLowersTheEnergyAndTheVarianceAndStaysAboveTheExactEnergy) {
  HeliumSampler sampler;
  qmc::OptimisationSettings settings;
  settings.iterations = 4;
  settings.samples = 2000;
  std::vector<qmc::IterationReport> reports;
  const std::vector<double> best = qmc::optimise(sampler, std::vector<double>(sampler.map().free_count(), 0.0),
                                                 settings, [&](const qmc::IterationReport& r) { reports.push_back(r); });
  // Fresh configurations, not those the optimisation was steered by.
  const qmc::SampledIteration final_run = sampler.sample(best, 4000);
  EXPECT_LT(final_run.energy + 3 * final_run.energy_error, reports[0].energy);
  EXPECT_LT(final_run.variance, 0.5 * reports[0].variance);
  // The true mean cannot lie below the exact energy, but a finite sample's can, hence the margin
  // of three errors.
  EXPECT_GT(final_run.energy + 3 * final_run.energy_error, -2.903724);
  // The cusps held: the held coefficients kept.
  const std::vector<double> p = sampler.map().full(best);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[5], 0.5);
}

}  // namespace
