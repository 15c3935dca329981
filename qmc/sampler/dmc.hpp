#pragma once
// Fixed-node diffusion Monte Carlo, importance sampled with the guiding function
// Psi_T = D_up D_down exp(J): one more driver of the walkers beside the VMC sampler
// (qmc/sampler/vmc.hpp), starting from the VMC's walkers. A generation moves every walker's
// electrons once by the drift-diffusion move (Walker::diffuse: the Green's functions'
// ratio in the Metropolis test, a move that changes the sign of Psi_T refused, the drift
// limited), weighs the walker by the branching factor from its local energies before and
// after, and branches it into floor(weight + u) walkers, u drawn from its own stream. The
// choices, their references and their defaults are in docs/dmc.md.
//
// Each rank sums its own walkers' terms exactly and the ranks' sums are combined as
// integers (qmc/statistics/exact_sum.hpp), every decision about a walker is made on its
// rank from its own terms and stream, its children's streams being derived from its
// number, and a walker that goes to another rank travels with its whole state: the
// walkers, their number, their order and every sum are the same bit for bit for any number
// of ranks and threads.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/orbitals/molecule.hpp"
#include "qmc/sampler/dmc_state.hpp"
#include "qmc/sampler/sampler_state.hpp"
#include "qmc/sampler/vmc.hpp"

namespace qmc {

/// The [dmc] table of a run description.
struct DmcSettings {
  std::vector<double> time_steps{0.01};  ///< hartree^-1, each in turn from the population of the one before
  std::int32_t walkers = 1000;           ///< the target population, over all ranks
  std::int32_t warmup = 200;             ///< generations before the accumulation, at each time step
  std::int32_t blocks = 100;
  std::int32_t steps_per_block = 50;     ///< generations per block
  double drift_limit = 1.0;              ///< a of the limited drift (Umrigar, Nightingale and Runge 1993)
  double energy_cutoff = 0.2;            ///< alpha of the local energy's cutoff alpha sqrt(N / tau) in the weights
  double feedback_time = 1.0;            ///< hartree^-1: the trial energy's feedback on the population
  double correction_time = 2.0;          ///< hartree^-1: the generations whose trial energies the weights undo
};

struct DmcResult {
  std::vector<DmcTimeStep> runs;  ///< one per time step, in the order given
};

/// Called on every rank at every block of generations' end, after the generation's
/// branching (`where` the state there without its walkers: where it stands and
/// its sums); `state` gathers the whole state (every walker's, for a checkpoint): a
/// collective, which every rank calls or none. The run stops when it throws, and goes on
/// unchanged otherwise.
using DmcBlockEnd = std::function<void(const DmcState& where, const std::function<DmcState()>& state)>;

/// A DMC that goes on from a saved state, or that is watched at its blocks' ends.
struct DmcControl {
  /// The state to go on from (of these settings, on any number of ranks and threads)
  /// instead of the VMC's walkers; null: from the VMC's walkers.
  const DmcState* resume = nullptr;
  DmcBlockEnd block_end;
};

/// Called at every rank after the warm-up of time step `step` (done = 0) and after each
/// block, with the time step's accumulation so far (its energy and error bar from the
/// blocks done).
using DmcProgress = std::function<void(std::size_t step, std::int32_t done, const DmcTimeStep& so_far)>;

/// A population that exploded or collapsed, or a walker whose local energy is not finite:
/// the run is a failure, never a result.
class DmcFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The population stays within this factor of the target; outside, the run fails.
inline constexpr std::int32_t kPopulationFactor = 5;
/// The failure of a population of `population` walkers against the `target`, at
/// `generation` of time step `tau`; `walker` the one of largest weight `weight`. Empty
/// when the population is within the bounds.
std::string population_failure(std::int64_t population, std::int32_t target, std::int64_t generation, double tau,
                               std::int64_t walker, double weight);

/// The number of a child of the walker numbered `parent` (the key of its stream), `child`
/// >= 1 of those it branched into at generation `generation` (counted over the whole run):
/// a function of the three alone, with the top bit set, so that it is none of the VMC's
/// walkers' numbers.
std::uint64_t child_number(std::uint64_t parent, std::uint64_t generation, std::uint64_t child);

/// Runs the DMC of the molecule from the VMC's walkers `start` (their positions and
/// streams; the first `settings.walkers` of the population are those, in turn, and their
/// children), `start_energy` the VMC's energy, `sampling` giving the seed, the threads and
/// the ranks. A collective of the ranks, each of which returns the same result. Throws
/// DmcFailure on every rank when the population explodes or collapses. With
/// `control.resume` it goes on from that state instead (`start` and `start_energy` unused),
/// to the result of a run never stopped; `control.block_end` is called at every block of
/// generations' end within a time step (not at its last generation).
DmcResult run_dmc(const Molecule& molecule, const jastrow::System* jastrow, const DmcSettings& settings,
                  const SamplingSettings& sampling, const SamplerState& start, double start_energy,
                  const DmcProgress& progress = {}, const DmcControl& control = {});

}  // namespace qmc
