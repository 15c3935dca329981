#pragma once
// A random stream's state as doubles, which travel between ranks: each counter word as two
// halves of 32 bits (a double holds them exactly), the next word, the spare's flag and the
// spare. A walker's number (its stream's key) travels as one such word.

#include <cstddef>
#include <cstdint>

#include "qmc/sampler/random_stream.hpp"

namespace qmc {

inline constexpr std::size_t kStreamWidth = 11;

/// A 64-bit word as two doubles, its high and its low 32 bits.
inline void pack_word(std::uint64_t word, double* out) {
  out[0] = static_cast<double>(word >> 32);
  out[1] = static_cast<double>(word & 0xffffffffU);
}

inline std::uint64_t unpack_word(const double* in) {
  return (static_cast<std::uint64_t>(in[0]) << 32) | static_cast<std::uint64_t>(in[1]);
}

inline void pack(const RandomStreamState& r, double* out) {
  for (std::size_t k = 0; k < 4; ++k) pack_word(r.counter[k], out + 2 * k);
  out[8] = r.next;
  out[9] = r.has_spare ? 1 : 0;
  out[10] = r.spare;
}

inline RandomStreamState unpack(const double* in) {
  RandomStreamState r;
  for (std::size_t k = 0; k < 4; ++k) r.counter[k] = unpack_word(in + 2 * k);
  r.next = static_cast<std::int32_t>(in[8]);
  r.has_spare = in[9] != 0;
  r.spare = in[10];
  return r;
}

}  // namespace qmc
