#pragma once
// The exponent triples (l, k, p) of the three-body term in packing order: the order of the
// packed coefficients of each nucleus type in "jast_coeffs.txt". (The terms sum over the
// same triples in another order, terms/three_body_triples.hpp.)
//
//   p ascending from 2 to ncord;
//   k descending from p - 1 to 0;
//   lmax = p - k for k != 0 and p - 2 for k = 0;
//   l descending from lmax to 0, a triple accepted when p - k - l is even.

#include <cstdint>

namespace tavo {

/// Calls visit(l, k, p) for every accepted triple, in packing order.
template <class Visit>
void for_each_packed_triple(std::int32_t ncord, Visit visit) {
  for (std::int32_t p = 2; p <= ncord; ++p) {
    for (std::int32_t k = p - 1; k >= 0; --k) {
      const std::int32_t lmax = k != 0 ? p - k : p - 2;
      for (std::int32_t l = lmax; l >= 0; --l) {
        if ((p - k - l) % 2 == 0) visit(l, k, p);
      }
    }
  }
}

/// The number of accepted triples, dim_cord_vect: each (p, k) contributes floor(lmax/2) + 1
/// of them (0 for ncord below 2). Counted per (p, k), so that it answers at once for the
/// orders of a description before anything is built.
constexpr std::int64_t count_three_body_coefficients(std::int64_t ncord) {
  std::int64_t count = 0;
  for (std::int64_t p = 2; p <= ncord; ++p)
    for (std::int64_t k = p - 1; k >= 0; --k) count += (k != 0 ? p - k : p - 2) / 2 + 1;
  return count;
}
static_assert(count_three_body_coefficients(5) == 23);

}  // namespace tavo
