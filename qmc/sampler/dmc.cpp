#include "qmc/sampler/dmc.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <tuple>

#include "qmc/parallel/shared_failure.hpp"
#include "qmc/sampler/dmc_population.hpp"
#include "qmc/sampler/for_each_walker.hpp"
#include "qmc/sampler/stream_packing.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/sampler/walker_threads.hpp"
#include "qmc/statistics/exact_sum.hpp"
#include "qmc/statistics/reblocking.hpp"

namespace qmc {
namespace {

/// What was not finite at a walker (NotFinite::quantity()): 0 none.
constexpr const char* kFailures[] = {"", "drift", "position", "local energy"};
/// The failure of a walker that failed otherwise (a child whose storage could not be had,
/// say): its rank holds what it threw, which every rank then learns of.
constexpr std::int32_t kOtherFailure = 4;
int failure_code(const std::string& quantity) {
  for (int k = 1; k < 4; ++k)
    if (quantity == kFailures[k]) return k;
  return 3;
}

/// A walker's terms of one generation, on its own rank: its local energy before and after
/// the moves, the squared displacements proposed and accepted, the uniform number that
/// decides its branching, the moves accepted, the node crossings refused, and what was not
/// finite (a code of kFailures, or kOtherFailure) and at which electron (-1: none named).
struct Record {
  double energy_before = 0, energy_after = 0, proposed_square = 0, accepted_square = 0, uniform = 0;
  std::int32_t accepted = 0, crossings = 0, failure = 0, electron = -1;
  bool failed() const { return failure != 0 || !std::isfinite(energy_after); }
};

/// The sums over a generation's walkers that every rank needs: each rank's own walkers'
/// added exactly, and the ranks' combined by one sum of integers, so that they are the same
/// bits on any layout. The squared displacements come first (the weights need the
/// effective time step they make), the weights' sums after.
constexpr std::size_t kSumWords = std::tuple_size_v<ExactSum::Digits>;
std::vector<std::int64_t> words_of(std::initializer_list<const ExactSum*> sums, std::initializer_list<std::int64_t> counts) {
  std::vector<std::int64_t> words;
  words.reserve(sums.size() * kSumWords + counts.size());
  for (const ExactSum* sum : sums) {
    const ExactSum::Digits digits = sum->digits();
    words.insert(words.end(), digits.begin(), digits.end());
  }
  words.insert(words.end(), counts.begin(), counts.end());
  return words;
}
/// The k-th sum of words_of's, rounded to the nearest double.
double sum_in(const std::vector<std::int64_t>& words, std::size_t k) {
  return ExactSum::from_digits(std::span(words).subspan(k * kSumWords, kSumWords)).value();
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
                  const DmcProgress& progress, const DmcControl& control) {
  const Ranks& ranks = sampling_ranks(sampling);
  const int rank = ranks.rank(), size = ranks.size();
  const std::int32_t electrons = molecule.up->count() + molecule.down->count();
  const auto width = static_cast<std::size_t>(3 * electrons);
  const std::int32_t target = settings.walkers;
  const std::int32_t threads = sampling.threads;
  const std::uint64_t seed = sampling.seed;

  // The start: walker k of the target is VMC walker k mod W with its stream (k < W) or a
  // child of it (k >= W); or the population of the state to go on from.
  const DmcState* resume = control.resume;
  std::int32_t total = resume ? resume->walkers() : target;
  // Every rank's contiguous range of the population, in rank order: spread evenly at the
  // start and whenever a rank comes to hold more walkers than an even spread gives one
  // (needs_balancing), each rank's walkers and their children in between.
  std::vector<WalkerRange> ranges = even_ranges(total, size);
  WalkerRange mine = ranges[static_cast<std::size_t>(rank)];
  std::vector<Member> members(static_cast<std::size_t>(mine.count()));
  std::vector<std::unique_ptr<Walker>> spares;
  WalkerThreads pool(threads);
  std::exception_ptr failure;
  try {
    for_each_walker(mine.first, mine.last, threads, [&](std::int32_t k) {
      Member& m = members[static_cast<std::size_t>(k - mine.first)];
      if (resume) {
        const auto w = static_cast<std::size_t>(k);
        RandomStream stream(seed, resume->numbers[w]);
        stream.restore(resume->streams[w]);
        m.walker = std::make_unique<Walker>(molecule, jastrow, seed, resume->numbers[w]);
        m.walker->restore(std::span(resume->positions).subspan(w * width, width), stream);
        m.energy = resume->energies[w];
        return;
      }
      const std::int32_t source = k % start.walkers, copy = k / start.walkers;
      RandomStream stream(seed, static_cast<std::uint64_t>(source));
      stream.restore(start.streams[static_cast<std::size_t>(source)]);
      if (copy > 0)
        stream = RandomStream(seed, child_number(static_cast<std::uint64_t>(source), 0, static_cast<std::uint64_t>(copy)));
      auto walker = std::make_unique<Walker>(molecule, jastrow, seed, stream.walker());
      walker->restore(std::span(start.positions).subspan(static_cast<std::size_t>(source) * width, width), stream);
      m.energy = walker->local_energy().total();
      m.walker = std::move(walker);
    });
  } catch (...) {
    failure = std::current_exception();
  }
  share_failures(ranks, failure);

  DmcResult result;
  std::uint64_t generation_count = 0;  // over the whole run: the children's numbers
  std::int64_t blocks_passed = 0;      // the blocks of generations over the whole run
  double reference = start_energy;     // the best estimate of the energy so far
  if (resume) {
    result.runs = resume->done;
    generation_count = resume->generation_count;
    blocks_passed = resume->blocks_passed;
    reference = resume->reference;
  }
  const std::int32_t generations = settings.warmup + settings.blocks * settings.steps_per_block;
  for (auto step = static_cast<std::size_t>(resume ? resume->step : 0); step < settings.time_steps.size(); ++step) {
    // Going on from the state, at its time step.
    const DmcState* resumed = resume && static_cast<std::size_t>(resume->step) == step ? resume : nullptr;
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
    const double seconds_before = resumed ? resumed->run.seconds : 0.0;
    if (resumed) {
      run = resumed->run;
      proposed_square = resumed->proposed_square;
      accepted_square = resumed->accepted_square;
      generation_energies = resumed->generation_energies;
      trials.assign(resumed->trials.begin(), resumed->trials.end());
      trials_sum = resumed->trials_sum;
      trial = resumed->trial;
      weight_total = resumed->weight_total;
      energy_total = resumed->energy_total;
      square_total = resumed->square_total;
      population_total = resumed->population_total;
      accepted_moves = resumed->accepted_moves;
      proposed_moves = resumed->proposed_moves;
      block = resumed->block;
      in_block = resumed->in_block;
      for (const DmcBlock& b : run.blocks) block_energies.push_back(b.energy);
    }
    if (settings.warmup == 0 && progress && !resumed) progress(step, 0, run);
    for (std::int32_t g = resumed ? resumed->generation : 0; g < generations; ++g) {
      ++generation_count;
      // The moves, each walker's on its own stream.
      std::vector<Record> records(members.size());
      std::vector<std::exception_ptr> failures(members.size());  // kOtherFailure's, by walker
      const auto fail = [&](std::size_t k) {
        // Every rank learns of it from the sums below; this rank has what was thrown.
        failures[k] = std::current_exception();
        records[k] = Record{};
        records[k].failure = kOtherFailure;
      };
      const auto step_member = [&](std::size_t k) {
        Record& out = records[k];
        Member& m = members[k];
        try {
          make_child(m, members);
          Walker& walker = *m.walker;
          // The determinants and the Jastrow factor recomputed at every block's start, so
          // that the rounding of the updates cannot accumulate.
          if (g % settings.steps_per_block == 0) walker.recompute();
          out.energy_before = m.energy;
          DiffusionTally tally;
          try {
            tally = walker.diffuse(tau, settings.drift_limit);
            m.energy = walker.local_energy().total();
          } catch (const NotFinite& bad) {
            // Every rank learns of it from the sums below, and fails at once.
            out.failure = failure_code(bad.quantity());
            out.electron = bad.electron();
            m.energy = bad.value();
          }
          out.accepted = tally.accepted;
          out.crossings = tally.node_crossings;
          out.energy_after = m.energy;
          out.proposed_square = tally.proposed_square;
          out.accepted_square = tally.accepted_square;
          out.uniform = walker.random_stream().uniform();
        } catch (...) {
          fail(k);
        }
      };
      // The moves, each walker's on its own stream: a walker and the copies of it, which
      // follow it in the population, in one turn, the copies made before it moves.
      pool.for_each(static_cast<std::int32_t>(members.size()), [&](std::int32_t turn) {
        const auto k = static_cast<std::size_t>(turn);
        if (members[k].copy_of >= 0) return;  // a copy: made and moved in its parent's turn
        std::size_t end = k + 1;
        while (end < members.size() && members[end].copy_of == turn) ++end;
        for (std::size_t c = k + 1; c < end; ++c) {
          try {
            make_child(members[c], members);
          } catch (...) {
            fail(c);
          }
        }
        for (std::size_t c = k; c < end; ++c)
          if (!failures[c]) step_member(c);
      });

      // The squared displacements and the failures, over every rank.
      ranks.wait_for_all();
      ExactSum proposed_sum, accepted_sum;
      std::int64_t failed = 0;
      for (const Record& r : records) {
        proposed_sum.add(r.proposed_square);
        accepted_sum.add(r.accepted_square);
        failed += r.failed() ? 1 : 0;
      }
      const std::vector<std::int64_t> displacements = ranks.sum_integers(words_of({&proposed_sum, &accepted_sum}, {failed}));
      if (displacements[2 * kSumWords] > 0) {
        // The first walker that failed, in walker order: the rank that holds it tells the others.
        double first = std::numeric_limits<double>::infinity(), other = 0;
        std::size_t at = 0;
        for (std::size_t k = 0; k < records.size() && std::isinf(first); ++k)
          if (records[k].failed()) {
            first = mine.first + static_cast<double>(k);
            other = records[k].failure == kOtherFailure ? 1 : 0;
            at = k;
          }
        const std::vector<double> firsts = ranks.gather_ranks(std::vector<double>{first, other});
        int owner = 0;
        for (int r = 1; r < size; ++r)
          if (firsts[2 * static_cast<std::size_t>(r)] < firsts[2 * static_cast<std::size_t>(owner)]) owner = r;
        if (firsts[2 * static_cast<std::size_t>(owner) + 1] != 0)
          share_failures(ranks, rank == owner ? failures[at] : std::exception_ptr());
        std::string message;
        if (rank == owner) {
          const Record& r = records[at];
          const auto code = static_cast<std::size_t>(r.failure != 0 ? r.failure : 3);
          const std::string electron = r.failure != 0 && r.electron >= 0 ? ", electron " + std::to_string(r.electron + 1) : "";
          message = "expected a finite " + std::string(kFailures[code]) + ", found " + number_text(r.energy_after) +
                    " at generation " + std::to_string(g + 1) + " of time step " + number_text(tau) + ", walker " +
                    std::to_string(mine.first + static_cast<std::int32_t>(at)) + electron + " (the DMC cannot go on)";
        }
        ranks.broadcast(message, owner);
        throw DmcFailure(message);
      }
      proposed_square += sum_in(displacements, 0);
      accepted_square += sum_in(displacements, 1);
      const double tau_effective = proposed_square > 0 ? tau * accepted_square / proposed_square : tau;

      // The weights and the branching of this rank's walkers, each walker's by its own terms.
      const auto clip = [&](double e) { return std::clamp(e, reference - cutoff, reference + cutoff); };
      std::vector<std::int64_t> copies(members.size());
      ExactSum weight_sum, energy_sum, square_sum;
      double largest = -1;
      std::int64_t heaviest = 0, population = 0, accepted = 0, crossings = 0;
      for (std::size_t k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        const double weight = std::exp(-tau_effective * (0.5 * (clip(r.energy_before) + clip(r.energy_after)) - trial));
        weight_sum.add(weight);
        energy_sum.add(weight * r.energy_after);
        square_sum.add(weight * r.energy_after * r.energy_after);
        if (weight > largest) {
          largest = weight;
          heaviest = mine.first + static_cast<std::int64_t>(k);
        }
        copies[k] = static_cast<std::int64_t>(std::min(std::floor(weight + r.uniform), 1e12));
        population += copies[k];
        accepted += r.accepted;
        crossings += r.crossings;
      }
      const std::vector<std::int64_t> weighed =
          ranks.sum_integers(words_of({&weight_sum, &energy_sum, &square_sum}, {population, accepted, crossings}));
      const double weights = sum_in(weighed, 0), energies = sum_in(weighed, 1), squares = sum_in(weighed, 2);
      const std::int64_t next_population = weighed[3 * kSumWords];
      if (!population_failure(next_population, target, g + 1, tau, 0, 0).empty()) {
        // The walker of the largest weight, the first in walker order of those of one weight.
        const std::vector<double> each = ranks.gather_ranks(std::vector<double>{largest, static_cast<double>(heaviest)});
        std::size_t best = 0;
        for (std::size_t r = 1; r < static_cast<std::size_t>(size); ++r)
          if (each[2 * r] > each[2 * best]) best = r;
        throw DmcFailure(population_failure(next_population, target, g + 1, tau,
                                             static_cast<std::int64_t>(each[2 * best + 1]), each[2 * best]));
      }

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
        block.weight += correction * weights;
        block.energy += correction * energies;
        block.population += total;
        block.trial_energy += trial;
        weight_total += correction * weights;
        energy_total += correction * energies;
        square_total += correction * squares;
        population_total += total;
        accepted_moves += weighed[3 * kSumWords + 1];
        proposed_moves += static_cast<std::int64_t>(total) * electrons;
        run.node_crossings += weighed[3 * kSumWords + 2];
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
      generation_energies.push_back(generation_energies.back() + energies / weights);
      const std::size_t done = generation_energies.size() - 1, from = done / 2;
      reference = (generation_energies[done] - generation_energies[from]) / static_cast<double>(done - from);
      // The trial energy of the next generation, fed back toward the target.
      trial = reference - std::log(static_cast<double>(next_population) / target) / settings.feedback_time;
      if (g + 1 == settings.warmup && progress) progress(step, 0, run);

      // The branching: walker k becomes copies[k] walkers in its place, the first of them
      // itself, the others its children with streams of their own, on its rank; the
      // population keeps its order, each rank's walkers' descendants after those of the
      // ranks before it.
      std::vector<Member> next;
      next.reserve(static_cast<std::size_t>(population));
      std::vector<std::size_t> births;  // the children's places
      for (std::size_t k = 0; k < members.size(); ++k) {
        if (copies[k] == 0) {
          spares.push_back(std::move(members[k].walker));
          continue;
        }
        const auto first = static_cast<std::int32_t>(next.size());
        // The walker's number only for its children: reading it touches the walker, which
        // another thread moved, a cache miss a walker on this thread.
        const std::uint64_t number = copies[k] > 1 ? members[k].walker->random_stream().walker() : 0;
        next.push_back({std::move(members[k].walker), records[k].energy_after, std::nullopt, -1});
        for (std::int64_t c = 1; c < copies[k]; ++c) {
          births.push_back(next.size());
          next.push_back({nullptr, records[k].energy_after,
                          RandomStream(seed, child_number(number, generation_count, static_cast<std::uint64_t>(c))),
                          first});
        }
      }
      // The children's walkers: spare ones first, new ones made when the child first moves.
      for (const std::size_t slot : births) {
        if (spares.empty()) break;
        next[slot].walker = std::move(spares.back());
        spares.pop_back();
      }
      members = std::move(next);
      const std::vector<int> counts = ranks.gather_each(static_cast<int>(population));
      total = static_cast<std::int32_t>(next_population);
      for (int r = 0, first = 0; r < size; ++r) {
        ranges[static_cast<std::size_t>(r)] = {first, first + counts[static_cast<std::size_t>(r)]};
        first = ranges[static_cast<std::size_t>(r)].last;
      }
      // Spread evenly over the ranks again when the rank of the most walkers holds more than
      // an even spread gives one.
      if (needs_balancing(ranges)) {
        std::vector<WalkerRange> even = even_ranges(total, size);
        std::exception_ptr unbalanced;
        try {
          balance_population(members, ranges, even, ranks, spares, molecule, jastrow, seed);
        } catch (...) {
          unbalanced = std::current_exception();
        }
        share_failures(ranks, unbalanced);
        ranges = std::move(even);
      }
      mine = ranges[static_cast<std::size_t>(rank)];

      // A block of generations' end within the time step: where a checkpoint may be made.
      if ((g + 1) % settings.steps_per_block != 0 || g + 1 == generations) continue;
      ++blocks_passed;
      if (!control.block_end) continue;
      const auto sums = [&] {
        DmcState s;
        s.step = static_cast<std::int32_t>(step);
        s.generation = g + 1;
        s.generation_count = generation_count;
        s.blocks_passed = blocks_passed;
        s.reference = reference;
        s.trial = trial;
        s.electrons = electrons;
        s.proposed_square = proposed_square;
        s.accepted_square = accepted_square;
        s.generation_energies = generation_energies;
        s.trials.assign(trials.begin(), trials.end());
        s.trials_sum = trials_sum;
        s.weight_total = weight_total;
        s.energy_total = energy_total;
        s.square_total = square_total;
        s.population_total = population_total;
        s.accepted_moves = accepted_moves;
        s.proposed_moves = proposed_moves;
        s.block = block;
        s.in_block = in_block;
        s.run = run;
        s.run.seconds = seconds_before + std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        s.done = result.runs;
        return s;
      };
      // Every walker's number, positions, local energy and stream, gathered from every rank.
      const auto whole = [&] {
        DmcState s = sums();
        std::vector<double> my_numbers(2 * members.size()), my_positions, my_energies,
            my_streams(kStreamWidth * members.size());
        for (std::size_t k = 0; k < members.size(); ++k) {
          // A child not yet made is its parent's positions and its own stream.
          const Member& m = members[k];
          const RandomStream& stream = m.birth_stream ? *m.birth_stream : m.walker->random_stream();
          const std::vector<double>& at =
              m.birth_stream ? members[static_cast<std::size_t>(m.copy_of)].walker->positions() : m.walker->positions();
          pack_word(stream.walker(), &my_numbers[2 * k]);
          my_positions.insert(my_positions.end(), at.begin(), at.end());
          my_energies.push_back(m.energy);
          pack(stream.state(), &my_streams[kStreamWidth * k]);
        }
        const auto gathered = [&](const std::vector<double>& values, std::size_t per) {
          return size > 1 ? ranks.gather_ranges(values, ranges, per) : values;
        };
        const std::vector<double> numbers = gathered(my_numbers, 2), every_stream = gathered(my_streams, kStreamWidth);
        s.positions = gathered(my_positions, width);
        s.energies = gathered(my_energies, 1);
        for (std::size_t k = 0; k < s.energies.size(); ++k) {
          s.numbers.push_back(unpack_word(&numbers[2 * k]));
          s.streams.push_back(unpack(&every_stream[kStreamWidth * k]));
        }
        return s;
      };
      control.block_end(sums(), whole);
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
    run.seconds = seconds_before + std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    result.runs.push_back(std::move(run));
  }
  return result;
}

}  // namespace qmc
