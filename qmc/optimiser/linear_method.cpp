/*
 * Turns accumulated derivative sums into proposed parameter changes. The sums are first divided by
 * the sample count; the linear method then builds its two matrices, shifts one diagonal, solves
 * the eigenproblem and picks one eigenvector, while the variance step solves a single linear
 * system. Both report through Step, whose found flag must be checked before delta is used.
 */
#include "qmc/optimiser/linear_method.hpp"

#include <cmath>

#include "qmc/optimiser/dense_solvers.hpp"

namespace qmc {
namespace {

/// The averages the matrices are made of.
struct Means {
  std::size_t n = 0;
  double e = 0;
  std::vector<double> o, d, o_e, d_e, o_e2, oo, oo_e, o_d, dd;
};

Means means(const DerivativeSums& s) {
  Means m;
  m.n = s.parameters();
  // Without samples the averages are 0 instead of NaN.
  const double w = s.samples > 0 ? 1.0 / s.samples : 0.0;
  auto scaled = [w](const std::vector<double>& v) {
    std::vector<double> r(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) r[k] = v[k] * w;
    return r;
  };
  m.e = s.e * w;
  m.o = scaled(s.o);
  m.d = scaled(s.d);
  m.o_e = scaled(s.o_e);
  m.d_e = scaled(s.d_e);
  m.o_e2 = scaled(s.o_e2);
  m.oo = scaled(s.oo);
  m.oo_e = scaled(s.oo_e);
  m.o_d = scaled(s.o_d);
  m.dd = scaled(s.dd);
  return m;
}

}  // namespace

// Index 0 stands for the current wave function and parameter i sits at i + 1. The rest of the
// overlap's first row and column stays 0, since centred derivatives have no overlap with Psi.
LinearMethodMatrices linear_method_matrices(const DerivativeSums& sums) {
  const Means m = means(sums);
  const std::size_t n = m.n, size = n + 1;
  LinearMethodMatrices x;
  x.size = size;
  x.hamiltonian.assign(size * size, 0.0);
  x.overlap.assign(size * size, 0.0);
  x.hamiltonian[0] = m.e;
  x.overlap[0] = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double oi_e = m.o_e[i] - m.o[i] * m.e;  // <(O_i - <O_i>) E>
    x.hamiltonian[(i + 1) * size] = oi_e;
    x.hamiltonian[i + 1] = oi_e + m.d[i];
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t ij = i * n + j;
      // <(O_i - <O_i>)(O_j - <O_j>) E> expanded in the sums' averages.
      const double h = m.oo_e[ij] - m.o[i] * m.o_e[j] - m.o[j] * m.o_e[i] + m.o[i] * m.o[j] * m.e +
                       (m.o_d[ij] - m.o[i] * m.d[j]);
      x.hamiltonian[(i + 1) * size + j + 1] = h;
      x.overlap[(i + 1) * size + j + 1] = m.oo[ij] - m.o[i] * m.o[j];
    }
  }
  return x;
}

// With <O> = 1, <E> = -2, <O E> = -3 and <E_i> = 0.5 the result is 2 (-3 + 2) + 0.5 = -1.5.
std::vector<double> energy_gradient(const DerivativeSums& sums) {
  const Means m = means(sums);
  std::vector<double> g(m.n);
  for (std::size_t i = 0; i < m.n; ++i) g[i] = 2.0 * (m.o_e[i] - m.o[i] * m.e) + m.d[i];
  return g;
}

Step linear_method_step(const DerivativeSums& sums, double shift) {
  LinearMethodMatrices x = linear_method_matrices(sums);
  const std::size_t size = x.size, n = size - 1;
  // Starts at 1 so that the current wave function's energy is not shifted.
  for (std::size_t i = 1; i < size; ++i) x.hamiltonian[i * size + i] += shift;
  const GeneralisedEigenpairs pairs = generalised_eigenpairs(x.hamiltonian, x.overlap, size);

  Step best;
  double best_weight = 0;
  for (std::size_t k = 0; k < size; ++k) {
    // A complex pair's vectors hold only a real part here, so they cannot serve as a step.
    if (!std::isfinite(pairs.real[k]) || pairs.imag[k] != 0) continue;
    const double* v = &pairs.vectors[k * size];
    // Cross terms with index 0 are left out because that overlap is 0.
    double norm = v[0] * v[0];
    for (std::size_t i = 1; i < size; ++i) {
      for (std::size_t j = 1; j < size; ++j) norm += v[i] * x.overlap[i * size + j] * v[j];
    }
    // Sampling rounding can make the norm zero or negative, and the negated test also drops a NaN.
    if (!(norm > 0)) continue;
    const double weight = std::abs(v[0]) / std::sqrt(norm);
    // Starting from 0 with a strict comparison excludes v_0 = 0, so the division below is defined.
    // Ties keep the earlier eigenvector, and the weight does not depend on how LAPACK scaled it.
    if (weight <= best_weight) continue;
    best_weight = weight;
    best.found = true;
    best.eigenvalue = pairs.real[k];
    best.delta.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) best.delta[i] = v[i + 1] / v[0];
  }
  if (!best.found) return best;
  double q = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) q += best.delta[i] * x.overlap[(i + 1) * size + j + 1] * best.delta[j];
  }
  // The accepted vector had a positive norm, so 1 + q = norm / v_0^2 is positive and the root
  // real. For q = 3, dnorm is 2 and the step shrinks to a third; for small q it is nearly
  // unchanged.
  const double dnorm = std::sqrt(1.0 + q);
  const double scale = 1.0 / (1.0 + dnorm * q / (1.0 + dnorm));
  for (double& v : best.delta) v *= scale;
  return best;
}

Step variance_step(const DerivativeSums& sums, double shift) {
  const Means m = means(sums);
  const std::size_t n = m.n;
  // <(E - <E>)^2 (O_i - <O_i>)> = <O_i E^2> - 2 <E><O_i E> + <E>^2 <O_i> - <O_i> var.
  double e2 = sums.samples > 0 ? sums.e2 / sums.samples : 0.0;
  const double variance = e2 - m.e * m.e;
  std::vector<double> g(n), hessian(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    const double spread = m.o_e2[i] - 2.0 * m.e * m.o_e[i] + m.e * m.e * m.o[i] - m.o[i] * variance;
    // The minus sign is taken here, so the solution is the step itself.
    g[i] = -(2.0 * (m.d_e[i] - m.e * m.d[i]) + 2.0 * spread);
    for (std::size_t j = 0; j < n; ++j) {
      // The covariance part has no negative eigenvalues apart from rounding, so a positive shift
      // makes the system solvable even when the samples are fewer than the parameters.
      hessian[i * n + j] = 2.0 * (m.dd[i * n + j] - m.d[i] * m.d[j]) + (i == j ? shift : 0.0);
    }
  }
  Step step;
  step.delta = solve_linear(std::move(hessian), std::move(g));
  // An empty solution means a singular system or no parameters at all.
  step.found = !step.delta.empty();
  return step;
}

}  // namespace qmc
