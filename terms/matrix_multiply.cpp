#include "terms/matrix_multiply.hpp"

#include <cstddef>

// The Fortran routine of the linked BLAS. Its character arguments are passed by address,
// each followed at the end of the argument list by its length, as Fortran compilers expect
// of a CHARACTER argument.
extern "C" void dgemm_(const char* transa, const char* transb, const std::int32_t* m, const std::int32_t* n,
                       const std::int32_t* k, const double* alpha, const double* a, const std::int32_t* lda,
                       const double* b, const std::int32_t* ldb, const double* beta, double* c,
                       const std::int32_t* ldc, std::size_t transa_length, std::size_t transb_length);

namespace tavo {
namespace {
// Per thread: each thread records its own products (tests install it on their own thread).
thread_local std::vector<MatrixProductCall>* recorder = nullptr;
}

void set_matrix_product_recorder(std::vector<MatrixProductCall>* installed) { recorder = installed; }

void matrix_multiply(char transa, char transb, std::int32_t m, std::int32_t n, std::int32_t k, double alpha,
                     const double* a, std::int32_t lda, const double* b, std::int32_t ldb, double beta, double* c,
                     std::int32_t ldc) {
  if (recorder != nullptr) recorder->push_back({transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc});
  dgemm_(&transa, &transb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, 1, 1);
}

}  // namespace tavo
