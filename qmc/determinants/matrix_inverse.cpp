/*
 * Gauss-Jordan elimination turns m into the identity while applying the same row operations to a
 * second matrix that starts as the identity and so ends as the inverse. The determinant is
 * gathered from the pivots on the way, as a sum of logarithms and a separate sign, so that a large
 * matrix neither overflows nor underflows it. An n of 0 skips the loops and gives ln 1 = 0 with
 * sign 1.
 */
#include "qmc/determinants/matrix_inverse.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qmc {

LogDeterminant invert(std::span<double> m, std::int32_t n, std::span<double> inverse) {
  const auto size = static_cast<std::size_t>(n);
  auto at = [size](std::span<double> a, std::size_t row, std::size_t column) -> double& {
    return a[row * size + column];
  };
  for (std::size_t i = 0; i < size; ++i)
    for (std::size_t j = 0; j < size; ++j) at(inverse, i, j) = i == j ? 1.0 : 0.0;
  // A pivot below the rounding of the matrix's largest entry is taken as 0: a matrix
  // with two equal columns leaves such a pivot, not an exact 0.
  double largest = 0;
  for (const double v : m.first(size * size)) largest = std::max(largest, std::abs(v));
  const double negligible = static_cast<double>(n) * std::numeric_limits<double>::epsilon() * largest;
  LogDeterminant det;
  for (std::size_t column = 0; column < size; ++column) {
    std::size_t pivot = column;
    for (std::size_t row = column + 1; row < size; ++row)
      if (std::abs(at(m, row, column)) > std::abs(at(m, pivot, column))) pivot = row;
    const double p = at(m, pivot, column);
    // The comparison includes equality so that a matrix of zeros, whose threshold is itself 0,
    // returns here before the division by p.
    if (std::abs(p) <= negligible) return {-std::numeric_limits<double>::infinity(), 0};
    if (pivot != column) {
      for (std::size_t j = 0; j < size; ++j) {
        std::swap(at(m, pivot, j), at(m, column, j));
        std::swap(at(inverse, pivot, j), at(inverse, column, j));
      }
      det.sign = -det.sign;
    }
    // For rows (0, 2) and (3, 0) the swap makes the sign -1 and the pivots 3 and 2 add up to ln 6:
    // the determinant is -6.
    det.log_abs += std::log(std::abs(p));
    if (p < 0) det.sign = -det.sign;
    const double scale = 1.0 / p;
    for (std::size_t j = 0; j < size; ++j) {
      at(m, column, j) *= scale;
      at(inverse, column, j) *= scale;
    }
    for (std::size_t row = 0; row < size; ++row) {
      if (row == column) continue;
      // A copy, because the loop below overwrites this element when j reaches column.
      const double factor = at(m, row, column);
      if (factor == 0.0) continue;
      for (std::size_t j = 0; j < size; ++j) {
        at(m, row, j) -= factor * at(m, column, j);
        at(inverse, row, j) -= factor * at(inverse, column, j);
      }
    }
  }
  return det;
}

}  // namespace qmc
