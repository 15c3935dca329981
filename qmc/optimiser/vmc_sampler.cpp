/*
 * Runs variational Monte Carlo at given Jastrow parameters and turns each sample into three
 * per-walker records: derivative sums, a local energy and a kept configuration. The sums and
 * energies are gathered across ranks at the end of sample, while the configurations stay in kept_
 * on their own rank. A later reweight evaluates those configurations with other parameters instead
 * of sampling again, so it needs a completed sample first and refers to the latest run.
 * Walker-indexed arrays are laid out walker by walker, each walker's steps contiguous, which
 * iteration_error and the gathers rely on.
 */
#include "qmc/optimiser/vmc_sampler.hpp"

#include <algorithm>
#include <cmath>

#include <jastrow/error.hpp>

#include "qmc/optimiser/local_energy_derivatives.hpp"
#include "qmc/sampler/for_each_walker.hpp"
#include "qmc/statistics/reblocking.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace qmc {

// Expects walkers and steps of at least 1, since both end up as divisors, and energies[w * steps +
// t] for step t of walker w.
IterationError iteration_error(std::span<const double> energies, std::size_t walkers, std::size_t steps) {
  // The walkers' mean at each step, reblocked.
  std::vector<double> step_means(steps, 0.0);
  for (std::size_t w = 0; w < walkers; ++w)
    for (std::size_t t = 0; t < steps; ++t) step_means[t] += energies[w * steps + t];
  for (double& mean : step_means) mean /= static_cast<double>(walkers);
  const MeanEstimate reblocked = estimate_mean(step_means);
  // The means of batches of each walker's steps, kIterationBatches of them at least: the
  // walkers are independent, so with that many walkers their means alone give the error,
  // whatever the correlation of the steps; with fewer each walker's steps are cut in turn.
  const std::size_t per_walker = std::min(steps, (kIterationBatches + walkers - 1) / walkers);
  // The division drops a remainder: 10 walkers of 350 steps give per_walker = (32 + 9) / 10 = 4
  // and length = 87, so 40 batches are made and each walker's last 2 steps enter no batch.
  const std::size_t length = steps / per_walker;
  std::vector<double> batches;
  for (std::size_t w = 0; w < walkers; ++w)
    for (std::size_t b = 0; b < per_walker; ++b) {
      double sum = 0;
      for (std::size_t t = b * length; t < (b + 1) * length; ++t) sum += energies[w * steps + t];
      batches.push_back(sum / static_cast<double>(length));
    }
  double mean = 0, squares = 0;
  for (double b : batches) mean += b;
  mean /= static_cast<double>(batches.size());
  for (double b : batches) squares += (b - mean) * (b - mean);
  const auto n = static_cast<double>(batches.size());
  // The standard error of the mean of n batches. A single batch has no spread, so it gives 0 and
  // the maximum below falls back on the reblocked error.
  const double batched = n > 1 ? std::sqrt(squares / (n * (n - 1))) : 0.0;
  return {std::max(reblocked.error, batched), reblocked.converged};
}

// The molecule and the parameter map are held by pointer and must outlive the sampler; the
// description and the settings are stored as members.
VmcSampler::VmcSampler(const Molecule& molecule, const jastrow::Description& description, const ParameterMap& map,
                       const SamplingSettings& sampling)
    : molecule_(&molecule), description_(description), map_(&map), sampling_(sampling) {}

SampledIteration VmcSampler::sample(const std::vector<double>& x, std::size_t samples) {
  const auto walkers = static_cast<std::size_t>(sampling_.walkers);
  const std::size_t per_block = walkers * static_cast<std::size_t>(sampling_.steps_per_block);
  SamplingSettings settings = sampling_;
  // Rounds up to whole blocks: 20 000 samples with 60 walkers and 50 steps per block give 22 999 /
  // 3000 = 7 blocks, so 21 000 samples are taken.
  settings.blocks = static_cast<std::int32_t>(std::max<std::size_t>(2, (samples + per_block - 1) / per_block));
  // The counter advances before the run starts, so a run stopped by an exception has still used
  // its seed; set_runs puts the counter back.
  settings.seed = sampling_.seed + runs_++;
  kept_per_walker_ = static_cast<std::size_t>(settings.blocks) * static_cast<std::size_t>(settings.steps_per_block);

  const Ranks& ranks = sampling_ranks(sampling_);
  const WalkerRange mine = ranks.walkers(sampling_.walkers);
  const auto local = static_cast<std::size_t>(mine.count());
  // Walkers are numbered over the whole run, but this rank's arrays start at its first walker, so
  // each index is shifted before use.
  const auto at = [&](std::int32_t w) { return static_cast<std::size_t>(w - mine.first); };
  const jastrow::System system = jastrow_system(*molecule_, description_, map_->full(x));
  const std::size_t n = map_->free_count();
  const auto electrons = static_cast<std::size_t>(molecule_->up->count() + molecule_->down->count());
  std::vector<DerivativeSums> sums(local, DerivativeSums(n));
  // Replaces the configurations of the previous run, so reweight refers to this one from here on.
  kept_.assign(local, KeptConfigurations(electrons));
  struct Scratch {
    std::vector<double> o, d, work, log_psi_gradient;
  };
  std::vector<Scratch> scratch(local);
  // Each walker's local energies in the order sampled, for the error bar.
  std::vector<double> energies(local * kept_per_walker_);
  std::vector<std::size_t> sampled(local, 0);
  // The callback writes only to slots of walker w, so walkers handled by different threads need no
  // lock here.
  last_ = run_vmc(*molecule_, &system, settings, {}, [&](std::int32_t w, Walker& walker, const LocalEnergy& e) {
    Scratch& s = scratch[at(w)];
    s.o.resize(n);
    s.d.resize(n);
    s.log_psi_gradient.resize(3 * electrons);
    const std::span<const double> dg = walker.determinant_gradient(), jg = walker.jastrow_gradient();
    // The logarithm of the determinant and Jastrow product is a sum, so the two gradients add
    // component by component, three for each electron.
    for (std::size_t k = 0; k < 3 * electrons; ++k) s.log_psi_gradient[k] = dg[k] + jg[k];
    jastrow::Evaluator& evaluator = *walker.jastrow_evaluator();
    free_derivatives(*map_, evaluator.parameter_derivatives(), s.log_psi_gradient, s.o, s.d, s.work);
    sums[at(w)].add(e.total(), s.o, s.d);
    // sampled counts the walker's samples so far and so gives the next place in its row. The row
    // has kept_per_walker_ places; more samples than that would run into the next walker's row.
    energies[at(w) * kept_per_walker_ + sampled[at(w)]++] = e.total();
    // Stores the Jastrow total at the sampled parameters along with the determinant derivatives
    // and potential energy, which a change of Jastrow parameters leaves alone. That is why
    // reweight needs only a Jastrow evaluator for the new parameters.
    kept_[at(w)].add(walker.positions(), evaluator.evaluate({}, {}).total, dg, walker.determinant_laplacian(),
                     e.electron_electron + e.electron_nucleus + e.nuclear);
  }, VmcControl{nullptr, block_end_});
  // Every walker's sums on every rank, merged in walker order.
  SampledIteration result;
  result.sums = DerivativeSums(n);
  const std::size_t width = result.sums.packed_size();
  std::vector<double> packed(local * width);
  for (std::size_t k = 0; k < local; ++k) sums[k].pack(std::span(packed).subspan(k * width, width));
  const std::vector<double> all = ranks.gather_walkers(packed, sampling_.walkers, width);
  // Floating-point sums depend on the order of addition, so the rows are added by walker number
  // rather than as partial sums of each rank.
  for (std::size_t w = 0; w < walkers; ++w) result.sums.add_packed(std::span(all).subspan(w * width, width));
  result.energy = last_.energy;
  result.variance = last_.variance;
  const std::vector<double> all_energies = ranks.gather_walkers(energies, sampling_.walkers, kept_per_walker_);
  const IterationError error = iteration_error(all_energies, walkers, kept_per_walker_);
  result.energy_error = error.error;
  result.error_converged = error.converged;
  return result;
}

// Takes its layout from kept_ and kept_per_walker_, which sample sets, and the same share of
// walkers per rank as that run.
Reweighted VmcSampler::reweight(const std::vector<double>& y) {
  const jastrow::System system = jastrow_system(*molecule_, description_, map_->full(y));
  const Ranks& ranks = sampling_ranks(sampling_);
  const WalkerRange mine = ranks.walkers(sampling_.walkers);
  // Each of this rank's walkers' configurations, in walker order and in the order kept.
  const std::size_t kept = kept_per_walker_;
  std::vector<double> log_weights(kept_.size() * kept), energies(kept_.size() * kept);
  for_each_walker(mine.first, mine.last, sampling_.threads, [&](std::int32_t w) {
    const auto k = static_cast<std::size_t>(w - mine.first);
    jastrow::Evaluator evaluator(system);
    std::vector<double> walker_log_weights, walker_energies;
    kept_[k].evaluate(evaluator, walker_log_weights, walker_energies);
    // The copies below assume exactly this many entries: more would overwrite the next walker's
    // slot, fewer would leave zeros that count as samples.
    if (walker_log_weights.size() != kept)
      throw jastrow::UsageError("reweighting: expected " + std::to_string(kept) + " configurations of walker " +
                                std::to_string(w) + ", found " + std::to_string(walker_log_weights.size()));
    const auto offset = static_cast<std::ptrdiff_t>(k * kept);
    std::copy(walker_log_weights.begin(), walker_log_weights.end(), log_weights.begin() + offset);
    std::copy(walker_energies.begin(), walker_energies.end(), energies.begin() + offset);
  });
  // Both gathers use the same walker order and width, so entry i of the weights and entry i of the
  // energies belong to the same configuration.
  return reweighted_sums(ranks.gather_walkers(log_weights, sampling_.walkers, kept),
                         ranks.gather_walkers(energies, sampling_.walkers, kept));
}

}  // namespace qmc
