#include "qmc/sampler/vmc.hpp"

#include <algorithm>
#include <memory>
#include <span>

#include "qmc/sampler/for_each_walker.hpp"
#include "qmc/statistics/reblocking.hpp"

namespace qmc {
namespace {

/// Steps of the warm-up between two adjustments of the step.
constexpr std::int32_t kAdjustmentInterval = 10;

}  // namespace

VmcResult run_vmc(const Molecule& molecule, const jastrow::System* jastrow, const SamplingSettings& settings,
                  const Progress& progress, const SampleObserver& observe, const VmcControl& control) {
  const std::int32_t walkers = settings.walkers;
  const SamplerState* resume = control.resume;
  std::vector<std::unique_ptr<Walker>> ensemble(static_cast<std::size_t>(walkers));
  for_each_walker(walkers, settings.threads, [&](std::int32_t w) {
    const auto k = static_cast<std::size_t>(w);
    ensemble[k] = std::make_unique<Walker>(molecule, jastrow, settings.seed, static_cast<std::uint64_t>(w));
    if (resume != nullptr) {
      const auto n = static_cast<std::size_t>(3 * resume->electrons);
      ensemble[k]->restore(std::span(resume->positions).subspan(k * n, n), resume->streams[k]);
    }
  });
  const std::int64_t electrons = ensemble.front()->electrons();

  VmcResult result;
  double energy_total = 0, square_total = 0;
  std::int64_t accepted_total = 0, proposed_total = 0;
  const auto state = [&](std::int32_t done) {
    SamplerState s;
    s.blocks_done = done;
    s.step = result.step;
    s.walkers = walkers;
    s.electrons = static_cast<std::int32_t>(electrons);
    s.positions.reserve(static_cast<std::size_t>(walkers * electrons * 3));
    for (const std::unique_ptr<Walker>& walker : ensemble) {
      s.positions.insert(s.positions.end(), walker->positions().begin(), walker->positions().end());
      s.streams.push_back(walker->random_state());
    }
    s.block_energies = result.block_energies;
    s.energy_total = energy_total;
    s.square_total = square_total;
    s.samples = result.samples;
    s.accepted = accepted_total;
    s.proposed = proposed_total;
    return s;
  };
  const auto block_end = [&](std::int32_t done) {
    if (control.block_end) control.block_end(done, [&, done] { return state(done); });
  };

  std::int32_t first_block = 0;
  if (resume != nullptr) {
    result.step = resume->step;
    result.block_energies = resume->block_energies;
    result.samples = resume->samples;
    energy_total = resume->energy_total;
    square_total = resume->square_total;
    accepted_total = resume->accepted;
    proposed_total = resume->proposed;
    first_block = resume->blocks_done;
  } else {
    // The warm-up: the step is scaled by the ratio of the acceptance to the target after
    // each interval (by at most a factor of 2 either way).
    double step = settings.step;
    std::vector<std::int64_t> accepted(static_cast<std::size_t>(walkers));
    for (std::int32_t done = 0; done < settings.warmup; done += kAdjustmentInterval) {
      const std::int32_t steps = std::min(kAdjustmentInterval, settings.warmup - done);
      for_each_walker(walkers, settings.threads, [&](std::int32_t w) {
        std::int64_t count = 0;
        for (std::int32_t s = 0; s < steps; ++s)
          count += ensemble[static_cast<std::size_t>(w)]->sweep(settings.moves, step);
        accepted[static_cast<std::size_t>(w)] = count;
      });
      std::int64_t total = 0;
      for (std::int64_t a : accepted) total += a;
      const double acceptance = static_cast<double>(total) / static_cast<double>(walkers * steps * electrons);
      step *= std::clamp(acceptance / settings.acceptance, 0.5, 2.0);
    }
    result.step = step;
    if (progress) progress(0, settings.blocks, {}, step);
    block_end(0);
  }

  const double step = result.step;
  std::vector<BlockSums> sums(static_cast<std::size_t>(walkers));
  for (std::int32_t block = first_block; block < settings.blocks; ++block) {
    for_each_walker(walkers, settings.threads, [&](std::int32_t w) {
      Walker& walker = *ensemble[static_cast<std::size_t>(w)];
      walker.recompute();  // so that the rounding of the updates cannot accumulate
      BlockSums s;
      for (std::int32_t step_index = 0; step_index < settings.steps_per_block; ++step_index) {
        s.accepted += walker.sweep(settings.moves, step);
        s.proposed += walker.electrons();
        const LocalEnergy local = walker.local_energy();
        if (observe) observe(w, walker, local);
        const double e = local.total();
        s.energy += e;
        s.energy_square += e * e;
        ++s.samples;
      }
      sums[static_cast<std::size_t>(w)] = s;
    });
    BlockSums b;
    for (const BlockSums& s : sums) {
      b.energy += s.energy;
      b.energy_square += s.energy_square;
      b.samples += s.samples;
      b.accepted += s.accepted;
      b.proposed += s.proposed;
    }
    result.block_energies.push_back(b.energy / static_cast<double>(b.samples));
    energy_total += b.energy;
    square_total += b.energy_square;
    result.samples += b.samples;
    accepted_total += b.accepted;
    proposed_total += b.proposed;
    if (progress) progress(block + 1, settings.blocks, result.block_energies, step);
    if (block + 1 < settings.blocks) block_end(block + 1);
  }
  const MeanEstimate estimate = estimate_mean(result.block_energies);
  result.energy = estimate.mean;
  result.energy_error = estimate.error;
  result.error_converged = estimate.converged;
  const double n = static_cast<double>(result.samples);
  const double mean = energy_total / n;
  result.variance = square_total / n - mean * mean;
  result.acceptance = static_cast<double>(accepted_total) / static_cast<double>(proposed_total);
  return result;
}

}  // namespace qmc
