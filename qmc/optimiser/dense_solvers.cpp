/*
 * Provides two independent solvers on row-major matrices. The eigenproblem is copied into LAPACK's
 * layout, solved there in two calls, one for the workspace size and one for the result, and its
 * eigenvalue fractions are then divided out. The linear system is solved in place on the
 * function's own copies. A LAPACK failure throws, whereas a singular linear system is reported by
 * an empty result.
 */
#include "qmc/optimiser/dense_solvers.hpp"

#include <cmath>
#include <limits>
#include <mutex>

#include <jastrow/error.hpp>

// The two trailing sizes are the hidden lengths of the character arguments jobvl and jobvr, which
// Fortran compilers commonly pass by value at the end; both are 1 here.
extern "C" void dggev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* b,
                       const int* ldb, double* alphar, double* alphai, double* beta, double* vl, const int* ldvl,
                       double* vr, const int* ldvr, double* work, const int* lwork, int* info, std::size_t,
                       std::size_t);

#if QMC_LAPACK_IN_OPENBLAS_SET_UP_ON_FIRST_USE
// The build links OpenBLAS with its set-up moved from before main to the first use
// (cmake/blas_set_up_on_first_use.cmake); its LAPACK needs it done as well. The routine
// returns at once when OpenBLAS is already set up.
extern "C" void gotoblas_init(void);
#endif

namespace qmc {

GeneralisedEigenpairs generalised_eigenpairs(const std::vector<double>& a, const std::vector<double>& b,
                                             std::size_t n) {
#if QMC_LAPACK_IN_OPENBLAS_SET_UP_ON_FIRST_USE
  // Concurrent first callers wait here until the set-up has finished.
  static std::once_flag set_up;
  std::call_once(set_up, [] { gotoblas_init(); });
#endif
  // LAPACK is column-major: the row-major matrices are copied into that order.
  std::vector<double> at(n * n), bt(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // The copies also protect the caller's matrices, as dggev overwrites both of its inputs.
      at[j * n + i] = a[i * n + j];
      bt[j * n + i] = b[i * n + j];
    }
  }
  const int size = static_cast<int>(n);
  std::vector<double> alphar(n), alphai(n), beta(n), vr(n * n);
  double dummy = 0;
  int one = 1, info = 0, query = -1;
  double work_size = 0;
  // A work length of -1 asks only for the best workspace size, returned in work_size. Left
  // eigenvectors are not requested, so dummy merely fills their place.
  dggev_("N", "V", &size, at.data(), &size, bt.data(), &size, alphar.data(), alphai.data(), beta.data(), &dummy,
         &one, vr.data(), &size, &work_size, &query, &info, 1, 1);
  const int lwork = std::max(1, static_cast<int>(work_size));
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dggev_("N", "V", &size, at.data(), &size, bt.data(), &size, alphar.data(), alphai.data(), beta.data(), &dummy,
         &one, vr.data(), &size, work.data(), &lwork, &info, 1, 1);
  if (info != 0) throw jastrow::Error("dggev: expected success, found info " + std::to_string(info));
  GeneralisedEigenpairs pairs;
  pairs.real.resize(n);
  pairs.imag.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    // LAPACK returns each eigenvalue as a fraction, and a zero beta means an infinite one. Its
    // imaginary part is set to 0, so callers must test the real part for finiteness as well.
    const bool finite = beta[k] != 0;
    pairs.real[k] = finite ? alphar[k] / beta[k] : std::numeric_limits<double>::infinity();
    pairs.imag[k] = finite ? alphai[k] / beta[k] : 0.0;
  }
  // Column k of vr (column-major) is eigenvector k: [k n + i], as the result's layout.
  pairs.vectors = std::move(vr);
  return pairs;
}

// For rows (1, 1), (2, 4) and y = (3, 10), the pivot 2 swaps the rows, elimination leaves -1 and
// -2 in the second, and back substitution gives x = (1, 2). An empty y gives an empty result, just
// as a singular matrix does.
std::vector<double> solve_linear(std::vector<double> a, std::vector<double> y) {
  const std::size_t n = y.size();
  double scale = 0;
  for (double v : a) scale = std::max(scale, std::abs(v));
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t best = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::abs(a[r * n + c]) > std::abs(a[best * n + c])) best = r;
    }
    // Written as a negation so that a NaN pivot also counts as singular, as does a matrix of
    // zeros.
    if (!(std::abs(a[best * n + c]) > 1e-14 * scale)) return {};
    if (best != c) {
      for (std::size_t j = 0; j < n; ++j) std::swap(a[c * n + j], a[best * n + j]);
      std::swap(y[c], y[best]);
    }
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = a[r * n + c] / a[c * n + c];
      if (f == 0) continue;
      for (std::size_t j = c; j < n; ++j) a[r * n + j] -= f * a[c * n + j];
      y[r] -= f * y[c];
    }
  }
  // The test comes before the decrement, so the unsigned index reaches 0 without wrapping. Entries
  // of y past c already hold the solution.
  for (std::size_t c = n; c-- > 0;) {
    double sum = y[c];
    for (std::size_t j = c + 1; j < n; ++j) sum -= a[c * n + j] * y[j];
    y[c] = sum / a[c * n + c];
  }
  return y;
}

}  // namespace qmc
