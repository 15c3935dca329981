#pragma once
// The checkpoints of one run of jastrow-qmc: written during the optimisation at every
// iteration's start (the state is small: no walker outlives its iteration), during the
// final sampling and the DMC as qmc/checkpoint/checkpoint_schedule.hpp says (the DMC's
// blocks of generations counted as the sampling's blocks), and at the next block's end
// after SIGTERM or SIGINT, after which the run stops (RunStopped). A restart reads
// the checkpoint back, checked against the run's inputs before anything is written.
//
// Over several ranks, the ranks decide together at every block's end whether to write and
// whether to stop (a signal to any rank stops them all; rank 0's clock sets the schedule),
// every walker's state is gathered to rank 0 and rank 0 alone writes; a restart reads the
// checkpoint on every rank, each taking its own walkers, on any number of ranks.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "qmc/checkpoint/checkpoint.hpp"
#include "qmc/checkpoint/checkpoint_schedule.hpp"
#include "qmc/optimiser/run_optimisation.hpp"
#include "qmc/parallel/ranks.hpp"
#include "qmc/run/run_description.hpp"
#include "qmc/sampler/dmc.hpp"
#include "qmc/sampler/vmc.hpp"

namespace qmc {

/// Thrown when a signal stopped the run, once the checkpoint to go on from is on the disk.
struct RunStopped {
  int signal = 0;
  std::string where;       ///< "after block 37 of 100", "at the start of iteration 3 of 12"
  std::string checkpoint;  ///< the file to go on from
};

/// The digests of the files `run` (read from `run_file`) reads.
InputDigests input_digests(const std::string& run_file, const RunDescription& run);

class RunCheckpoints {
 public:
  /// The checkpoints of `run` (which has a checkpoint description, read from `run_file`)
  /// to its file. Throws jastrow::InputError at the description's line when no file can
  /// be written there. The environment variable JASTROW_VMC_TEST_DIE_BEFORE_RENAME=N, for
  /// the tests alone, kills the process (SIGKILL) in its N-th write, between the flushed
  /// temporary file and the rename: the crash that the temporary name is there to survive.
  RunCheckpoints(const std::string& run_file, const RunDescription& run, InputDigests inputs, const Ranks& ranks);

  const std::string& path() const { return path_; }

  /// The watch of the optimisation (qmc/optimiser/run_optimisation.hpp).
  OptimisationWatch optimisation(const OptimisationCheckpoint* resume);

  /// The block ends of the final sampling; `optimised` is the optimisation's result (null:
  /// none) and `seconds` gives the sampling's time so far (a restart's included).
  BlockEnd sampling(const RunOptimisation* optimised, std::function<double()> seconds);

  /// The blocks of generations' ends of the DMC after the VMC whose result is `sampled`
  /// (`sampling_seconds` its time), `optimised` as above; `checkpoint_every` counts these
  /// blocks, over every time step.
  DmcBlockEnd dmc(const RunOptimisation* optimised, const VmcResult* sampled, double sampling_seconds);

 private:
  /// Rank 0 writes; a failure stops every rank (a collective).
  void write(const Checkpoint& checkpoint);
  /// The signal that stops the run (any rank's; 0: none) and whether a checkpoint is due
  /// at the end of block `done` (rank 0's schedule): a collective.
  std::pair<int, bool> decide(std::int32_t done) const;

  const RunDescription* run_;
  const Ranks* ranks_;
  std::string path_;
  InputDigests inputs_;
  CheckpointSchedule schedule_;
  std::int64_t writes_ = 0;
  std::int64_t die_at_write_ = 0;  ///< the test hook's N; 0: off
  std::string iteration_;          ///< the optimisation's iteration under way, for the stop's message
};

/// The checkpoint at `path`, read for a restart of `run` and checked against it: its
/// inputs' digests against `inputs` and its state against the run's sizes (`electrons`).
/// Throws jastrow::InputError ("PATH: expected ..., found ...") otherwise.
Checkpoint read_restart(const std::string& path, const std::string& run_file, const RunDescription& run,
                        const InputDigests& inputs, std::int32_t electrons);

}  // namespace qmc
