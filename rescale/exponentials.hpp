#pragma once
// The exponentials of the rescaling builds.
//
// Every rescaling build takes its exponentials exp(-kappa r) through this one routine, over
// a contiguous run of distances (a column, or the upper part of a column, of a distance
// table), so that a vector exponential evaluating several distances at a time can replace
// the scalar loop without touching the builds.

#include <cmath>
#include <cstdint>

namespace tavo {

/// values[m] = exp(-(rate * distances[m])) for m = 0 .. count - 1, with rate = kappa. The
/// two runs must not overlap; nothing is read or written when count < 1.
inline void exponentials_of_scaled_distances(double rate, const double* distances, std::int32_t count, double* values) {
  for (std::int32_t m = 0; m < count; ++m) values[m] = std::exp(-(rate * distances[m]));
}

}  // namespace tavo
