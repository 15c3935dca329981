#pragma once
// A random stream's state as doubles, which travel between ranks: each counter word as two
// halves of 32 bits (a double holds them exactly), the next word, the spare's flag and the
// spare.

#include <cstddef>
#include <cstdint>

#include "qmc/sampler/random_stream.hpp"

namespace qmc {

inline constexpr std::size_t kStreamWidth = 11;

inline void pack(const RandomStreamState& r, double* out) {
  for (std::size_t k = 0; k < 4; ++k) {
    out[2 * k] = static_cast<double>(r.counter[k] >> 32);
    out[2 * k + 1] = static_cast<double>(r.counter[k] & 0xffffffffU);
  }
  out[8] = r.next;
  out[9] = r.has_spare ? 1 : 0;
  out[10] = r.spare;
}

inline RandomStreamState unpack(const double* in) {
  RandomStreamState r;
  for (std::size_t k = 0; k < 4; ++k)
    r.counter[k] = (static_cast<std::uint64_t>(in[2 * k]) << 32) | static_cast<std::uint64_t>(in[2 * k + 1]);
  r.next = static_cast<std::int32_t>(in[8]);
  r.has_spare = in[9] != 0;
  r.spare = in[10];
  return r;
}

}  // namespace qmc
