#pragma once
// Variational Monte Carlo: walkers sample |Psi|^2 by one-electron moves; after a warm-up,
// in which the step is adjusted toward the target acceptance, every step (a sweep moving
// each electron once) of every walker gives one sample of the local energy. Samples are
// summed per block; the blocks' means give the energy's error bar by reblocking.
//
// The walkers are numbered; ranks (qmc/parallel/ranks.hpp) and, within each rank, threads
// take contiguous ranges of them, and every sum over walkers is taken in walker order after
// the threads have finished and the ranks have gathered every walker's terms, so the
// numbers are the same bit for bit, on every rank, for any number of ranks and threads.

#include <cstdint>
#include <functional>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/orbitals/molecule.hpp"
#include "qmc/parallel/ranks.hpp"
#include "qmc/sampler/sampler_state.hpp"
#include "qmc/sampler/walker.hpp"

namespace qmc {

struct SamplingSettings {
  std::int32_t walkers = 60;
  std::int32_t warmup = 200;          ///< steps per walker before any sample counts
  std::int32_t blocks = 100;
  std::int32_t steps_per_block = 50;  ///< a step moves every electron once
  std::uint64_t seed = 1;
  MoveKind moves = MoveKind::scaled;
  double step = 0.1;                  ///< the first step (tau for drift moves, tau at 1 bohr for scaled ones, bohr for Gaussian ones)
  double acceptance = 0;              ///< the acceptance the warm-up adjusts the step toward; 0: the moves' own (target_acceptance)
  std::int32_t threads = 1;           ///< per rank
  const Ranks* ranks = nullptr;       ///< the ranks the walkers are spread over; null: this process alone
};

/// The acceptance the warm-up of drift and Gaussian moves aims at, and that of scaled moves:
/// with their time step following the distance to the nucleus, the local energy of
/// optimised water decorrelates fastest between 0.6 and 0.65 (in steps: 3.9 at 0.4, 2.9 at
/// 0.5, 2.5 at 0.6 and 0.65, 2.8 at 0.7, 4.1 at 0.8, with the floor of 0.25/Z; each from
/// every walker's segments of two runs, precise to 2-5 %; drift moves at 0.8: 8-11 steps),
/// and 0.6 costs fewer acceptances a step (docs/performance.md).
inline constexpr double kDriftAcceptance = 0.8;
inline constexpr double kScaledAcceptance = 0.6;

/// The acceptance the warm-up aims at: the settings' own, or their moves'.
double target_acceptance(const SamplingSettings& settings);

/// The settings' ranks (this process alone when they name none).
const Ranks& sampling_ranks(const SamplingSettings& settings);

/// The sums of one block over all walkers, in walker order.
struct BlockSums {
  double energy = 0;         ///< sum of E_L
  double energy_square = 0;  ///< sum of E_L^2
  std::int64_t samples = 0;
  std::int64_t accepted = 0;
  std::int64_t proposed = 0;
};

struct VmcResult {
  double energy = 0;
  double energy_error = 0;
  bool error_converged = false;  ///< whether the reblocking levelled off
  double variance = 0;           ///< the variance of E_L
  double acceptance = 0;         ///< of the sampling (after the warm-up)
  double step = 0;               ///< the step after the warm-up
  std::int64_t samples = 0;
  /// The autocorrelation time of the local energy, in steps: samples * energy_error^2 /
  /// variance, the steps of a walker that make one independent sample.
  double autocorrelation = 0;
  std::vector<double> block_energies;  ///< the mean of each block
};

/// Called after the warm-up (done = 0) and for each block, with the step of the sampling:
/// the blocks' calls come in groups, once the ranks have gathered a group of blocks (about
/// a tenth of them, qmc/sampler/vmc.cpp).
using Progress = std::function<void(std::int32_t done, std::int32_t blocks, const std::vector<double>& block_energies,
                                    double step)>;

/// Called for every sample after the warm-up, on the thread of walker `walker` (its number
/// among all walkers; each rank sees its own walkers' samples), with the walker at the
/// sample's configuration and its local energy (an optimiser's accumulators, one per
/// walker).
using SampleObserver = std::function<void(std::int32_t walker, Walker& at, const LocalEnergy& energy)>;

/// Called on every rank at the warm-up's end (done = 0) and at each block's end, after the
/// progress; `state` gathers the sampler's state there (every walker's, for a checkpoint):
/// a collective, which every rank calls or none. The run stops when it throws, and goes on
/// unchanged otherwise.
using BlockEnd = std::function<void(std::int32_t done, const std::function<SamplerState()>& state)>;

/// A run that goes on from a saved state, or that is watched at its blocks' ends.
struct VmcControl {
  /// The state to go on from (of these settings' walkers, on any number of ranks), instead
  /// of the start and the warm-up; null: a run from the start.
  const SamplerState* resume = nullptr;
  /// With it, the ranks meet at every block's end (not only about ten times in a run) so
  /// that it can be called there.
  BlockEnd block_end;
  /// Where the state of the walkers at the run's end is put (every walker's, on every rank:
  /// the start of a diffusion Monte Carlo); null: nowhere.
  SamplerState* finish = nullptr;
};

/// Runs VMC of the molecule; `jastrow` null: the determinants alone. A collective of the
/// settings' ranks, each of which returns the same result; `progress` is called on every
/// rank. Throws on every rank when a walker cannot start on any (qmc/parallel/shared_failure.hpp).
VmcResult run_vmc(const Molecule& molecule, const jastrow::System* jastrow, const SamplingSettings& settings,
                  const Progress& progress = {}, const SampleObserver& observe = {}, const VmcControl& control = {});

}  // namespace qmc
