// The parameter derivatives of the three terms (terms/parameter_derivatives.hpp).

#include "terms/parameter_derivatives.hpp"

#include <algorithm>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/touches.hpp"
#include "rescale/electron_lanes.hpp"
#include "system/packed_triples.hpp"
#include "terms/pair_polynomial.hpp"
#include "terms/three_body_combination.hpp"
#include "terms/three_body_triples.hpp"

namespace tavo {
namespace {

using lanes::load;
using lanes::load_components;
using lanes::store;

/// The widest vector of electrons the loops use.
constexpr int kMaxLanes = 8;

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
inline void add_slope(const terms::CoefficientSlope<double>& s, const double* dx, double grad_sq, double* gradient,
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
                                        [&](std::int32_t n, const terms::CoefficientSlope<double>& s) {
                                          const std::int64_t p = first + n - 1;
                                          o.value(p) += s.value;
                                          add_slope(s, dx, grad_sq, o.gradient(p, i - 1), o.laplacian(p, i - 1));
                                        });
    }
  }
}

/// The electron-electron sums of the pairs (i, j) of one column j, for the electrons i0 ..
/// i0 + lanes_of<V> - 1 side by side. sums((n - 1) 4 + r, i) gathers row r (x, y, z,
/// Laplacian) of electron i's derivatives with respect to b_n (nelec-long rows, contiguous
/// over i), values(n - 1) the value slopes of every pair, lane by lane.
template <class V>
void electron_electron_lanes(Graph& g, std::int32_t i0, std::int32_t j, const double* spin_row, double* sums,
                             double* values) {
  const auto b = [&g](std::int32_t n) { return g.bord_vect(n); };
  const V x = load<V>(g.rescale_ee.at(i0, j));
  V dx[4];
  load_components<V>(g.rescale_ee_deriv_e.at(1, i0, j), dx);
  const V grad_sq = dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2];
  const std::size_t nelec = static_cast<std::size_t>(g.nelec);
  double* at_i0 = sums + (i0 - 1);
  terms::for_each_coefficient_slope(x, load<V>(spin_row + (i0 - 1)), g.nbord, b,
                                    [&](std::int32_t n, const terms::CoefficientSlope<V>& s) {
                                      double* row = at_i0 + static_cast<std::size_t>(4 * (n - 1)) * nelec;
                                      for (int r = 0; r < 3; ++r)
                                        store<V>(row + r * nelec, load<V>(row + r * nelec) + s.first * dx[r]);
                                      store<V>(row + 3 * nelec,
                                               load<V>(row + 3 * nelec) + (s.first * dx[3] + s.second * grad_sq));
                                      double* value = values + kMaxLanes * (n - 1);
                                      store<V>(value, load<V>(value) + s.value);
                                    });
}

// Every ordered pair (i, j), the diagonal included: rescale_ee_deriv_e(:,i,j) differentiates
// x_ij with respect to electron i and runs contiguously over i, so the i loop is inner,
// eight, four, two and one electrons at a time; on the diagonal x and its derivatives are
// 0, which adds exactly 0 (every slope is finite there, every value slope 0). Each
// unordered pair's value is then half the sum over both orders, less the asymptotic value
// of its kind, whose slopes are those of f at x = kappa_inv.
void electron_electron(Graph& g, Outputs& o) {
  const std::int32_t count = g.nbord + 1;
  const std::int32_t nelec = g.nelec;
  const std::int64_t first = static_cast<std::int64_t>(g.naord + 1) * g.typenuc;
  const auto b = [&g](std::int32_t n) { return g.bord_vect(n); };
  // spin[0] for a spin-up electron j, spin[1] for a spin-down one: the factor s of each i.
  std::vector<double> spin[2] = {std::vector<double>(nelec), std::vector<double>(nelec)};
  for (std::int32_t i = 1; i <= nelec; ++i) {
    spin[0][i - 1] = i <= g.nelec_up ? 0.5 : 1.0;
    spin[1][i - 1] = i > g.nelec_up ? 0.5 : 1.0;
  }
  std::vector<double> sums(static_cast<std::size_t>(4) * count * nelec, 0.0);
  std::vector<double> values(static_cast<std::size_t>(kMaxLanes) * count, 0.0);
  for (std::int32_t j = 1; j <= nelec; ++j) {
    const double* spin_row = spin[j <= g.nelec_up ? 0 : 1].data();
    std::int32_t i = 1;
#if JASTROW_EIGHT_LANES
    for (; i + 7 <= nelec; i += 8) electron_electron_lanes<lanes::Lanes8>(g, i, j, spin_row, sums.data(), values.data());
#endif
    for (; i + 3 <= nelec; i += 4) electron_electron_lanes<lanes::Lanes>(g, i, j, spin_row, sums.data(), values.data());
    for (; i <= nelec; ++i) electron_electron_lanes<double>(g, i, j, spin_row, sums.data(), values.data());
  }

  const double up = g.nelec_up;
  const double down = nelec - g.nelec_up;
  const double same_pairs = 0.5 * (up * (up - 1) + down * (down - 1));
  const double opposite_pairs = up * down;
  for (int kind = 0; kind < 2; ++kind) {
    const double pairs = kind == 0 ? opposite_pairs : same_pairs;
    terms::for_each_coefficient_slope(g.kappa_inv, kind == 0 ? 1.0 : 0.5, g.nbord, b,
                                      [&](std::int32_t n, const terms::CoefficientSlope<double>& s) {
                                        o.value(first + n - 1) -= pairs * s.value;
                                      });
  }
  for (std::int32_t n = 0; n < count; ++n) {
    double sum = 0.0;
    for (int lane = 0; lane < kMaxLanes; ++lane) sum += values[static_cast<std::size_t>(kMaxLanes * n + lane)];
    o.value(first + n) += 0.5 * sum;
    const double* rows = &sums[static_cast<std::size_t>(4 * n) * nelec];
    for (std::int32_t i = 0; i < nelec; ++i) {
      double* gradient = o.gradient(first + n, i);
      for (int r = 0; r < 3; ++r) gradient[r] = rows[static_cast<std::size_t>(r) * nelec + i];
      o.laplacian(first + n, i) = rows[static_cast<std::size_t>(3) * nelec + i];
    }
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
  // After an accepted one-electron move the products are those of an earlier configuration:
  // factor_een_blas (and what depends on it) is built again, and with it the products.
  if (!g.een_products_current) invalidate_with_dependents(g, Provider::factor_een_blas);
  for (Provider p : kRead) request(g, p);
  for (std::span<double> s : {out.value, out.gradient, out.laplacian, out.kinetic}) std::fill(s.begin(), s.end(), 0.0);
  Outputs o{out, g.nelec};
  electron_nucleus(g, o);
  electron_electron(g, o);
  three_body(g, o);
  kinetic(g, o, static_cast<std::int64_t>(out.value.size()));
}

}  // namespace tavo
