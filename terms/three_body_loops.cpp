// The three-body term in loop form: its value, the reference loops of its per-electron
// gradient and Laplacian, and the derivative array under its plain name, which holds a
// copy of the matrix-product result.
//
// With E_k(i,j) = rescale_een_e(i,j,k), N_q(i,a) = rescale_een_n(i,a,q) and
// c = cord_vect_lkp(l,k,p,typenuc_arr(a)):
//
//   factor_een = sum over triples, over a, of c * sum_j N_(m+l)(j,a) * sum_i E_k(i,j) N_m(i,a),
//
// which is also the sum over unordered pairs i < j of the pair term
// f(i,j) = c E_k(i,j) (N_l(i,a) + N_l(j,a)) N_m(i,a) N_m(j,a), the form the reference
// derivative loops differentiate. Every sum runs in the order written here, sequentially.

#include <cstdint>

#include "entities/builds.hpp"
#include "entities/state.hpp"
#include "terms/three_body_triples.hpp"

using electrons::nelec;
using nuclei::nnuc;
using nuclei::typenuc_arr;
using orders::cord_vect_lkp;
using orders::ncord;
using rescale::rescale_een_e;
using rescale::rescale_een_e_deriv_e;
using rescale::rescale_een_n;
using rescale::rescale_een_n_deriv_e;

// The innermost sum is a plain dot product of the contiguous columns rescale_een_e(:,j,k)
// and rescale_een_n(:,a,m); the coefficient is applied once per (triple, nucleus).
void el_nuc_el::bld_factor_een() {
  factor_een = 0.0;
  if (ncord < 2) return;
  for_each_summation_triple(ncord, [](ExponentTriple t) {
    for (std::int32_t a = 1; a <= nnuc; ++a) {
      double accu2 = 0.0;
      const double cn = cord_vect_lkp(t.l, t.k, t.p, typenuc_arr(a));
      for (std::int32_t j = 1; j <= nelec; ++j) {
        double accu = 0.0;
        for (std::int32_t i = 1; i <= nelec; ++i) accu = accu + rescale_een_e(i, j, t.k) * rescale_een_n(i, a, t.m);
        accu2 = accu2 + accu * rescale_een_n(j, a, t.m + t.l);
      }
      factor_een = factor_een + accu2 * cn;
    }
  });
}

// Column j: the derivatives with respect to electron j of the sum over partners i of the
// pair term, written f = A B with A = E_k(i,j) (N_l(i,a) + N_l(j,a)) = v1 and
// B = c N_m(i,a) N_m(j,a) = v2. Only E_k(i,j), N_l(j,a) and N_m(j,a) depend on electron j:
// d1 and d2 are the gradient components of A and B, and by the product rule
//   grad f = d1 B + d2 A,   lap f = B lap A + A lap B + 2 grad A . grad B,
//   lap A = (N_l(i) + N_l(j)) lap E + E lap N_l(j) + 2 grad E . grad N_l(j),
//   lap B = c N_m(i) lap N_m(j).
// The i = j step adds exactly 0, E_k(j,j) and its derivatives being 0.
void el_nuc_el::bld_factor_een_deriv_e_ref() {
  factor_een_deriv_e_ref.fill(0.0);
  if (ncord < 2) return;
  for_each_summation_triple(ncord, [](ExponentTriple t) {
    const std::int32_t l = t.l;
    const std::int32_t k = t.k;
    const std::int32_t m = t.m;
    for (std::int32_t a = 1; a <= nnuc; ++a) {
      const double cn = cord_vect_lkp(l, k, t.p, typenuc_arr(a));
      for (std::int32_t j = 1; j <= nelec; ++j) {
        const double rjal = rescale_een_n(j, a, l);
        const double rjam_cn = rescale_een_n(j, a, m) * cn;
        double drjal[4];
        double drjam_cn[4];
        for (int x = 0; x < 4; ++x) {
          drjal[x] = rescale_een_n_deriv_e(x + 1, j, a, l);
          drjam_cn[x] = rescale_een_n_deriv_e(x + 1, j, a, m) * cn;
        }
        for (std::int32_t i = 1; i <= nelec; ++i) {
          const double rial = rescale_een_n(i, a, l);
          const double riam = rescale_een_n(i, a, m);
          const double rijk = rescale_een_e(i, j, k);
          // The derivatives of the pair's electron-electron power with respect to electron j.
          double drijk[4];
          for (int x = 0; x < 4; ++x) drijk[x] = rescale_een_e_deriv_e(x + 1, j, i, k);
          const double v1 = rijk * (rial + rjal);
          const double v2 = riam * rjam_cn;
          double lap1 = 0.0;
          double lap2 = 0.0;
          for (std::int32_t ii = 1; ii <= 3; ++ii) {
            const double d1 = rijk * drjal[ii - 1] + (rial + rjal) * drijk[ii - 1];
            const double d2 = riam * drjam_cn[ii - 1];
            lap1 = lap1 + d1 * d2;
            lap2 = lap2 + drijk[ii - 1] * drjal[ii - 1];
            factor_een_deriv_e_ref(ii, j) = factor_een_deriv_e_ref(ii, j) + (d1 * v2 + d2 * v1);
          }
          factor_een_deriv_e_ref(4, j) =
              factor_een_deriv_e_ref(4, j) +
              (v2 * ((rial + rjal) * drijk[3] + rijk * drjal[3] + 2.0 * lap2) + v1 * riam * drjam_cn[3] + 2.0 * lap1);
        }
      }
    }
  });
}

// The copy of the matrix-product derivatives, which the provider has made current among
// this entity's dependencies; no arithmetic of its own.
void el_nuc_el::bld_factor_een_deriv_e() {
  for (std::int32_t j = 1; j <= nelec; ++j)
    for (std::int32_t x = 1; x <= 4; ++x) factor_een_deriv_e(x, j) = el_nuc_el_blas::factor_een_deriv_e_blas(x, j);
}
