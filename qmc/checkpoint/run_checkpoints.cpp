/*
 * Ties a run to its checkpoint file: it builds the callbacks for the optimisation, the sampling
 * and the DMC, and checks a checkpoint read back against the run that is to go on from it. The
 * callbacks vote across the ranks on whether to stop or write, and rank 0 alone writes. A signal
 * ends the run by throwing RunStopped, once the state to resume from is on the disk. The callbacks
 * keep pointers to this object and to the caller's results, so both must outlive them.
 */
#include "qmc/checkpoint/run_checkpoints.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <utility>

#include "qmc/checkpoint/checkpoint_file.hpp"
#include "qmc/checkpoint/digest.hpp"
#include "qmc/checkpoint/stop_signal.hpp"
#include "qmc/parallel/shared_failure.hpp"
#include "qmc/run/input_error.hpp"
#include "qmc/run/report_format.hpp"
#include "qmc/run/writable_file.hpp"

namespace qmc {
namespace {

constexpr const char* kDieBeforeRename = "JASTROW_VMC_TEST_DIE_BEFORE_RENAME";

std::string of_total(std::size_t done, std::size_t total) {
  return std::to_string(done) + " of " + std::to_string(total);
}

}  // namespace

// A run without a coefficient file gets an empty digest, so adding or dropping that file later
// shows as a difference in read_restart.
InputDigests input_digests(const std::string& run_file, const RunDescription& run) {
  return {file_digest(run_file), file_digest(run.orbitals), run.coefficients ? file_digest(*run.coefficients) : ""};
}

// Keeps pointers to `run` and `ranks`, which must outlive the object, and needs run.checkpoint to
// be set, since it is read without a test.
RunCheckpoints::RunCheckpoints(const std::string& run_file, const RunDescription& run, InputDigests inputs,
                               const Ranks& ranks)
    : run_(&run),
      ranks_(&ranks),
      path_(run.checkpoint->path),
      inputs_(std::move(inputs)),
      schedule_(run.checkpoint->every) {
  // Tried on rank 0 alone, the rank that writes the file, and before the run has spent time on
  // work it could not save.
  if (const std::string problem = ranks.rank() == 0 ? unwritable_file(path_) : ""; !problem.empty())
    throw input_error(run_file, run.checkpoint->line, "sampling.checkpoint as the path of a file that can be written",
                      problem);
  if (const char* die = std::getenv(kDieBeforeRename)) die_at_write_ = std::atoll(die);
}

// To be called on every rank, though only rank 0 touches the file: the count of writes, the
// sharing of a failure and the schedule's clock belong to all of them.
void RunCheckpoints::write(const Checkpoint& checkpoint) {
  ++writes_;
  std::exception_ptr failure;
  if (ranks_->rank() == 0) {
    const bool die = writes_ == die_at_write_;
    try {
      // SIGKILL cannot be caught, so the process ends with the new file complete under its
      // temporary name and the previous checkpoint still in place.
      write_checkpoint(path_, checkpoint, [die] {
        if (die) std::raise(SIGKILL);
      });
    } catch (...) {
      // Held rather than let through, so that rank 0 still reaches share_failures along with the
      // other ranks.
      failure = std::current_exception();
    }
  }
  share_failures(*ranks_, failure);
  schedule_.written();
}

// Gives the same answer on every rank, so that all write or stop at the same block. Signal 15 with
// a checkpoint due votes 2 * 15 + 1 = 31, which decodes to 31 / 2 = 15 and 31 % 2 = 1. The largest
// signal wins, so one rank's signal stops them all, but only the first vote decides whether a
// checkpoint is due, as the ranks' clocks may differ.
std::pair<int, bool> RunCheckpoints::decide(std::int32_t done) const {
  // Each rank's signal times 2, plus 1 where its schedule says a checkpoint is due.
  const std::vector<int> votes = ranks_->gather_each(2 * stop_signal() + (schedule_.due(done) ? 1 : 0));
  int signal = 0;
  for (const int vote : votes) signal = std::max(signal, vote / 2);
  return {signal, votes.front() % 2 == 1};
}

// at_start must run before block_end: it writes the checkpoint that a stop within the iteration
// falls back on, and sets the iteration_ text that block_end reports. Both use only the signal
// from decide(), since the write at each start does not depend on the schedule.
OptimisationWatch RunCheckpoints::optimisation(const OptimisationCheckpoint* resume) {
  OptimisationWatch watch;
  watch.resume = resume;
  const std::size_t iterations = run_->optimise->iterations;
  watch.at_start = [this, iterations](const OptimisationCheckpoint& at) {
    Checkpoint c;
    c.inputs = inputs_;
    c.optimising = at;
    write(c);
    const std::size_t k = at.state.iteration;
    // With 20 iterations, k = 20 is the last of them and k = 21 the closing sample.
    iteration_ = k > iterations ? "the optimisation's closing sample" : "iteration " + of_total(k, iterations);
    if (const int signal = decide(0).first) throw RunStopped{signal, "at the start of " + iteration_, path_};
  };
  // Within an iteration the checkpoint is the one of its start, already on the disk.
  watch.block_end = [this](std::int32_t done, const std::function<SamplerState()>&) {
    if (const int signal = decide(done).first)
      throw RunStopped{signal, "in " + iteration_ + ", which goes on from its start", path_};
  };
  return watch;
}

// `optimised` may be null, for a run without an optimisation; otherwise it is copied into the
// checkpoint at each write. state() is called only once a write is certain, so other blocks do not
// pay for building it. A signal forces a write even when none is due.
BlockEnd RunCheckpoints::sampling(const RunOptimisation* optimised, std::function<double()> seconds) {
  const std::int32_t blocks = run_->sampling.blocks;
  return [this, optimised, seconds = std::move(seconds), blocks](std::int32_t done,
                                                                  const std::function<SamplerState()>& state) {
    const auto [signal, due] = decide(done);
    if (signal == 0 && !due) return;
    Checkpoint c;
    c.inputs = inputs_;
    if (optimised != nullptr) c.optimised = *optimised;
    c.sampling = state();
    c.sampling_seconds = seconds();
    write(c);
    if (signal != 0)
      throw RunStopped{signal,
                       done == 0 ? "after the warm-up"
                                 : "after block " + of_total(static_cast<std::size_t>(done),
                                                             static_cast<std::size_t>(blocks)),
                       path_};
  };
}

// Unlike `optimised`, `sampled` must not be null. The schedule goes by blocks_passed, while the
// message of a stop counts generations within the current time step.
DmcBlockEnd RunCheckpoints::dmc(const RunOptimisation* optimised, const VmcResult* sampled, double sampling_seconds) {
  const DmcSettings& settings = *run_->dmc;
  return [this, optimised, sampled, sampling_seconds, &settings](const DmcState& where,
                                                                  const std::function<DmcState()>& state) {
    const auto [signal, due] = decide(static_cast<std::int32_t>(where.blocks_passed));
    if (signal == 0 && !due) return;
    Checkpoint c;
    c.inputs = inputs_;
    if (optimised != nullptr) c.optimised = *optimised;
    c.sampled = *sampled;
    c.sampling_seconds = sampling_seconds;
    c.dmc = state();
    write(c);
    if (signal != 0) {
      // For example, a warm-up of 100 and 20 blocks of 50 steps make 100 + 20 * 50 = 1100
      // generations.
      const std::int32_t generations = settings.warmup + settings.blocks * settings.steps_per_block;
      throw RunStopped{signal,
                       format("in the DMC at time step %.6g", settings.time_steps[static_cast<std::size_t>(where.step)]) +
                           " after generation " + of_total(static_cast<std::size_t>(where.generation),
                                                           static_cast<std::size_t>(generations)) +
                           " (" + std::to_string(where.run.blocks.size()) + " of its " +
                           std::to_string(settings.blocks) + " blocks done)",
                       path_};
    }
  };
}

// The digests are compared first, so that a changed input is named as such; the later checks then
// guard the sizes and indices that the resumed run relies on.
Checkpoint read_restart(const std::string& path, const std::string& run_file, const RunDescription& run,
                        const InputDigests& inputs, std::int32_t electrons) {
  Checkpoint c = read_checkpoint(path);
  const std::string expected = "a checkpoint of " + run_file + " and its inputs as they are";
  if (c.inputs.run != inputs.run) throw input_error(path, 0, expected, "one of another run description");
  if (c.inputs.orbitals != inputs.orbitals)
    throw input_error(path, 0, expected, "one of another orbitals file than " + run.orbitals);
  if (c.inputs.coefficients != inputs.coefficients)
    throw input_error(path, 0, expected,
                      "one of another coefficient file than " + run.coefficients.value_or(std::string("none")));
  // The same description: what follows holds unless the file was made otherwise.
  const std::string fits = "a checkpoint that fits " + run_file;
  // Iterations count from 1, and one past the last stands for the closing sample: with 20
  // iterations, 1 to 21 are accepted.
  if (c.optimising && (!run.optimise || c.optimising->state.iteration < 1 ||
                       c.optimising->state.iteration > run.optimise->iterations + 1))
    throw input_error(path, 0, fits, "an optimisation's iteration " + std::to_string(c.optimising->state.iteration));
  if (c.sampling) {
    const SamplerState& s = *c.sampling;
    // At least one block must be left to do: of 100 blocks, 99 done is the most accepted.
    if (s.walkers != run.sampling.walkers || s.electrons != electrons || s.blocks_done >= run.sampling.blocks)
      throw input_error(path, 0, fits,
                        "a sampling of " + std::to_string(s.walkers) + " walkers of " + std::to_string(s.electrons) +
                            " electrons after " + std::to_string(s.blocks_done) + " blocks");
  }
  if (c.dmc) {
    // The description's [dmc] table is the one the checkpoint was made with (the run
    // description's digest above); the state's sizes must fit it too.
    const DmcState& s = *c.dmc;
    const std::int32_t generations =
        run.dmc ? run.dmc->warmup + run.dmc->blocks * run.dmc->steps_per_block : 0;
    // The test for a missing [dmc] table comes first, as the others read it. A negative step turns
    // into a huge index in the cast and is refused too. The generation must lie on a block's
    // boundary: with 50 steps per block, 150 fits and 151 does not.
    if (!run.dmc || s.electrons != electrons || static_cast<std::size_t>(s.step) >= run.dmc->time_steps.size() ||
        s.generation >= generations || s.generation % run.dmc->steps_per_block != 0)
      throw input_error(path, 0, fits,
                        "a DMC of " + std::to_string(s.electrons) + " electrons at time step " +
                            std::to_string(s.step + 1) + ", generation " + std::to_string(s.generation) +
                            (run.dmc ? "" : " (the description has no [dmc] table)"));
  }
  // A checkpoint taken while still optimising is exempt, as it has no final result yet.
  if ((c.sampling || c.dmc) && run.optimise.has_value() != c.optimised.has_value())
    throw input_error(path, 0, fits, run.optimise ? "no optimisation's result" : "an optimisation's result");
  return c;
}

}  // namespace qmc
