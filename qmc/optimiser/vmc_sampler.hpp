#pragma once
// The optimiser's sampler over the VMC run: each iteration a run of the molecule's
// Slater-Jastrow wave function at the given free parameters, whose every sample adds to
// its walker's sums of derivative products and kept configurations. Each rank keeps its own
// walkers' configurations; every walker's sums (and, when reweighting, every kept
// configuration's weight and energy) are gathered to every rank and merged in walker
// order, so the iteration's numbers are the same on every rank and do not depend on the
// ranks or the threads.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/optimiser/derivative_sums.hpp"
#include "qmc/optimiser/kept_configurations.hpp"
#include "qmc/optimiser/optimisation.hpp"
#include "qmc/optimiser/parameter_map.hpp"
#include "qmc/orbitals/molecule.hpp"
#include "qmc/sampler/vmc.hpp"

namespace qmc {

/// The batches an iteration's error bar is taken from, at least.
inline constexpr std::size_t kIterationBatches = 32;

/// An iteration's error bar from its local energies (`walkers` x `steps`, each walker's in
/// the order sampled; the run's own blocks are too few for an iteration's samples: 20 000
/// samples of 60 walkers are 7 blocks of 50 steps). The larger of two estimates, which
/// err in opposite ways: the reblocking of the walkers' mean at each step (350 steps; it
/// flatters where the steps stay correlated over much of the run), and the spread of the
/// means of batches of each walker's steps (the walkers' own means where there are
/// kIterationBatches walkers or more: independent, whatever the steps' correlation).
/// `converged`: whether the reblocking levelled off.
struct IterationError {
  double error = 0;
  bool converged = true;
};
IterationError iteration_error(std::span<const double> energies, std::size_t walkers, std::size_t steps);

class VmcSampler : public Sampler {
 public:
  /// The runs use `sampling` (walkers, warm-up, moves, seed, threads, ranks); the blocks of a
  /// run are as many as reach the samples asked, at least 2. Iteration k's seed is the
  /// settings' seed + k, so that the iterations sample independently.
  VmcSampler(const Molecule& molecule, const jastrow::Description& description, const ParameterMap& map,
             const SamplingSettings& sampling);

  SampledIteration sample(const std::vector<double>& x, std::size_t samples) override;
  Reweighted reweight(const std::vector<double>& y) override;
  bool admissible(const std::vector<double>& y) override { return map_->admissible(map_->full(y)); }

  /// The runs made so far; the next run's seed is the settings' seed + runs. A restart
  /// sets them to the iteration's start.
  std::uint64_t runs() const { return runs_; }
  void set_runs(std::uint64_t runs) { runs_ = runs; }
  /// Called at every block's end of every run (qmc/sampler/vmc.hpp): the run stops when
  /// it throws.
  void watch_blocks(BlockEnd block_end) { block_end_ = std::move(block_end); }

  /// The last run's result.
  const VmcResult& last_run() const { return last_; }

 private:
  const Molecule* molecule_;
  jastrow::Description description_;
  const ParameterMap* map_;
  SamplingSettings sampling_;
  std::uint64_t runs_ = 0;
  BlockEnd block_end_;
  std::vector<KeptConfigurations> kept_;  ///< one per walker of this rank
  std::size_t kept_per_walker_ = 0;       ///< the configurations each walker keeps
  VmcResult last_;
};

}  // namespace qmc
