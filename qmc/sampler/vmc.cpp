#include "qmc/sampler/vmc.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "qmc/parallel/serial_ranks.hpp"
#include "qmc/parallel/shared_failure.hpp"
#include "qmc/sampler/for_each_walker.hpp"
#include "qmc/sampler/stream_packing.hpp"
#include "qmc/statistics/reblocking.hpp"

namespace qmc {
namespace {

/// Steps of the warm-up between two adjustments of the step.
constexpr std::int32_t kAdjustmentInterval = 10;

/// A walker's number that is not finite, with the walker and its step: a failure of the run.
[[noreturn]] void fail_at(const NotFinite& failure, std::int32_t walker, const std::string& step) {
  std::string where = "walker " + std::to_string(walker);
  if (failure.electron() >= 0) where += ", electron " + std::to_string(failure.electron() + 1);
  throw std::runtime_error(where + ", " + step + ": " + failure.what());
}

}  // namespace

double target_acceptance(const SamplingSettings& settings) {
  if (settings.acceptance > 0) return settings.acceptance;
  return settings.moves == MoveKind::scaled ? kScaledAcceptance : kDriftAcceptance;
}

const Ranks& sampling_ranks(const SamplingSettings& settings) {
  return settings.ranks != nullptr ? *settings.ranks : this_process_alone();
}

VmcResult run_vmc(const Molecule& molecule, const jastrow::System* jastrow, const SamplingSettings& settings,
                  const Progress& progress, const SampleObserver& observe, const VmcControl& control) {
  const Ranks& ranks = sampling_ranks(settings);
  const std::int32_t walkers = settings.walkers;
  const WalkerRange mine = ranks.walkers(walkers);
  const auto at = [&](std::int32_t w) { return static_cast<std::size_t>(w - mine.first); };
  std::vector<std::unique_ptr<Walker>> ensemble(static_cast<std::size_t>(mine.count()));
  std::exception_ptr failure;
  try {
    for_each_walker(mine.first, mine.last, settings.threads, [&](std::int32_t w) {
      ensemble[at(w)] = std::make_unique<Walker>(molecule, jastrow, settings.seed, static_cast<std::uint64_t>(w));
      if (const SamplerState* resume = control.resume) {
        const auto n = static_cast<std::size_t>(3 * resume->electrons), k = static_cast<std::size_t>(w);
        ensemble[at(w)]->restore(std::span(resume->positions).subspan(k * n, n), resume->streams[k]);
      }
    });
  } catch (...) {
    failure = std::current_exception();
  }
  share_failures(ranks, failure);
  const std::int64_t electrons = molecule.up->count() + molecule.down->count();

  VmcResult result;
  double energy_total = 0, square_total = 0;
  std::int64_t accepted_total = 0, proposed_total = 0;
  // The sampler's state, every walker's gathered from every rank (a collective).
  const auto state = [&](std::int32_t done) {
    const auto width = static_cast<std::size_t>(3 * electrons);
    std::vector<double> positions, streams(kStreamWidth * static_cast<std::size_t>(mine.count()));
    positions.reserve(width * static_cast<std::size_t>(mine.count()));
    for (std::int32_t w = mine.first; w < mine.last; ++w) {
      const Walker& walker = *ensemble[at(w)];
      positions.insert(positions.end(), walker.positions().begin(), walker.positions().end());
      pack(walker.random_state(), &streams[kStreamWidth * at(w)]);
    }
    SamplerState s;
    s.blocks_done = done;
    s.step = result.step;
    s.walkers = walkers;
    s.electrons = static_cast<std::int32_t>(electrons);
    s.positions = ranks.gather_walkers(positions, walkers, width);
    const std::vector<double> all_streams = ranks.gather_walkers(streams, walkers, kStreamWidth);
    for (std::size_t k = 0; k < all_streams.size(); k += kStreamWidth) s.streams.push_back(unpack(&all_streams[k]));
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

  std::int32_t first = 0;  // the first block to sample
  if (const SamplerState* resume = control.resume) {
    result.step = resume->step;
    result.block_energies = resume->block_energies;
    result.samples = resume->samples;
    energy_total = resume->energy_total;
    square_total = resume->square_total;
    accepted_total = resume->accepted;
    proposed_total = resume->proposed;
    first = resume->blocks_done;
  } else {
    // The warm-up: the step is scaled by the ratio of the acceptance to the target after
    // each interval (by at most a factor of 2 either way). The counts travel as doubles,
    // which hold them exactly (they are far below 2^53).
    double step = settings.step;
    std::vector<double> accepted(static_cast<std::size_t>(mine.count()));
    for (std::int32_t done = 0; done < settings.warmup; done += kAdjustmentInterval) {
      const std::int32_t steps = std::min(kAdjustmentInterval, settings.warmup - done);
      for_each_walker(mine.first, mine.last, settings.threads, [&](std::int32_t w) {
        std::int64_t count = 0;
        for (std::int32_t s = 0; s < steps; ++s) {
          try {
            count += ensemble[at(w)]->sweep(settings.moves, step);
          } catch (const NotFinite& not_finite) {
            fail_at(not_finite, w, "step " + std::to_string(done + s + 1) + " of the warm-up");
          }
        }
        accepted[at(w)] = static_cast<double>(count);
      });
      std::int64_t total = 0;
      for (double a : ranks.gather_walkers(accepted, walkers, 1)) total += static_cast<std::int64_t>(a);
      const double acceptance = static_cast<double>(total) / static_cast<double>(walkers * steps * electrons);
      step *= std::clamp(acceptance / target_acceptance(settings), 0.5, 2.0);
    }
    result.step = step;
    if (progress) progress(0, settings.blocks, {}, step);
    block_end(0);
  }
  const double step = result.step;
  // Each walker's block sums, as kBlockSumsWidth doubles (energy, energy_square, samples,
  // accepted, proposed) per block, gathered from every rank and added in walker order. The
  // walkers make `group` blocks between two gathers (about kGathersPerRun in a run, as
  // often as the program shows its progress): every gather waits for the slowest rank, and
  // with fewer of them the ranks' speeds, which a shared machine varies, even out in
  // between. A walker's blocks come in the same order either way, so the numbers do not
  // depend on the group. A run watched at its blocks' ends (checkpoints) gathers after every
  // block.
  constexpr std::size_t kBlockSumsWidth = 5;
  constexpr std::int32_t kGathersPerRun = 10;
  const std::int32_t group =
      control.block_end ? 1 : std::max(1, (settings.blocks + kGathersPerRun - 1) / kGathersPerRun);
  std::vector<double> sums;
  for (std::int32_t first_block = first; first_block < settings.blocks; first_block += group) {
    const std::int32_t blocks = std::min(group, settings.blocks - first_block);
    const std::size_t width = kBlockSumsWidth * static_cast<std::size_t>(blocks);
    sums.assign(width * static_cast<std::size_t>(mine.count()), 0.0);
    for_each_walker(mine.first, mine.last, settings.threads, [&](std::int32_t w) {
      Walker& walker = *ensemble[at(w)];
      for (std::int32_t block = 0; block < blocks; ++block) {
        walker.recompute();  // so that the rounding of the updates cannot accumulate
        BlockSums s;
        for (std::int32_t step_index = 0; step_index < settings.steps_per_block; ++step_index) {
          LocalEnergy local;
          try {
            s.accepted += walker.sweep(settings.moves, step);
            local = walker.local_energy();
          } catch (const NotFinite& not_finite) {
            fail_at(not_finite, w,
                    "step " + std::to_string(step_index + 1) + " of block " + std::to_string(first_block + block + 1));
          }
          s.proposed += walker.electrons();
          if (observe) observe(w, walker, local);
          const double e = local.total();
          s.energy += e;
          s.energy_square += e * e;
          ++s.samples;
        }
        double* out = &sums[width * at(w) + kBlockSumsWidth * static_cast<std::size_t>(block)];
        out[0] = s.energy;
        out[1] = s.energy_square;
        out[2] = static_cast<double>(s.samples);
        out[3] = static_cast<double>(s.accepted);
        out[4] = static_cast<double>(s.proposed);
      }
    });
    const std::vector<double> all = ranks.gather_walkers(sums, walkers, width);
    for (std::int32_t block = 0; block < blocks; ++block) {
      BlockSums b;
      for (std::size_t k = kBlockSumsWidth * static_cast<std::size_t>(block); k < all.size(); k += width) {
        b.energy += all[k];
        b.energy_square += all[k + 1];
        b.samples += static_cast<std::int64_t>(all[k + 2]);
        b.accepted += static_cast<std::int64_t>(all[k + 3]);
        b.proposed += static_cast<std::int64_t>(all[k + 4]);
      }
      result.block_energies.push_back(b.energy / static_cast<double>(b.samples));
      energy_total += b.energy;
      square_total += b.energy_square;
      result.samples += b.samples;
      accepted_total += b.accepted;
      proposed_total += b.proposed;
      if (progress) progress(first_block + block + 1, settings.blocks, result.block_energies, step);
    }
    if (first_block + blocks < settings.blocks) block_end(first_block + blocks);
  }
  const MeanEstimate estimate = estimate_mean(result.block_energies);
  result.energy = estimate.mean;
  result.energy_error = estimate.error;
  result.error_converged = estimate.converged;
  const double n = static_cast<double>(result.samples);
  const double mean = energy_total / n;
  result.variance = square_total / n - mean * mean;
  // A local energy that never changes (an exact wave function) has no correlation to measure.
  result.autocorrelation = result.variance > 0 ? n * result.energy_error * result.energy_error / result.variance : 0.0;
  result.acceptance = static_cast<double>(accepted_total) / static_cast<double>(proposed_total);
  if (control.finish != nullptr) *control.finish = state(settings.blocks);
  return result;
}

}  // namespace qmc
