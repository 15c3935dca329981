#pragma once
// When the sampling writes a checkpoint: every `checkpoint_every` blocks (at the warm-up's
// end and at every multiple of it), or, without that key, at the first block's end once
// kCheckpointSeconds have passed since the last checkpoint (or the run's start). A
// checkpoint changes no number of the run, so the time at which it is written does not
// either; a block of water's 60 walkers takes well under a second, so the checkpoint comes
// within a second or so of the interval.

#include <chrono>
#include <cstdint>

namespace qmc {

/// The default interval between two checkpoints: 5 minutes of a run, of which a
/// checkpoint costs about a thousandth or less (docs/performance.md).
inline constexpr double kCheckpointSeconds = 300;

class CheckpointSchedule {
 public:
  /// `every_blocks` 0: by time.
  explicit CheckpointSchedule(std::int32_t every_blocks, double every_seconds = kCheckpointSeconds)
      : every_blocks_(every_blocks), every_seconds_(every_seconds), last_(std::chrono::steady_clock::now()) {}

  /// Whether a checkpoint is due at the end of block `done` (0: the warm-up's end).
  bool due(std::int32_t done) const {
    if (every_blocks_ > 0) return done % every_blocks_ == 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - last_).count() >= every_seconds_;
  }
  /// A checkpoint was written now.
  void written() { last_ = std::chrono::steady_clock::now(); }

 private:
  std::int32_t every_blocks_;
  double every_seconds_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace qmc
