#include "terms/matrix_multiply.hpp"

#include <cstddef>
#include <cstdlib>
#include <mutex>

#if JASTROW_SMALL_PRODUCTS
#include <libxsmm.h>
#endif

// The Fortran routine of the linked BLAS. Its character arguments are passed by address,
// each followed at the end of the argument list by its length, as Fortran compilers expect
// of a CHARACTER argument.
extern "C" void dgemm_(const char* transa, const char* transb, const std::int32_t* m, const std::int32_t* n,
                       const std::int32_t* k, const double* alpha, const double* a, const std::int32_t* lda,
                       const double* b, const std::int32_t* ldb, const double* beta, double* c,
                       const std::int32_t* ldc, std::size_t transa_length, std::size_t transb_length);

#if JASTROW_BLAS_SET_UP_ON_FIRST_USE
// The set-up and tear-down of the linked OpenBLAS, which its archive would otherwise run
// before main and at exit (cmake/blas_set_up_on_first_use.cmake).
extern "C" void gotoblas_init(void);
extern "C" void gotoblas_quit(void);
#endif

namespace tavo {
namespace {
// Per thread: each thread records its own products (tests install it on their own thread).
thread_local std::vector<MatrixProductCall>* recorder = nullptr;

#if JASTROW_SMALL_PRODUCTS
// Products of at most this many multiply-adds go to the small-matrix kernels (LIBXSMM),
// larger ones to the BLAS (the crossover measured at the system's shapes, docs/performance.md).
constexpr std::int64_t kSmallProductLimit = JASTROW_SMALL_PRODUCT_LIMIT;

/// The kernels of the last shapes asked for on this thread: a sampling step asks for the
/// same two shapes again and again, and a look-up here is cheaper than LIBXSMM's registry.
struct SmallKernel {
  std::int32_t m, n, k, lda, ldb, ldc;
  bool accumulate;
  libxsmm_dmmfunction kernel;
};
constexpr std::size_t kKernelsKept = 4;
thread_local SmallKernel kernels[kKernelsKept] = {};
thread_local std::size_t next_kernel = 0;

/// LIBXSMM set up on first use (nothing before main): its kernels generated for AVX2, whose
/// kernels sum each element's products in ascending order with one fused multiply-add
/// after the other, as the BLAS kernels do at the system's shapes; its AVX-512 kernels split
/// some of those sums. False (every product to the BLAS) on a processor without AVX2.
bool small_kernels_available() {
  static const bool available = [] {
    libxsmm_init();
    if (libxsmm_cpuid() < LIBXSMM_X86_AVX2) return false;
    libxsmm_set_target_archid(LIBXSMM_X86_AVX2);
    return true;
  }();
  return available;
}

/// The kernel of C := A B (+ C with `accumulate`) at this shape, or null where LIBXSMM has none.
libxsmm_dmmfunction small_kernel(std::int32_t m, std::int32_t n, std::int32_t k, std::int32_t lda, std::int32_t ldb,
                                 std::int32_t ldc, bool accumulate) {
  for (const SmallKernel& kept : kernels)
    if (kept.kernel != nullptr && kept.m == m && kept.n == n && kept.k == k && kept.lda == lda &&
        kept.ldb == ldb && kept.ldc == ldc && kept.accumulate == accumulate)
      return kept.kernel;
  const double alpha = 1.0, beta = accumulate ? 1.0 : 0.0;
  const int flags = accumulate ? LIBXSMM_GEMM_FLAG_NONE : LIBXSMM_GEMM_FLAG_BETA_0;
  const int prefetch = LIBXSMM_GEMM_PREFETCH_NONE;
  const libxsmm_dmmfunction kernel = libxsmm_dmmdispatch(m, n, k, &lda, &ldb, &ldc, &alpha, &beta, &flags, &prefetch);
  if (kernel != nullptr) {
    kernels[next_kernel] = {m, n, k, lda, ldb, ldc, accumulate, kernel};
    next_kernel = (next_kernel + 1) % kKernelsKept;
  }
  return kernel;
}

/// True where the product was made by a small-matrix kernel: untransposed, alpha 1, beta 0
/// or 1, and at most kSmallProductLimit multiply-adds.
bool small_product(char transa, char transb, std::int32_t m, std::int32_t n, std::int32_t k, double alpha,
                   const double* a, std::int32_t lda, const double* b, std::int32_t ldb, double beta, double* c,
                   std::int32_t ldc) {
  if (transa != 'N' || transb != 'N' || alpha != 1.0 || (beta != 0.0 && beta != 1.0)) return false;
  if (m <= 0 || n <= 0 || k <= 0 || std::int64_t{m} * n * k > kSmallProductLimit) return false;
  if (!small_kernels_available()) return false;
  const libxsmm_dmmfunction kernel = small_kernel(m, n, k, lda, ldb, ldc, beta == 1.0);
  if (kernel == nullptr) return false;
  kernel(a, b, c);
  return true;
}
#endif

/// Sets the BLAS up once in the process, on the first product of any thread: a run that
/// multiplies no matrices (--help, an input error) never pays for it.
#if JASTROW_BLAS_ONE_CALL_AT_A_TIME
/// Held around every call into a BLAS whose calls share work buffers (the build's
/// JASTROW_BLAS_REENTRANT): the products of evaluators on several threads are made one
/// after the other, each with the numbers it would have alone.
std::mutex blas_calls;
#endif

void set_up_blas() {
#if JASTROW_BLAS_SET_UP_ON_FIRST_USE
  static const bool set_up = [] {
    gotoblas_init();
    std::atexit(gotoblas_quit);
    return true;
  }();
  (void)set_up;
#endif
}

}  // namespace

void set_matrix_product_recorder(std::vector<MatrixProductCall>* installed) { recorder = installed; }

void matrix_multiply(char transa, char transb, std::int32_t m, std::int32_t n, std::int32_t k, double alpha,
                     const double* a, std::int32_t lda, const double* b, std::int32_t ldb, double beta, double* c,
                     std::int32_t ldc) {
  if (recorder != nullptr) recorder->push_back({transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc});
  set_up_blas();  // before the small-matrix kernels too, whose fall-backs call the BLAS
#if JASTROW_SMALL_PRODUCTS
  if (small_product(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc)) return;
#endif
#if JASTROW_BLAS_ONE_CALL_AT_A_TIME
  const std::lock_guard<std::mutex> one_call_at_a_time(blas_calls);
#endif
  dgemm_(&transa, &transb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, 1, 1);
}

}  // namespace tavo
