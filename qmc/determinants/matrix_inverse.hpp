#pragma once
// The inverse and the determinant of a small dense matrix, by Gauss-Jordan elimination
// with partial pivoting: what a determinant needs when it starts again from scratch.

#include <cstdint>
#include <span>

namespace qmc {

/// ln |det M| and the sign of det M.
struct LogDeterminant {
  double log_abs = 0;
  int sign = 1;
};

/// Inverts the n x n row-major matrix `m` (overwritten) into `inverse` (row-major). A
/// singular matrix (a pivot within rounding of 0) gives log_abs = -infinity, sign 0 and an
/// undefined inverse.
LogDeterminant invert(std::span<double> m, std::int32_t n, std::span<double> inverse);

}  // namespace qmc
