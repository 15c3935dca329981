// The parameter derivatives of the three terms (terms/parameter_derivatives.hpp).

#include "terms/parameter_derivatives.hpp"

#include <algorithm>
#include <vector>

#include "entities/protocol.hpp"
#include "system/packed_triples.hpp"
#include "terms/pair_polynomial.hpp"
#include "terms/three_body_combination.hpp"
#include "terms/three_body_triples.hpp"

namespace tavo {
namespace {

/// The entities the derivatives read, requested in this order; factor_een_blas last, so
/// that nothing requested after it could rebuild the products it leaves in tmp_c and dtmp_c.
constexpr Provider kRead[] = {Provider::dim_cord_vect,      Provider::nelec_up,          Provider::typenuc,
                              Provider::aord_vect,          Provider::kappa_inv,         Provider::rescale_ee,
                              Provider::rescale_ee_deriv_e, Provider::rescale_en,        Provider::rescale_en_deriv_e,
                              Provider::rescale_een_n,      Provider::rescale_een_n_deriv_e,
                              Provider::factor_ee_deriv_e,  Provider::factor_en_deriv_e, Provider::factor_een_blas};

/// The outputs of parameter P, electron i (from 0).
struct Outputs {
  const ParameterDerivativeSpans& out;
  std::int32_t nelec;
  double& value(std::int64_t p) { return out.value[static_cast<std::size_t>(p)]; }
  double* gradient(std::int64_t p, std::int32_t i) { return &out.gradient[static_cast<std::size_t>((p * nelec + i) * 3)]; }
  double& laplacian(std::int64_t p, std::int32_t i) { return out.laplacian[static_cast<std::size_t>(p * nelec + i)]; }
};

/// Adds one pair's slopes to an electron's derivatives: grad f_n = f'_n grad x and
/// lapl f_n = f'_n lapl x + f''_n |grad x|^2, with dx[0..3] the gradient and Laplacian of x.
inline void add_slope(const terms::CoefficientSlope& s, const double* dx, double grad_sq, double* gradient,
                      double& laplacian) {
  for (int x = 0; x < 3; ++x) gradient[x] += s.first * dx[x];
  laplacian += s.first * dx[3] + s.second * grad_sq;
}

// Nucleus by nucleus, electron by electron; parameter (t - 1)(naord + 1) + n - 1 is
// a_n of type t.
void electron_nucleus(Graph& g, Outputs& o) {
  const std::int32_t per_type = g.naord + 1;
  for (std::int32_t a = 1; a <= g.nnuc; ++a) {
    const std::int32_t t = g.typenuc_arr(a);
    const std::int64_t first = static_cast<std::int64_t>(t - 1) * per_type;
    const auto coefficient = [&g, t](std::int32_t n) { return g.aord_vect(n, t); };
    for (std::int32_t i = 1; i <= g.nelec; ++i) {
      const double x = g.rescale_en(i, a);
      const double* dx = g.rescale_en_deriv_e.at(1, i, a);
      const double grad_sq = dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2];
      terms::for_each_coefficient_slope(x, 1.0, g.naord, coefficient,
                                        [&](std::int32_t n, const terms::CoefficientSlope& s) {
                                          const std::int64_t p = first + n - 1;
                                          o.value(p) += s.value;
                                          add_slope(s, dx, grad_sq, o.gradient(p, i - 1), o.laplacian(p, i - 1));
                                        });
    }
  }
}

// Every ordered pair (i, j), i != j: rescale_ee_deriv_e(:,i,j) differentiates x_ij with
// respect to electron i and runs contiguously over i, so the i loop is inner and the sums
// of each electron are gathered in `sums` ((1:4, n, i) blocks) before they are written out.
// A pair's value counts once (i < j), less the asymptotic value of its kind, whose slopes
// are those of f at x = kappa_inv.
void electron_electron(Graph& g, Outputs& o) {
  const std::int32_t count = g.nbord + 1;
  const std::int64_t first = static_cast<std::int64_t>(g.naord + 1) * g.typenuc;
  const auto b = [&g](std::int32_t n) { return g.bord_vect(n); };
  // asymptotic[kind][n - 1], kind 0 = opposite spins (s = 1), kind 1 = same spin (s = 0.5).
  std::vector<double> asymptotic[2] = {std::vector<double>(count), std::vector<double>(count)};
  for (int kind = 0; kind < 2; ++kind)
    terms::for_each_coefficient_slope(g.kappa_inv, kind == 0 ? 1.0 : 0.5, g.nbord, b,
                                      [&](std::int32_t n, const terms::CoefficientSlope& s) {
                                        asymptotic[kind][n - 1] = s.value;
                                      });
  std::vector<double> sums(static_cast<std::size_t>(4) * count * g.nelec, 0.0);
  for (std::int32_t j = 1; j <= g.nelec; ++j) {
    for (std::int32_t i = 1; i <= g.nelec; ++i) {
      if (i == j) continue;
      const bool same = terms::same_spin(i, j, g.nelec_up);
      const double x = g.rescale_ee(i, j);
      const double* dx = g.rescale_ee_deriv_e.at(1, i, j);
      const double grad_sq = dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2];
      double* block = &sums[static_cast<std::size_t>(4) * count * (i - 1)];
      terms::for_each_coefficient_slope(x, same ? 0.5 : 1.0, g.nbord, b,
                                        [&](std::int32_t n, const terms::CoefficientSlope& s) {
                                          double* entry = block + 4 * (n - 1);
                                          add_slope(s, dx, grad_sq, entry, entry[3]);
                                          if (i < j) o.value(first + n - 1) += s.value - asymptotic[same][n - 1];
                                        });
    }
  }
  for (std::int32_t i = 0; i < g.nelec; ++i)
    for (std::int32_t n = 0; n < count; ++n) {
      const double* entry = &sums[static_cast<std::size_t>(4) * (count * i + n)];
      double* gradient = o.gradient(first + n, i);
      for (int x = 0; x < 3; ++x) gradient[x] += entry[x];
      o.laplacian(first + n, i) += entry[3];
    }
}

// Per triple and nucleus type: the combinations of the type's nuclei with coefficient 1,
// summed into one (4,nelec) array. A type without nuclei keeps derivatives 0.
void three_body(Graph& g, Outputs& o) {
  if (g.ncord < 2 || !g.tmp_c.has_storage() || !g.dtmp_c.has_storage()) return;
  const std::int64_t first = static_cast<std::int64_t>(g.naord + 1) * g.typenuc + g.nbord + 1;
  // The packed index (from 0) of each triple, by (l, k, p).
  const std::int32_t side = g.ncord + 1;
  std::vector<std::int32_t> packed(static_cast<std::size_t>(side) * side * side, -1);
  std::int32_t next = 0;
  for_each_packed_triple(g.ncord, [&](std::int32_t l, std::int32_t k, std::int32_t p) {
    packed[static_cast<std::size_t>((p * side + k) * side + l)] = next++;
  });
  std::vector<double> f(static_cast<std::size_t>(4) * g.nelec);
  for_each_summation_triple(g.ncord, [&](ExponentTriple t) {
    const std::int32_t q = packed[static_cast<std::size_t>((t.p * side + t.k) * side + t.l)];
    for (std::int32_t type = 1; type <= g.typenuc; ++type) {
      std::fill(f.begin(), f.end(), 0.0);
      double sum = 0.0;
      bool any = false;
      for (std::int32_t a = 1; a <= g.nnuc; ++a) {
        if (g.typenuc_arr(a) != type) continue;
        sum += terms::combine_triple_nucleus(g, t, a, 1.0, f.data());
        any = true;
      }
      if (!any) continue;
      const std::int64_t p = first + static_cast<std::int64_t>(type - 1) * g.dim_cord_vect + q;
      o.value(p) = sum;
      for (std::int32_t i = 0; i < g.nelec; ++i) {
        double* gradient = o.gradient(p, i);
        for (int x = 0; x < 3; ++x) gradient[x] = f[4 * i + x];
        o.laplacian(p, i) = f[4 * i + 3];
      }
    }
  });
}

// dT/dp = -1/2 sum_i (d(lapl_i J)/dp + 2 grad_i J . d(grad_i J)/dp), with grad_i J the sum
// of the three terms' gradients as the evaluation forms it.
void kinetic(Graph& g, Outputs& o, std::int64_t nparam) {
  std::vector<double> grad_j(static_cast<std::size_t>(3) * g.nelec);
  for (std::int32_t i = 1; i <= g.nelec; ++i)
    for (std::int32_t x = 1; x <= 3; ++x)
      grad_j[static_cast<std::size_t>(3 * (i - 1) + x - 1)] =
          (g.factor_ee_deriv_e(x, i) + g.factor_en_deriv_e(x, i)) + g.factor_een_deriv_e_blas(x, i);
  for (std::int64_t p = 0; p < nparam; ++p) {
    double sum = 0.0;
    for (std::int32_t i = 0; i < g.nelec; ++i) {
      const double* gradient = o.gradient(p, i);
      const double* g_i = &grad_j[static_cast<std::size_t>(3 * i)];
      const double dot = (g_i[0] * gradient[0] + g_i[1] * gradient[1]) + g_i[2] * gradient[2];
      sum += o.laplacian(p, i) + 2.0 * dot;
    }
    o.out.kinetic[static_cast<std::size_t>(p)] = -0.5 * sum;
  }
}

}  // namespace

std::int64_t parameter_count(const SystemDescription& system) {
  const std::int64_t types = system.typenuc();
  return (system.naord + 1) * types + system.nbord + 1 + count_three_body_coefficients(system.ncord) * types;
}

void compute_parameter_derivatives(Graph& g, const ParameterDerivativeSpans& out) {
  for (Provider p : kRead) request(g, p);
  for (std::span<double> s : {out.value, out.gradient, out.laplacian, out.kinetic}) std::fill(s.begin(), s.end(), 0.0);
  Outputs o{out, g.nelec};
  electron_nucleus(g, o);
  electron_electron(g, o);
  three_body(g, o);
  kinetic(g, o, static_cast<std::int64_t>(out.value.size()));
}

}  // namespace tavo
