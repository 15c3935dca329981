#pragma once
// The DMC between two blocks of generations (at a point where the population was spread
// over the ranks again and every walker is recomputed from its positions before it moves
// on): everything a run needs to go on exactly as if it had not stopped. A walker carries
// no weight from one generation to the next (it branches at every generation), so its
// number (the key of its stream and of its children's), its positions, its local energy
// and its stream are its whole state.

#include <cstdint>
#include <vector>

#include "qmc/sampler/random_stream.hpp"

namespace qmc {

/// A block of generations.
struct DmcBlock {
  double energy = 0;        ///< the block's weighted mean of the local energy
  double weight = 0;        ///< its total weight
  double population = 0;    ///< the mean number of walkers over its generations
  double trial_energy = 0;  ///< the mean trial energy over its generations
};

/// The accumulation at one time step.
struct DmcTimeStep {
  double time_step = 0;
  double energy = 0;
  double energy_error = 0;
  bool error_converged = false;
  double variance = 0;             ///< the weighted variance of the local energy
  double acceptance = 0;           ///< of the electron moves
  double effective_time_step = 0;  ///< tau times the accepted over the proposed squared displacements
  double population = 0;           ///< the mean population
  std::int64_t generations = 0;    ///< accumulated (after the warm-up)
  std::int64_t samples = 0;        ///< walker steps accumulated
  std::int64_t node_crossings = 0; ///< moves refused for crossing a node, over the accumulation
  double seconds = 0;              ///< the warm-up's and the accumulation's
  std::vector<DmcBlock> blocks;
};

struct DmcState {
  // Where it stands.
  std::int32_t step = 0;                ///< the time step under way (its index in [dmc] time_steps)
  std::int32_t generation = 0;          ///< its generations done (warm-up included)
  std::uint64_t generation_count = 0;   ///< the generations done over the whole run
  std::int64_t blocks_passed = 0;       ///< the blocks of generations done over the whole run (the checkpoints' count)
  double reference = 0;                 ///< the best estimate of the energy so far
  double trial = 0;                     ///< the trial energy of the next generation
  // The population, in walker order.
  std::int32_t electrons = 0;
  std::vector<std::uint64_t> numbers;      ///< one per walker
  std::vector<double> positions;           ///< walker after walker, x, y, z of each electron
  std::vector<double> energies;            ///< each walker's local energy
  std::vector<RandomStreamState> streams;  ///< one per walker
  // The time step's sums so far.
  double proposed_square = 0, accepted_square = 0;
  std::vector<double> generation_energies;  ///< prefix sums of the generations' mean energies
  std::vector<double> trials;               ///< the trial energies of the last generations
  double trials_sum = 0;
  double weight_total = 0, energy_total = 0, square_total = 0, population_total = 0;
  std::int64_t accepted_moves = 0, proposed_moves = 0;
  DmcBlock block;                 ///< the block under way, its sums so far
  std::int32_t in_block = 0;      ///< its generations done
  DmcTimeStep run;                ///< the time step's accumulation so far (seconds: its time so far)
  std::vector<DmcTimeStep> done;  ///< the time steps before, finished

  std::int32_t walkers() const { return static_cast<std::int32_t>(numbers.size()); }
};

}  // namespace qmc
