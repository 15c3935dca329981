#pragma once
// A walker's own stream of random numbers: Random123's Philox4x64 counter-based generator,
// keyed by the run's seed and the walker's number. The numbers of a walker depend on
// nothing else, so a run gives the same numbers bit for bit on any number of threads.

#include <Random123/philox.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace qmc {

class RandomStream {
 public:
  RandomStream(std::uint64_t seed, std::uint64_t walker) : key_{{seed, walker}} {}

  /// A uniform double in (0, 1): the top 53 bits of a 64-bit word, offset by half a step.
  double uniform() {
    if (next_ == 4) refill();
    return (static_cast<double>(block_[next_++] >> 11) + 0.5) * 0x1p-53;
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
