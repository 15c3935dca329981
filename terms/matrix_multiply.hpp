#pragma once
// The one road of every matrix product of the system to the linked BLAS library: the
// double-precision general matrix multiply of the column-major BLAS interface,
//
//     C := alpha * op(A) * op(B) + beta * C,
//
// op(A) m x k, op(B) k x n, C m x n, each matrix given by the address of its first element
// and its leading dimension; op(X) is X for 'N' and its transpose for 'T'. The integers are
// 32-bit, as the library takes them. Nothing is checked here: argument errors are the
// library's to report, and the order in which it accumulates each inner sum is its own.

#include <cstdint>
#include <vector>

namespace tavo {

/// dgemm: see above. Every argument is handed to the library unchanged.
void matrix_multiply(char transa, char transb, std::int32_t m, std::int32_t n, std::int32_t k, double alpha,
                     const double* a, std::int32_t lda, const double* b, std::int32_t ldb, double beta, double* c,
                     std::int32_t ldc);

/// The arguments of one matrix_multiply call, as they were handed over.
struct MatrixProductCall {
  char transa;
  char transb;
  std::int32_t m;
  std::int32_t n;
  std::int32_t k;
  double alpha;
  const double* a;
  std::int32_t lda;
  const double* b;
  std::int32_t ldb;
  double beta;
  double* c;
  std::int32_t ldc;
};

/// For tests: while a recorder is installed on the calling thread, every call on that
/// thread appends its arguments to it, in
/// call order, before the product is computed (nullptr = record nothing).
void set_matrix_product_recorder(std::vector<MatrixProductCall>* recorder);

}  // namespace tavo
