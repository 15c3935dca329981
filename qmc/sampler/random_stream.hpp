#pragma once
// A walker's own stream of random numbers: Random123's Philox4x64 counter-based generator,
// keyed by the run's seed and the walker's number. The numbers of a walker depend on
// nothing else, so a run gives the same numbers bit for bit on any number of threads.

#include <Random123/philox.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace qmc {

/// Where a stream stands: what a checkpoint keeps so that a restart draws the same numbers.
struct RandomStreamState {
  std::array<std::uint64_t, 4> counter{};  ///< the Philox counter of the next block to draw
  std::int32_t next = 4;                   ///< the next word of the current block; 4: none left
  bool has_spare = false;                  ///< whether the second normal of a pair waits
  double spare = 0;                        ///< that normal

  bool operator==(const RandomStreamState&) const = default;
};

class RandomStream {
 public:
  RandomStream(std::uint64_t seed, std::uint64_t walker) : key_{{seed, walker}} {}

  /// A uniform double in (0, 1): the top 53 bits of a 64-bit word, offset by half a step.
  double uniform() {
    if (next_ == 4) refill();
    return (static_cast<double>(block_[next_++] >> 11) + 0.5) * 0x1p-53;
  }

  /// The walker number the stream is keyed by (with the run's seed).
  std::uint64_t walker() const { return key_.v[1]; }
  /// The run's seed the stream is keyed by.
  std::uint64_t seed() const { return key_.v[0]; }

  RandomStreamState state() const {
    return {{counter_.v[0], counter_.v[1], counter_.v[2], counter_.v[3]}, next_, has_spare_, spare_};
  }

  /// Continues where `state` stood (the key stays this stream's). The current block is
  /// drawn again from the counter before it: a block is a function of its counter.
  void restore(const RandomStreamState& state) {
    for (int k = 0; k < 4; ++k) counter_.v[k] = state.counter[static_cast<std::size_t>(k)];
    next_ = state.next;
    has_spare_ = state.has_spare;
    spare_ = state.spare;
    if (next_ < 4) {
      r123::Philox4x64::ctr_type previous = counter_;
      previous.v[0] -= 1;
      block_ = philox_(previous, key_);
    }
  }

  /// A standard normal number (Box-Muller; both numbers of a pair are used).
  double normal() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    const double radius = std::sqrt(-2.0 * std::log(uniform()));
    const double angle = 2.0 * std::numbers::pi * uniform();
    spare_ = radius * std::sin(angle);
    has_spare_ = true;
    return radius * std::cos(angle);
  }

 private:
  void refill() {
    block_ = philox_(counter_, key_);
    counter_.v[0] += 1;
    next_ = 0;
  }

  r123::Philox4x64 philox_;
  r123::Philox4x64::key_type key_;
  r123::Philox4x64::ctr_type counter_{{0, 0, 0, 0}};
  r123::Philox4x64::ctr_type block_{};
  int next_ = 4;
  bool has_spare_ = false;
  double spare_ = 0;
};

}  // namespace qmc
