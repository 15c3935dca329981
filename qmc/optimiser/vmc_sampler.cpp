#include "qmc/optimiser/vmc_sampler.hpp"

#include <algorithm>

#include "qmc/optimiser/local_energy_derivatives.hpp"
#include "qmc/sampler/for_each_walker.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace qmc {

VmcSampler::VmcSampler(const Molecule& molecule, const jastrow::Description& description, const ParameterMap& map,
                       const SamplingSettings& sampling)
    : molecule_(&molecule), description_(description), map_(&map), sampling_(sampling) {}

SampledIteration VmcSampler::sample(const std::vector<double>& x, std::size_t samples) {
  const auto walkers = static_cast<std::size_t>(sampling_.walkers);
  const std::size_t per_block = walkers * static_cast<std::size_t>(sampling_.steps_per_block);
  SamplingSettings settings = sampling_;
  settings.blocks = static_cast<std::int32_t>(std::max<std::size_t>(2, (samples + per_block - 1) / per_block));
  settings.seed = sampling_.seed + runs_++;

  const jastrow::System system = jastrow_system(*molecule_, description_, map_->full(x));
  const std::size_t n = map_->free_count();
  const auto electrons = static_cast<std::size_t>(molecule_->up->count() + molecule_->down->count());
  std::vector<DerivativeSums> sums(walkers, DerivativeSums(n));
  kept_.assign(walkers, KeptConfigurations(electrons));
  struct Scratch {
    std::vector<double> o, d, work, log_psi_gradient;
  };
  std::vector<Scratch> scratch(walkers);
  last_ = run_vmc(*molecule_, &system, settings, {}, [&](std::int32_t w, Walker& walker, const LocalEnergy& e) {
    Scratch& s = scratch[static_cast<std::size_t>(w)];
    s.o.resize(n);
    s.d.resize(n);
    s.log_psi_gradient.resize(3 * electrons);
    const std::span<const double> dg = walker.determinant_gradient(), jg = walker.jastrow_gradient();
    for (std::size_t k = 0; k < 3 * electrons; ++k) s.log_psi_gradient[k] = dg[k] + jg[k];
    jastrow::Evaluator& evaluator = *walker.jastrow_evaluator();
    free_derivatives(*map_, evaluator.parameter_derivatives(), s.log_psi_gradient, s.o, s.d, s.work);
    sums[static_cast<std::size_t>(w)].add(e.total(), s.o, s.d);
    kept_[static_cast<std::size_t>(w)].add(walker.positions(), evaluator.evaluate({}, {}).total, dg,
                                           walker.determinant_laplacian(),
                                           e.electron_electron + e.electron_nucleus + e.nuclear);
  }, VmcControl{nullptr, block_end_});
  SampledIteration result;
  result.sums = DerivativeSums(n);
  for (const DerivativeSums& s : sums) result.sums.add(s);
  result.energy = last_.energy;
  result.energy_error = last_.energy_error;
  result.variance = last_.variance;
  return result;
}

Reweighted VmcSampler::reweight(const std::vector<double>& y) {
  const jastrow::System system = jastrow_system(*molecule_, description_, map_->full(y));
  const auto walkers = static_cast<std::int32_t>(kept_.size());
  std::vector<std::vector<double>> log_weights(kept_.size()), energies(kept_.size());
  for_each_walker(walkers, sampling_.threads, [&](std::int32_t w) {
    jastrow::Evaluator evaluator(system);
    kept_[static_cast<std::size_t>(w)].evaluate(evaluator, log_weights[static_cast<std::size_t>(w)],
                                                energies[static_cast<std::size_t>(w)]);
  });
  std::vector<double> all_log_weights, all_energies;
  for (std::size_t w = 0; w < kept_.size(); ++w) {
    all_log_weights.insert(all_log_weights.end(), log_weights[w].begin(), log_weights[w].end());
    all_energies.insert(all_energies.end(), energies[w].begin(), energies[w].end());
  }
  return reweighted_sums(all_log_weights, all_energies);
}

}  // namespace qmc
