#include "qmc/sampler/dmc.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <span>

#include "qmc/parallel/shared_failure.hpp"
#include "qmc/sampler/for_each_walker.hpp"
#include "qmc/sampler/stream_packing.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/sampler/walker_threads.hpp"
#include "qmc/statistics/reblocking.hpp"

namespace qmc {
namespace {

/// A walker's terms of one generation, as doubles gathered from every rank at every
/// generation (so as few as the decisions need): its local energy before and after the
/// moves, the squared displacements proposed and accepted, the uniform number that decides
/// its branching, and its counts (WalkerCounts) in one double.
constexpr std::size_t kRecordWidth = 6;
enum Record : std::size_t { kEnergyBefore, kEnergyAfter, kProposedSquare, kAcceptedSquare, kUniform, kCounts };

/// What was not finite at a walker (NotFinite::quantity()), as a record holds it: 0 none.
constexpr const char* kFailures[] = {"", "drift", "position", "local energy"};
/// The record's failure of a walker that failed otherwise (a child whose storage could not
/// be had, say): its rank holds what it threw, which every rank then learns of.
constexpr std::int64_t kOtherFailure = 4;
int failure_code(const std::string& quantity) {
  for (int k = 1; k < 4; ++k)
    if (quantity == kFailures[k]) return k;
  return 3;
}

/// A walker's small counts of a generation: the moves accepted, the node crossings refused
/// (each at most the electrons, below 2^16), what was not finite (a code of kFailures) and
/// at which electron (-1: none named), or kOtherFailure. They travel as one double, the integer
/// accepted + 2^16 crossings + 2^32 failure + 2^35 (electron + 1), below 2^51: exact.
struct WalkerCounts {
  std::int64_t accepted = 0, crossings = 0, failure = 0, electron = -1;
};
constexpr std::int64_t kCountsBase = std::int64_t{1} << 16;
/// The electrons a walker of the DMC may have: its counts must fit their fields.
constexpr std::int32_t kMostElectrons = kCountsBase - 1;
double packed(const WalkerCounts& c) {
  return static_cast<double>(c.accepted + kCountsBase * (c.crossings + kCountsBase * c.failure) +
                             (std::int64_t{1} << 35) * (c.electron + 1));
}
WalkerCounts unpacked(double value) {
  const auto v = static_cast<std::int64_t>(value);
  return {v % kCountsBase, (v >> 16) % kCountsBase, (v >> 32) % 8, (v >> 35) - 1};
}

/// The doubles of a walker that goes to another rank, beside its positions: its number
/// (the key of its stream, two halves of 32 bits) and its stream (stream_packing.hpp).
constexpr std::size_t kTravelWidth = 2 + kStreamWidth;
void pack_travel(Walker& walker, double* out) {
  pack_word(walker.random_stream().walker(), out);
  pack(walker.random_stream().state(), out + 2);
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

/// A walker of this rank's part of the population and its local energy there. A child is
/// made when it first moves, in the moves' loop, rather than at the branching: the threads
/// meet once a generation, and the children's cost is spread with the moves of the others.
/// A child whose parent's first copy is this rank's too is a copy of that walker (its
/// determinants' inverses and its Jastrow factor's state copied, a fraction of computing
/// them), made in the parent's turn before the parent moves; a child whose parent is on
/// another rank (at a block's end, where the population is balanced) is made afresh from
/// the parent's positions, and every walker is recomputed from its positions there anyway.
struct Member {
  std::unique_ptr<Walker> walker;  ///< null for a child not yet made that finds no spare walker
  double energy = 0;
  std::optional<RandomStream> birth_stream;  ///< a child not yet made: its stream; none: the walker is made
  std::int32_t copy_of = -1;                 ///< a copy: the member whose walker it copies; -1: none
  std::vector<double> birth_positions;       ///< a child made afresh (copy_of -1): where
};

/// Makes the member's walker when it is a child not yet made, from `members`' walker it
/// copies or from its positions. True when it was computed afresh from its positions.
bool make_child(Member& m, const std::vector<Member>& members, const Molecule& molecule,
                const jastrow::System* jastrow, std::uint64_t seed) {
  if (!m.birth_stream) return false;
  const bool afresh = m.copy_of < 0;
  if (!afresh) {
    const Walker& parent = *members[static_cast<std::size_t>(m.copy_of)].walker;
    if (m.walker)
      m.walker->copy_from(parent, *m.birth_stream);
    else
      m.walker = std::make_unique<Walker>(parent, *m.birth_stream);
  } else {
    if (!m.walker) m.walker = std::make_unique<Walker>(molecule, jastrow, seed, m.birth_stream->walker());
    m.walker->restore(m.birth_positions, *m.birth_stream);
  }
  m.birth_stream.reset();
  m.birth_positions.clear();
  return afresh;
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
  if (electrons > kMostElectrons)
    throw jastrow::UsageError("DMC of " + std::to_string(electrons) + " electrons: at most " +
                              std::to_string(kMostElectrons) + " are counted in a walker's terms");
  const std::int32_t target = settings.walkers;
  const std::int32_t threads = sampling.threads;
  const std::uint64_t seed = sampling.seed;

  // The start: walker k of the target is VMC walker k mod W with its stream (k < W) or a
  // child of it (k >= W); or the population of the state to go on from.
  const DmcState* resume = control.resume;
  std::int32_t total = resume ? resume->walkers() : target;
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
    std::vector<double> records;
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
      records.assign(kRecordWidth * members.size(), 0.0);
      std::vector<std::exception_ptr> failures(members.size());  // kOtherFailure's, by walker
      const auto fail = [&](std::size_t k) {
        // Every rank learns of it from the gathered terms; this rank has what was thrown.
        failures[k] = std::current_exception();
        records[kRecordWidth * k + kCounts] = packed({0, 0, kOtherFailure, -1});
      };
      const auto step_member = [&](std::size_t k) {
        double* out = &records[kRecordWidth * k];
        Member& m = members[k];
        try {
          const bool afresh = make_child(m, members, molecule, jastrow, seed);
          Walker& walker = *m.walker;
          // The determinants and the Jastrow factor recomputed now and then, so that the
          // rounding of the updates cannot accumulate.
          if (g % settings.steps_per_block == 0 && !afresh) walker.recompute();
          out[kEnergyBefore] = m.energy;
          DiffusionTally tally;
          WalkerCounts counts;
          try {
            tally = walker.diffuse(tau, settings.drift_limit);
            m.energy = walker.local_energy().total();
          } catch (const NotFinite& bad) {
            // Every rank learns of it from the gathered terms, and fails at once below.
            counts.failure = failure_code(bad.quantity());
            counts.electron = bad.electron();
            m.energy = bad.value();
          }
          counts.accepted = tally.accepted;
          counts.crossings = tally.node_crossings;
          out[kEnergyAfter] = m.energy;
          out[kCounts] = packed(counts);
          out[kProposedSquare] = tally.proposed_square;
          out[kAcceptedSquare] = tally.accepted_square;
          out[kUniform] = walker.random_stream().uniform();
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
            make_child(members[c], members, molecule, jastrow, seed);
          } catch (...) {
            fail(c);
          }
        }
        for (std::size_t c = k; c < end; ++c)
          if (!failures[c]) step_member(c);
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
        const WalkerCounts counts = unpacked(r[kCounts]);
        if (counts.failure == kOtherFailure) {
          // Every rank sees it at the same walker: the rank that holds it tells the others.
          std::exception_ptr held;
          for (const std::exception_ptr& f : failures)
            if (f && !held) held = f;
          share_failures(ranks, held);
        }
        if (counts.failure != 0 || !std::isfinite(after)) {
          const auto code = static_cast<std::size_t>(counts.failure != 0 ? counts.failure : 3);
          const std::string electron =
              counts.failure != 0 && counts.electron >= 0 ? ", electron " + std::to_string(counts.electron + 1) : "";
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
        accepted += counts.accepted;
        crossings += counts.crossings;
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
      // Every walker's positions, number and stream, where a walker of one rank goes to another.
      std::vector<double> positions, travels;
      if (balance && size > 1) {
        bool moves_between_ranks = false;
        for (std::size_t r = 0; r < ranges.size() && !moves_between_ranks; ++r)
          moves_between_ranks = before[static_cast<std::size_t>(ranges[r].first)] != next_ranges[r].first ||
                                before[static_cast<std::size_t>(ranges[r].last)] != next_ranges[r].last;
        if (moves_between_ranks) {
          std::vector<double> my_positions, my_travels(kTravelWidth * members.size());
          my_positions.reserve(width * members.size());
          for (std::size_t k = 0; k < members.size(); ++k) {
            Walker& w = *members[k].walker;
            my_positions.insert(my_positions.end(), w.positions().begin(), w.positions().end());
            pack_travel(w, &my_travels[kTravelWidth * k]);
          }
          positions = ranks.gather_ranges(my_positions, ranges, width);
          travels = ranks.gather_ranges(my_travels, ranges, kTravelWidth);
        }
      }
      std::vector<Member> next(static_cast<std::size_t>(fresh.count()));
      std::vector<std::size_t> births;  // the children's places
      std::vector<bool> kept(members.size(), false);
      std::int64_t entry = 0;
      for (std::int32_t k = 0; k < total && entry < fresh.last; ++k) {
        const double* r = &all[kRecordWidth * static_cast<std::size_t>(k)];
        for (std::int64_t c = 0; c < copies[static_cast<std::size_t>(k)]; ++c, ++entry) {
          if (entry < fresh.first || entry >= fresh.last) continue;
          const auto slot = static_cast<std::size_t>(entry - fresh.first);
          next[slot].energy = r[kEnergyAfter];
          const bool here = k >= old.first && k < old.last;
          if (here && c == 0) {
            next[slot].walker = std::move(members[static_cast<std::size_t>(k - old.first)].walker);
            kept[static_cast<std::size_t>(k - old.first)] = true;
            continue;
          }
          births.push_back(slot);
          if (here && entry - c >= fresh.first) {
            // A copy of the walker at its first copy's place, this rank's.
            const auto first = static_cast<std::int32_t>(slot - static_cast<std::size_t>(c));
            const std::uint64_t number = next[static_cast<std::size_t>(first)].walker->random_stream().walker();
            next[slot].birth_stream = RandomStream(seed, child_number(number, generation_count, static_cast<std::uint64_t>(c)));
            next[slot].copy_of = first;
            continue;
          }
          // Made afresh from the parent's positions: this rank's walker, or one of another
          // rank, of the gathered positions and streams.
          Walker* parent = here ? members[static_cast<std::size_t>(k - old.first)].walker.get() : nullptr;
          const double* travel = parent ? nullptr : &travels[kTravelWidth * static_cast<std::size_t>(k)];
          const double* source = parent ? parent->positions().data() : &positions[width * static_cast<std::size_t>(k)];
          const std::uint64_t number = parent ? parent->random_stream().walker() : unpack_word(travel);
          RandomStream stream(seed, c == 0 ? number : child_number(number, generation_count, static_cast<std::uint64_t>(c)));
          if (c == 0) stream.restore(unpack(travel + 2));
          next[slot].birth_positions.assign(source, source + width);
          next[slot].birth_stream = stream;
        }
      }
      // The children's walkers: spare ones first, new ones made when the child first moves.
      for (const std::size_t slot : births) {
        if (spares.empty()) break;
        next[slot].walker = std::move(spares.back());
        spares.pop_back();
      }
      for (std::size_t k = 0; k < members.size(); ++k)
        if (!kept[k] && members[k].walker) spares.push_back(std::move(members[k].walker));
      members = std::move(next);
      total = next_total;
      ranges = std::move(next_ranges);
      mine = fresh;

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
          // A child not yet made is its positions and stream.
          const Member& m = members[k];
          const RandomStream& stream = m.birth_stream ? *m.birth_stream : m.walker->random_stream();
          const std::vector<double>& at =
              !m.birth_stream ? m.walker->positions()
              : m.copy_of >= 0 ? members[static_cast<std::size_t>(m.copy_of)].walker->positions()
                               : m.birth_positions;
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
