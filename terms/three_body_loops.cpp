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
// derivative loops differentiate. Every sum runs in the order written here, sequentially
// for each electron.

#include <cstdint>

#include "entities/state.hpp"
#include "rescale/electron_lanes.hpp"
#include "terms/three_body_triples.hpp"

using lanes::broadcast;
using lanes::kLanes;
using lanes::Lanes;
using lanes::Lanes2;
#if JASTROW_EIGHT_LANES
using lanes::Lanes8;
#endif
using lanes::load;
using lanes::load_components;
using lanes::store_components;
using tavo::ExponentTriple;

namespace {

// The electrons j0 .. j0 + lanes_of<V> - 1 at once (V = Lanes8, Lanes or Lanes2), or j0
// alone (V = double). Each
// lane's sums run over i in ascending order exactly as the one-electron loop's do; only
// the electrons of neighbouring lanes are computed side by side. E_k is read as the column
// rescale_een_e(:,i,k), which holds E_k(i,j) for every j: the table is exactly symmetric
// (both triangles are copies of one packed value), so the lanes read contiguous storage.

template <class V>
V value_sums_of_electrons(tavo::Graph& g, std::int32_t j0, std::int32_t k, std::int32_t a, std::int32_t m) {
  V accu = broadcast<V>(0.0);
  const double* riam = g.rescale_een_n.at(1, a, m);
  for (std::int32_t i = 1; i <= g.nelec; ++i)
    accu = accu + load<V>(g.rescale_een_e.at(j0, i, k)) * broadcast<V>(riam[i - 1]);
  return accu;
}

template <class V>
void derivatives_of_electrons(tavo::Graph& g, std::int32_t j0, ExponentTriple t, std::int32_t a, double cn) {
  const std::int32_t l = t.l;
  const std::int32_t k = t.k;
  const std::int32_t m = t.m;
  const V rjal = load<V>(g.rescale_een_n.at(j0, a, l));
  const V rjam_cn = load<V>(g.rescale_een_n.at(j0, a, m)) * broadcast<V>(cn);
  V drjal[4];
  V drjam_cn[4];
  load_components<V>(g.rescale_een_n_deriv_e.at(1, j0, a, l), drjal);
  load_components<V>(g.rescale_een_n_deriv_e.at(1, j0, a, m), drjam_cn);
  for (V& d : drjam_cn) d = d * broadcast<V>(cn);
  // The four running sums of column j, kept in registers over the i loop: the same
  // additions in the same order as adding into the array element by element.
  V column[4];
  load_components<V>(g.factor_een_deriv_e_ref.at(1, j0), column);
  const double* rial_of = g.rescale_een_n.at(1, a, l);
  const double* riam_of = g.rescale_een_n.at(1, a, m);
  for (std::int32_t i = 1; i <= g.nelec; ++i) {
    const V rial = broadcast<V>(rial_of[i - 1]);
    const V riam = broadcast<V>(riam_of[i - 1]);
    const V rijk = load<V>(g.rescale_een_e.at(j0, i, k));
    // The derivatives of the pair's electron-electron power with respect to electron j.
    V drijk[4];
    load_components<V>(g.rescale_een_e_deriv_e.at(1, j0, i, k), drijk);
    const V v1 = rijk * (rial + rjal);
    const V v2 = riam * rjam_cn;
    V lap1 = broadcast<V>(0.0);
    V lap2 = broadcast<V>(0.0);
    for (int ii = 0; ii < 3; ++ii) {
      const V d1 = rijk * drjal[ii] + (rial + rjal) * drijk[ii];
      const V d2 = riam * drjam_cn[ii];
      lap1 = lap1 + d1 * d2;
      lap2 = lap2 + drijk[ii] * drjal[ii];
      column[ii] = column[ii] + (d1 * v2 + d2 * v1);
    }
    column[3] = column[3] + (v2 * ((rial + rjal) * drijk[3] + rijk * drjal[3] + 2.0 * lap2) +
                             v1 * riam * drjam_cn[3] + 2.0 * lap1);
  }
  store_components<V>(g.factor_een_deriv_e_ref.at(1, j0), column);
}

}  // namespace

// The innermost sum is a dot product of the column rescale_een_e(:,j,k) with
// rescale_een_n(:,a,m), accumulated in ascending i; four electrons j are summed side by
// side (see above). The coefficient is applied once per (triple, nucleus), and accu2 adds
// the electrons' terms in ascending j.
void tavo::Graph::bld_factor_een() {
  factor_een = 0.0;
  if (ncord < 2) return;
  tavo::for_each_summation_triple(ncord, [this](ExponentTriple t) {
    for (std::int32_t a = 1; a <= nnuc; ++a) {
      double accu2 = 0.0;
      const double c = cord_vect_lkp(t.l, t.k, t.p, typenuc_arr(a));
      const double* rjaml = rescale_een_n.at(1, a, t.m + t.l);
      std::int32_t j = 1;
#if JASTROW_EIGHT_LANES
      for (; j + 7 <= nelec; j += 8) {
        const Lanes8 accu = value_sums_of_electrons<Lanes8>(*this, j, t.k, a, t.m);
        for (int lane = 0; lane < 8; ++lane) accu2 = accu2 + accu[lane] * rjaml[j - 1 + lane];
      }
#endif
      for (; j + kLanes - 1 <= nelec; j += kLanes) {
        const Lanes accu = value_sums_of_electrons<Lanes>(*this, j, t.k, a, t.m);
        for (int lane = 0; lane < kLanes; ++lane) accu2 = accu2 + accu[lane] * rjaml[j - 1 + lane];
      }
      if (j + 1 <= nelec) {
        const Lanes2 accu = value_sums_of_electrons<Lanes2>(*this, j, t.k, a, t.m);
        for (int lane = 0; lane < 2; ++lane) accu2 = accu2 + accu[lane] * rjaml[j - 1 + lane];
        j += 2;
      }
      for (; j <= nelec; ++j) accu2 = accu2 + value_sums_of_electrons<double>(*this, j, t.k, a, t.m) * rjaml[j - 1];
      factor_een = factor_een + accu2 * c;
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
// The i = j step adds exactly 0, E_k(j,j) and its derivatives being 0. The j loop runs eight
// (with 512-bit vectors) or four electrons at a time (derivatives_of_electrons above), the
// last ones four, two and one at a time; the j-dependent values are hoisted out of the i
// loop.
void tavo::Graph::bld_factor_een_deriv_e_ref() {
  factor_een_deriv_e_ref.fill(0.0);
  if (ncord < 2) return;
  tavo::for_each_summation_triple(ncord, [this](ExponentTriple t) {
    for (std::int32_t a = 1; a <= nnuc; ++a) {
      const double c = cord_vect_lkp(t.l, t.k, t.p, typenuc_arr(a));
      std::int32_t j = 1;
#if JASTROW_EIGHT_LANES
      for (; j + 7 <= nelec; j += 8) derivatives_of_electrons<Lanes8>(*this, j, t, a, c);
#endif
      for (; j + kLanes - 1 <= nelec; j += kLanes) derivatives_of_electrons<Lanes>(*this, j, t, a, c);
      if (j + 1 <= nelec) {
        derivatives_of_electrons<Lanes2>(*this, j, t, a, c);
        j += 2;
      }
      for (; j <= nelec; ++j) derivatives_of_electrons<double>(*this, j, t, a, c);
    }
  });
}

// The copy of the matrix-product derivatives, which the provider has made current among
// this entity's dependencies; no arithmetic of its own.
void tavo::Graph::bld_factor_een_deriv_e() {
  for (std::int32_t j = 1; j <= nelec; ++j)
    for (std::int32_t x = 1; x <= 4; ++x) factor_een_deriv_e(x, j) = factor_een_deriv_e_blas(x, j);
}
