#include "qmc/sampler/dmc.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <span>

#include "qmc/parallel/shared_failure.hpp"
#include "qmc/sampler/for_each_walker.hpp"
#include "qmc/sampler/stream_packing.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/sampler/walker_threads.hpp"
#include "qmc/statistics/reblocking.hpp"

namespace qmc {
namespace {

/// A walker's terms of one generation, as doubles gathered from every rank: its number
/// (two halves of 32 bits), its local energy before and after the moves, the moves
/// accepted, the node crossings refused, the squared displacements proposed and accepted,
/// and the uniform number that decides its branching.
constexpr std::size_t kRecordWidth = 11;
enum Record : std::size_t { kNumberHigh, kNumberLow, kEnergyBefore, kEnergyAfter, kAccepted, kCrossings,
                            kProposedSquare, kAcceptedSquare, kUniform, kFailure, kFailedElectron };

/// What was not finite at a walker (NotFinite::quantity()), as a record holds it: 0 none.
constexpr const char* kFailures[] = {"", "drift", "position", "local energy"};
int failure_code(const std::string& quantity) {
  for (int k = 1; k < 4; ++k)
    if (quantity == kFailures[k]) return k;
  return 3;
}

std::uint64_t number_of(const double* record) {
  return (static_cast<std::uint64_t>(record[kNumberHigh]) << 32) | static_cast<std::uint64_t>(record[kNumberLow]);
}

/// SplitMix64's finaliser: a bijection of 64-bit words that mixes every bit into every other.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

/// A walker of this rank's part of the population and its local energy there.
struct Member {
  std::unique_ptr<Walker> walker;
  double energy = 0;
};

}  // namespace

std::string population_failure(std::int64_t population, std::int32_t target, std::int64_t generation, double tau,
                               std::int64_t walker, double weight) {
  const std::int64_t most = static_cast<std::int64_t>(kPopulationFactor) * target;
  const std::int64_t least = std::max<std::int64_t>(1, target / kPopulationFactor);
  if (population >= least && population <= most) return {};
  return "expected a DMC population of " + std::to_string(least) + " to " + std::to_string(most) +
         " walkers (within a factor " + std::to_string(kPopulationFactor) + " of the target " +
         std::to_string(target) + "), found " + std::to_string(population) + " at generation " +
         std::to_string(generation) + " of time step " + number_text(tau) + " (" +
         (population > most ? "an explosion" : "a collapse") + "; walker " + std::to_string(walker) +
         " had the largest weight, " + number_text(weight) + ")";
}

std::uint64_t child_number(std::uint64_t parent, std::uint64_t generation, std::uint64_t child) {
  return mix(mix(mix(parent) ^ generation) ^ child) | (1ULL << 63);
}

DmcResult run_dmc(const Molecule& molecule, const jastrow::System* jastrow, const DmcSettings& settings,
                  const SamplingSettings& sampling, const SamplerState& start, double start_energy,
                  const DmcProgress& progress) {
  const Ranks& ranks = sampling_ranks(sampling);
  const int rank = ranks.rank(), size = ranks.size();
  const std::int32_t electrons = molecule.up->count() + molecule.down->count();
  const auto width = static_cast<std::size_t>(3 * electrons);
  const std::int32_t target = settings.walkers;
  const std::int32_t threads = sampling.threads;
  const std::uint64_t seed = sampling.seed;

  // The start: walker k of the target is VMC walker k mod W with its stream (k < W) or a
  // child of it (k >= W).
  std::int32_t total = target;
  // Every rank's contiguous range of the population, in rank order: balanced at the start
  // and at every block's end, each rank's walkers and their children in between.
  std::vector<WalkerRange> ranges(static_cast<std::size_t>(size));
  for (int r = 0; r < size; ++r) ranges[static_cast<std::size_t>(r)] = rank_walkers(total, r, size);
  WalkerRange mine = ranges[static_cast<std::size_t>(rank)];
  std::vector<Member> members(static_cast<std::size_t>(mine.count()));
  std::vector<std::unique_ptr<Walker>> spares;
  WalkerThreads pool(threads);
  std::exception_ptr failure;
  try {
    for_each_walker(mine.first, mine.last, threads, [&](std::int32_t k) {
      const std::int32_t source = k % start.walkers, copy = k / start.walkers;
      RandomStream stream(seed, static_cast<std::uint64_t>(source));
      stream.restore(start.streams[static_cast<std::size_t>(source)]);
      if (copy > 0)
        stream = RandomStream(seed, child_number(static_cast<std::uint64_t>(source), 0, static_cast<std::uint64_t>(copy)));
      auto walker = std::make_unique<Walker>(molecule, jastrow, seed, stream.walker());
      walker->restore(std::span(start.positions).subspan(static_cast<std::size_t>(source) * width, width), stream);
      Member& m = members[static_cast<std::size_t>(k - mine.first)];
      m.energy = walker->local_energy().total();
      m.walker = std::move(walker);
    });
  } catch (...) {
    failure = std::current_exception();
  }
  share_failures(ranks, failure);

  DmcResult result;
  std::uint64_t generation_count = 0;  // over the whole run: the children's numbers
  double reference = start_energy;     // the best estimate of the energy so far
  const std::int32_t generations = settings.warmup + settings.blocks * settings.steps_per_block;
  for (std::size_t step = 0; step < settings.time_steps.size(); ++step) {
    const auto begun = std::chrono::steady_clock::now();
    const double tau = settings.time_steps[step];
    const double cutoff = settings.energy_cutoff * std::sqrt(static_cast<double>(electrons) / tau);
    const auto window = static_cast<std::size_t>(std::max(1.0, std::round(settings.correction_time / tau)));
    DmcTimeStep run;
    run.time_step = tau;
    double proposed_square = 0, accepted_square = 0;  // over this time step's generations
    std::vector<double> generation_energies{0.0};     // their prefix sums
    std::deque<double> trials;                        // the trial energies of the last generations
    double trials_sum = 0;
    double trial = reference;
    double weight_total = 0, energy_total = 0, square_total = 0, population_total = 0;
    std::int64_t accepted_moves = 0, proposed_moves = 0;
    DmcBlock block;
    std::int32_t in_block = 0;
    std::vector<double> block_energies;
    std::vector<double> records;
    if (settings.warmup == 0 && progress) progress(step, 0, run);
    for (std::int32_t g = 0; g < generations; ++g) {
      ++generation_count;
      // The moves, each walker's on its own stream.
      records.assign(kRecordWidth * members.size(), 0.0);
      pool.for_each(static_cast<std::int32_t>(members.size()), [&](std::int32_t k) {
        Member& m = members[static_cast<std::size_t>(k)];
        Walker& walker = *m.walker;
        // The determinants and the Jastrow factor recomputed now and then, so that the
        // rounding of the updates cannot accumulate.
        if (g % settings.steps_per_block == 0) walker.recompute();
        double* out = &records[kRecordWidth * static_cast<std::size_t>(k)];
        const std::uint64_t number = walker.random_stream().walker();
        out[kNumberHigh] = static_cast<double>(number >> 32);
        out[kNumberLow] = static_cast<double>(number & 0xffffffffU);
        out[kEnergyBefore] = m.energy;
        DiffusionTally tally;
        try {
          tally = walker.diffuse(tau, settings.drift_limit);
          m.energy = walker.local_energy().total();
        } catch (const NotFinite& bad) {
          // Every rank learns of it from the gathered terms, and fails at once below.
          out[kFailure] = static_cast<double>(failure_code(bad.quantity()));
          out[kFailedElectron] = bad.electron();
          m.energy = bad.value();
        }
        out[kEnergyAfter] = m.energy;
        out[kAccepted] = tally.accepted;
        out[kCrossings] = tally.node_crossings;
        out[kProposedSquare] = tally.proposed_square;
        out[kAcceptedSquare] = tally.accepted_square;
        out[kUniform] = walker.random_stream().uniform();
      });
      const std::vector<double> all = size > 1 ? ranks.gather_ranges(records, ranges, kRecordWidth) : records;

      // The weights, in walker order on every rank.
      for (std::size_t k = 0; k < all.size(); k += kRecordWidth) {
        proposed_square += all[k + kProposedSquare];
        accepted_square += all[k + kAcceptedSquare];
      }
      const double tau_effective = proposed_square > 0 ? tau * accepted_square / proposed_square : tau;
      const auto clip = [&](double e) { return std::clamp(e, reference - cutoff, reference + cutoff); };
      std::vector<std::int64_t> copies(static_cast<std::size_t>(total));
      double weight_sum = 0, energy_sum = 0, square_sum = 0, largest = -1;
      std::int64_t heaviest = 0, population = 0;
      std::int64_t accepted = 0, crossings = 0;
      for (std::int32_t k = 0; k < total; ++k) {
        const double* r = &all[kRecordWidth * static_cast<std::size_t>(k)];
        const double before = r[kEnergyBefore], after = r[kEnergyAfter];
        if (r[kFailure] != 0 || !std::isfinite(after)) {
          const int code = r[kFailure] != 0 ? static_cast<int>(r[kFailure]) : 3;
          const std::string electron =
              r[kFailure] != 0 && r[kFailedElectron] >= 0
                  ? ", electron " + std::to_string(static_cast<int>(r[kFailedElectron]) + 1)
                  : "";
          throw DmcFailure("expected a finite " + std::string(kFailures[code]) + ", found " + number_text(after) +
                           " at generation " + std::to_string(g + 1) + " of time step " + number_text(tau) +
                           ", walker " + std::to_string(k) + electron + " (the DMC cannot go on)");
        }
        const double weight = std::exp(-tau_effective * (0.5 * (clip(before) + clip(after)) - trial));
        weight_sum += weight;
        energy_sum += weight * after;
        square_sum += weight * after * after;
        if (weight > largest) {
          largest = weight;
          heaviest = k;
        }
        const double n = std::floor(weight + r[kUniform]);
        copies[static_cast<std::size_t>(k)] = static_cast<std::int64_t>(std::min(n, 1e12));
        population += copies[static_cast<std::size_t>(k)];
        accepted += static_cast<std::int64_t>(r[kAccepted]);
        crossings += static_cast<std::int64_t>(r[kCrossings]);
      }
      if (const std::string problem = population_failure(population, target, g + 1, tau, heaviest, largest);
          !problem.empty())
        throw DmcFailure(problem);

      // The trial energies of the last generations, whose factors the weights undo.
      trials.push_back(trial);
      trials_sum += trial;
      if (trials.size() > window) {
        trials_sum -= trials.front();
        trials.pop_front();
      }
      if (g >= settings.warmup) {
        const double correction =
            std::exp(-tau_effective * (trials_sum - static_cast<double>(trials.size()) * reference));
        block.weight += correction * weight_sum;
        block.energy += correction * energy_sum;
        block.population += total;
        block.trial_energy += trial;
        weight_total += correction * weight_sum;
        energy_total += correction * energy_sum;
        square_total += correction * square_sum;
        population_total += total;
        accepted_moves += accepted;
        proposed_moves += static_cast<std::int64_t>(total) * electrons;
        run.node_crossings += crossings;
        run.samples += total;
        ++run.generations;
        if (++in_block == settings.steps_per_block) {
          block.energy /= block.weight;
          block.population /= in_block;
          block.trial_energy /= in_block;
          run.blocks.push_back(block);
          block_energies.push_back(block.energy);
          block = {};
          in_block = 0;
          const MeanEstimate estimate = estimate_mean(block_energies);
          run.energy = energy_total / weight_total;
          run.energy_error = estimate.error;
          run.error_converged = estimate.converged;
          if (progress) progress(step, static_cast<std::int32_t>(run.blocks.size()), run);
        }
      }
      // The reference: the mean energy of the later half of this time step's generations.
      generation_energies.push_back(generation_energies.back() + energy_sum / weight_sum);
      const std::size_t done = generation_energies.size() - 1, from = done / 2;
      reference = (generation_energies[done] - generation_energies[from]) / static_cast<double>(done - from);
      // The trial energy of the next generation, fed back toward the target.
      trial = reference - std::log(static_cast<double>(population) / target) / settings.feedback_time;
      if (g + 1 == settings.warmup && progress) progress(step, 0, run);

      // The branching: walker k becomes copies[k] walkers in its place, the first of them
      // itself, the others its children with streams of their own. Each rank keeps its
      // walkers' descendants, except at a block's end, where the population is spread over
      // the ranks evenly again: there (and at a time step's end) every walker is recomputed
      // from its positions before it moves on, so that a walker that goes to another rank,
      // which makes it afresh from its positions, is the walker that would have stayed.
      const WalkerRange old = mine;
      const auto next_total = static_cast<std::int32_t>(population);
      std::vector<std::int64_t> before(static_cast<std::size_t>(total) + 1, 0);  // entries before walker k's
      for (std::int32_t k = 0; k < total; ++k)
        before[static_cast<std::size_t>(k) + 1] = before[static_cast<std::size_t>(k)] + copies[static_cast<std::size_t>(k)];
      const bool balance = (g + 1) % settings.steps_per_block == 0 || g + 1 == generations;
      std::vector<WalkerRange> next_ranges(ranges.size());
      for (std::size_t r = 0; r < ranges.size(); ++r)
        next_ranges[r] = balance ? rank_walkers(next_total, static_cast<int>(r), size)
                                 : WalkerRange{static_cast<std::int32_t>(before[static_cast<std::size_t>(ranges[r].first)]),
                                               static_cast<std::int32_t>(before[static_cast<std::size_t>(ranges[r].last)])};
      const WalkerRange fresh = next_ranges[static_cast<std::size_t>(rank)];
      // Every walker's positions and stream, where a walker of one rank goes to another.
      std::vector<double> positions, streams;
      if (balance && size > 1) {
        bool moves_between_ranks = false;
        for (std::size_t r = 0; r < ranges.size() && !moves_between_ranks; ++r)
          moves_between_ranks = before[static_cast<std::size_t>(ranges[r].first)] != next_ranges[r].first ||
                                before[static_cast<std::size_t>(ranges[r].last)] != next_ranges[r].last;
        if (moves_between_ranks) {
          std::vector<double> my_positions, my_streams(kStreamWidth * members.size());
          my_positions.reserve(width * members.size());
          for (std::size_t k = 0; k < members.size(); ++k) {
            const Walker& w = *members[k].walker;
            my_positions.insert(my_positions.end(), w.positions().begin(), w.positions().end());
            pack(members[k].walker->random_stream().state(), &my_streams[kStreamWidth * k]);
          }
          positions = ranks.gather_ranges(my_positions, ranges, width);
          streams = ranks.gather_ranges(my_streams, ranges, kStreamWidth);
        }
      }
      struct Birth {
        std::size_t slot;
        const double* positions;
        RandomStream stream;
      };
      std::vector<Member> next(static_cast<std::size_t>(fresh.count()));
      std::vector<Birth> births;
      std::vector<bool> kept(members.size(), false);
      std::int64_t entry = 0;
      for (std::int32_t k = 0; k < total && entry < fresh.last; ++k) {
        const double* r = &all[kRecordWidth * static_cast<std::size_t>(k)];
        for (std::int64_t c = 0; c < copies[static_cast<std::size_t>(k)]; ++c, ++entry) {
          if (entry < fresh.first || entry >= fresh.last) continue;
          const auto slot = static_cast<std::size_t>(entry - fresh.first);
          next[slot].energy = r[kEnergyAfter];
          const bool here = k >= old.first && k < old.last;
          const std::uint64_t number = number_of(r);
          if (here && c == 0) {
            next[slot].walker = std::move(members[static_cast<std::size_t>(k - old.first)].walker);
            kept[static_cast<std::size_t>(k - old.first)] = true;
            continue;
          }
          const double* source = here ? members[static_cast<std::size_t>(k - old.first)].walker
                                          ? members[static_cast<std::size_t>(k - old.first)].walker->positions().data()
                                          : next[slot - static_cast<std::size_t>(c)].walker->positions().data()
                                    : &positions[width * static_cast<std::size_t>(k)];
          RandomStream stream(seed, c == 0 ? number : child_number(number, generation_count, static_cast<std::uint64_t>(c)));
          if (c == 0) stream.restore(unpack(&streams[kStreamWidth * static_cast<std::size_t>(k)]));
          births.push_back({slot, source, stream});
        }
      }
      // The children's walkers: spare ones first, new ones made as they are needed.
      for (Birth& birth : births) {
        if (spares.empty()) break;
        next[birth.slot].walker = std::move(spares.back());
        spares.pop_back();
      }
      try {
        pool.for_each(static_cast<std::int32_t>(births.size()), [&](std::int32_t b) {
          const Birth& birth = births[static_cast<std::size_t>(b)];
          Member& m = next[birth.slot];
          if (!m.walker) m.walker = std::make_unique<Walker>(molecule, jastrow, seed, birth.stream.walker());
          m.walker->restore(std::span(birth.positions, width), birth.stream);
        });
      } catch (...) {
        failure = std::current_exception();
      }
      if (size > 1) share_failures(ranks, failure);
      if (failure) std::rethrow_exception(failure);
      for (std::size_t k = 0; k < members.size(); ++k)
        if (!kept[k] && members[k].walker) spares.push_back(std::move(members[k].walker));
      members = std::move(next);
      total = next_total;
      ranges = std::move(next_ranges);
      mine = fresh;
    }
    run.energy = energy_total / weight_total;
    const MeanEstimate estimate = estimate_mean(block_energies);
    run.energy_error = estimate.error;
    run.error_converged = estimate.converged;
    const double mean = run.energy;
    run.variance = square_total / weight_total - mean * mean;
    run.acceptance = static_cast<double>(accepted_moves) / static_cast<double>(proposed_moves);
    run.effective_time_step = proposed_square > 0 ? tau * accepted_square / proposed_square : tau;
    run.population = population_total / static_cast<double>(run.generations);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    result.runs.push_back(std::move(run));
  }
  return result;
}

}  // namespace qmc
