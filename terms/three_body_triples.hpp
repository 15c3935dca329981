#pragma once
// The exponent triples of the three-body term in summation order: the order in which the
// loop form, the reference derivative loops and the matrix-product form all sum over them.
// (The coefficient file packs the same triples in another order, system/jastrow_coefficients.cpp.)
//
// For a triple (l, k, p) and nucleus a the term carries E_k(i,j) N_m(i,a) N_(m+l)(j,a) with
// m = (p - k - l) / 2, so that k + m + (m + l) = p:
//   p ascending from 2 to ncord (the total order);
//   k ascending from 0 to p - 1 (the power of the electron-electron variable);
//   lmax = p - k for k != 0 and p - 2 for k = 0;
//   l ascending from 0 to lmax, only where p - k - l is even: l starts at (p - k) mod 2 and
//   steps by 2, so m starts at floor((p - k) / 2) and falls by 1 per step.
// With ncord 5 there are 23 triples; with ncord below 2 there are none.

#include <cstdint>

namespace tavo {

/// An accepted exponent triple with its m.
struct ExponentTriple {
  std::int32_t l;
  std::int32_t k;
  std::int32_t p;
  std::int32_t m;
  friend constexpr bool operator==(ExponentTriple, ExponentTriple) = default;
};

/// Calls visit(triple) for every accepted triple, in summation order.
template <class Visit>
constexpr void for_each_summation_triple(std::int32_t ncord, Visit&& visit) {
  for (std::int32_t p = 2; p <= ncord; ++p) {
    for (std::int32_t k = 0; k <= p - 1; ++k) {
      const std::int32_t lmax = k != 0 ? p - k : p - 2;
      for (std::int32_t l = (p - k) % 2; l <= lmax; l += 2) visit(ExponentTriple{l, k, p, (p - k - l) / 2});
    }
  }
}

}  // namespace tavo
