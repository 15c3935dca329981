#include "qmc/sampler/vmc.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include "qmc/statistics/reblocking.hpp"

namespace qmc {
namespace {

/// Calls work(w) for every walker w, the walkers spread over `threads` threads in
/// contiguous ranges. The first exception of a thread is rethrown after all have finished.
template <class Work>
void for_each_walker(std::int32_t walkers, std::int32_t threads, const Work& work) {
  threads = std::clamp(threads, 1, walkers);
  if (threads == 1) {
    for (std::int32_t w = 0; w < walkers; ++w) work(w);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  for (std::int32_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      try {
        const std::int32_t first = walkers * t / threads, last = walkers * (t + 1) / threads;
        for (std::int32_t w = first; w < last; ++w) work(w);
      } catch (...) {
        errors[static_cast<std::size_t>(t)] = std::current_exception();
      }
    });
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

/// Steps of the warm-up between two adjustments of the step.
constexpr std::int32_t kAdjustmentInterval = 10;

}  // namespace

VmcResult run_vmc(const Molecule& molecule, const jastrow::System* jastrow, const SamplingSettings& settings,
                  const Progress& progress) {
  const std::int32_t walkers = settings.walkers;
  std::vector<std::unique_ptr<Walker>> ensemble(static_cast<std::size_t>(walkers));
  for_each_walker(walkers, settings.threads, [&](std::int32_t w) {
    ensemble[static_cast<std::size_t>(w)] =
        std::make_unique<Walker>(molecule, jastrow, settings.seed, static_cast<std::uint64_t>(w));
  });
  const std::int64_t electrons = ensemble.front()->electrons();

  // The warm-up: the step is scaled by the ratio of the acceptance to the target after
  // each interval (by at most a factor of 2 either way).
  double step = settings.step;
  std::vector<std::int64_t> accepted(static_cast<std::size_t>(walkers));
  for (std::int32_t done = 0; done < settings.warmup; done += kAdjustmentInterval) {
    const std::int32_t steps = std::min(kAdjustmentInterval, settings.warmup - done);
    for_each_walker(walkers, settings.threads, [&](std::int32_t w) {
      std::int64_t count = 0;
      for (std::int32_t s = 0; s < steps; ++s) count += ensemble[static_cast<std::size_t>(w)]->sweep(settings.moves, step);
      accepted[static_cast<std::size_t>(w)] = count;
    });
    std::int64_t total = 0;
    for (std::int64_t a : accepted) total += a;
    const double acceptance = static_cast<double>(total) / static_cast<double>(walkers * steps * electrons);
    step *= std::clamp(acceptance / settings.acceptance, 0.5, 2.0);
  }
  if (progress) progress(0, settings.blocks, {}, step);

  VmcResult result;
  result.step = step;
  std::vector<BlockSums> sums(static_cast<std::size_t>(walkers));
  double energy_total = 0, square_total = 0;
  std::int64_t accepted_total = 0, proposed_total = 0;
  for (std::int32_t block = 0; block < settings.blocks; ++block) {
    for_each_walker(walkers, settings.threads, [&](std::int32_t w) {
      Walker& walker = *ensemble[static_cast<std::size_t>(w)];
      walker.recompute();  // so that the rounding of the updates cannot accumulate
      BlockSums s;
      for (std::int32_t step_index = 0; step_index < settings.steps_per_block; ++step_index) {
        s.accepted += walker.sweep(settings.moves, step);
        s.proposed += walker.electrons();
        const double e = walker.local_energy().total();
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
