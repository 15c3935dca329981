#pragma once
// The dense linear algebra of the optimiser: the real generalised eigenproblem
// A v = lambda B v (LAPACK's dggev) and a linear system solved by Gaussian elimination.
// Matrices are n x n, row-major: [i n + j] is row i, column j.

#include <cstddef>
#include <vector>

namespace qmc {

/// The eigenpairs of A v = lambda B v.
struct GeneralisedEigenpairs {
  std::vector<double> real;  ///< [k]: the real part of eigenvalue k (infinite where B is singular)
  std::vector<double> imag;  ///< [k]: its imaginary part
  /// [k n + i]: component i of the right eigenvector of eigenvalue k (for a complex pair,
  /// the real part); meaningful only where imag[k] is 0.
  std::vector<double> vectors;
};

/// Throws jastrow::Error when LAPACK reports a failure.
GeneralisedEigenpairs generalised_eigenpairs(const std::vector<double>& a, const std::vector<double>& b,
                                             std::size_t n);

/// x with A x = y, by Gaussian elimination with partial pivoting; empty when A is singular
/// to working precision.
std::vector<double> solve_linear(std::vector<double> a, std::vector<double> y);

}  // namespace qmc
