// One-electron moves (terms/one_electron_move.hpp).
//
// The three-body term through the moved electron. With E_k(i,j) = rescale_een_e(i,j,k) and
// N_q(j,a) = rescale_een_n(j,a,q), the pairs that contain electron i contribute
//
//   sum_j sum_k E_k(i,j) V_k(j),   V_k(j) = sum_(a,q) W_k(a,q) N_q(j,a),
//
// where the weights W_k(a,q) depend on electron i alone: for each triple (l,k,p) with its m
// and each nucleus a, with c its coefficient, W_k(a,m+l) += c N_m(i,a) and
// W_k(a,m) += c N_(m+l)(i,a) (the pair term c E_k (N_m(i) N_(m+l)(j) + N_(m+l)(i) N_m(j))).
// So the change of the term is sum_j sum_k (E'_k V'_k - E_k V_k) (primes: electron i at r');
// the derivatives with respect to electron i take the weights' derivatives,
//
//   grad_i = sum_j sum_k grad E'_k V'_k + E'_k grad_i V'_k,
//   lap_i  = sum_j sum_k lap E'_k V'_k + E'_k lap_i V'_k + 2 grad E'_k . grad_i V'_k,
//
// with grad_i V'_k(j) = sum_(a,q) grad W'_k(a,q) N_q(j,a); and electron j's derivatives change
// by those of its pair with i, taken with respect to j:
//
//   grad_j (E_k V_k) = grad_j E_k V_k + E_k U_k,   U_k(j) = sum_(a,q) W_k(a,q) grad_j N_q(j,a),
//
// new minus old. The sums over (a,q) for every partner j are products of the power tables
// with the weights' columns, the power ncord (which no triple weights) left out: nelec
// nnuc ncord^2 multiply-adds per component.

#include "terms/one_electron_move.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/touches.hpp"
#include "rescale/electron_lanes.hpp"
#include "rescale/exponentials.hpp"
#include "rescale/rescaled_derivatives.hpp"
#include "terms/pair_polynomial.hpp"
#include "terms/three_body_triples.hpp"

namespace tavo {
namespace {

using P = Provider;

/// What a proposal reads (and so builds when it is not valid): the three terms and their
/// derivatives, the entities an evaluation answers from.
constexpr Provider kEvaluation[] = {P::factor_ee, P::factor_ee_deriv_e, P::factor_en,
                                    P::factor_en_deriv_e, P::factor_een, P::factor_een_blas};

struct Partition {
  std::vector<Provider> maintained;
  std::vector<Provider> unmaintained;
  /// The unmaintained tables of electron pairs, whose storage an acceptance gives back.
  std::vector<Provider> pair_tables;
};

/// Whether the storage of a provider's arrays grows with the square of nelec: the tables of
/// electron pairs, (nelec,nelec) and the like.
bool holds_electron_pairs(Provider p) {
  ShapeSizes small{10, 2, 1, 5, 5, 5, 23};
  ShapeSizes large = small;
  large.nelec = 2 * small.nelec;
  const auto elements = [p](const ShapeSizes& sizes) {
    double count = 0;
    for (const ArrayEntity& array : info(p).arrays) {
      double product = 1;
      const auto bounds = array.declared_bounds(sizes);  // kept: span() views it
      for (const DeclaredBound b : bounds.span()) product *= static_cast<double>(b.extent());
      count += product;
    }
    return count;
  };
  return elements(large) > 3 * elements(small);
}

/// The dependents of elec_coord split by the registry: a move maintains the entities of
/// kEvaluation and everything they depend on, directly or not, except the tables of
/// electron pairs; the other dependents of elec_coord it makes invalid. The terms are kept
/// by the move itself, not by their builds, so they stay valid while the pair tables they
/// were built from are not; a request of a pair table builds it from the current positions.
Partition partition() {
  bool needed[kProviderCount] = {};
  mark_with_dependencies(kEvaluation, needed);
  Partition split;
  for (Provider p : dependents_of(P::elec_coord)) {
    const bool pairs = holds_electron_pairs(p);
    (needed[index_of(p)] && !pairs ? split.maintained : split.unmaintained).push_back(p);
    if (pairs) split.pair_tables.push_back(p);
  }
  return split;
}

const Partition& the_partition() {
  static const Partition split = partition();
  return split;
}

/// The nuclei rounded up to whole vectors of lanes: the three-body weights of four nuclei
/// are summed at once.
std::int64_t padded_nuclei(std::int64_t nnuc) { return (nnuc + lanes::kLanes - 1) / lanes::kLanes * lanes::kLanes; }

const ScratchArray kScratch[] = {
    {storage_of<&Graph::mv_elec_dist>, [](const ShapeSizes& s) { return declared_bounds({{1, s.nelec}}); }},
    {storage_of<&Graph::mv_elec_dist_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}}); }},
    {storage_of<&Graph::mv_elnuc_dist>, [](const ShapeSizes& s) { return declared_bounds({{1, s.nnuc}}); }},
    {storage_of<&Graph::mv_elnuc_dist_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nnuc}}); }},
    {storage_of<&Graph::mv_rescale_ee>, [](const ShapeSizes& s) { return declared_bounds({{1, s.nelec}}); }},
    {storage_of<&Graph::mv_rescale_ee_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}}); }},
    {storage_of<&Graph::mv_rescale_en>, [](const ShapeSizes& s) { return declared_bounds({{1, s.nnuc}}); }},
    {storage_of<&Graph::mv_rescale_en_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nnuc}}); }},
    {storage_of<&Graph::mv_ee_pair_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}}); }},
    {storage_of<&Graph::mv_rescale_een_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, s.nelec}, {0, s.ncord}}); }},
    {storage_of<&Graph::mv_rescale_een_e_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}, {0, s.ncord}}); }},
    {storage_of<&Graph::mv_rescale_een_n>,
     [](const ShapeSizes& s) { return declared_bounds({{1, s.nnuc}, {0, s.ncord}}); }},
    {storage_of<&Graph::mv_rescale_een_n_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nnuc}, {0, s.ncord}}); }},
    {storage_of<&Graph::mv_now_elec_dist>, [](const ShapeSizes& s) { return declared_bounds({{1, s.nelec}}); }},
    {storage_of<&Graph::mv_now_elec_dist_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}}); }},
    {storage_of<&Graph::mv_now_rescale_ee>, [](const ShapeSizes& s) { return declared_bounds({{1, s.nelec}}); }},
    {storage_of<&Graph::mv_now_rescale_ee_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}}); }},
    {storage_of<&Graph::mv_now_ee_pair_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}}); }},
    {storage_of<&Graph::mv_now_rescale_een_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, s.nelec}, {0, s.ncord}}); }},
    {storage_of<&Graph::mv_now_rescale_een_e_deriv_e>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}, {0, s.ncord}}); }},
    // The three-body scratch has no storage below ncord 1 (and is not used below ncord 2).
    {storage_of<&Graph::mv_een_weights>,
     [](const ShapeSizes& s) {
       return declared_bounds({{1, s.nnuc}, {0, s.ncord}, {0, s.ncord - 1}, {0, 4}, {1, 2}});
     }},
    {storage_of<&Graph::mv_een_weight_coefficients>,
     [](const ShapeSizes& s) { return declared_bounds({{1, padded_nuclei(s.nnuc)}, {1, 2 * s.dim_cord_vect}}); }},
    {storage_of<&Graph::mv_een_power_lanes>,
     [](const ShapeSizes& s) { return declared_bounds({{1, padded_nuclei(s.nnuc)}, {0, s.ncord}, {0, 4}}); }},
    {storage_of<&Graph::mv_een_partner_sums>,
     [](const ShapeSizes& s) { return declared_bounds({{1, s.nelec}, {0, s.ncord - 1}, {0, 4}, {1, 2}}); }},
    {storage_of<&Graph::mv_een_partner_derivs>,
     [](const ShapeSizes& s) { return declared_bounds({{1, 4}, {1, s.nelec}, {0, s.ncord - 1}, {1, 2}}); }},
};

bool same_sizes(const ShapeSizes& a, const ShapeSizes& b) {
  return a.nelec == b.nelec && a.nnuc == b.nnuc && a.typenuc == b.typenuc && a.naord == b.naord &&
         a.nbord == b.nbord && a.ncord == b.ncord && a.dim_cord_vect == b.dim_cord_vect;
}

constexpr std::int32_t kProposed = 1;
constexpr std::int32_t kCurrent = 2;

/// The electron-electron coefficients b_n.
auto ee_coefficients(const Graph& g) {
  return [&g](std::int32_t n) { return g.bord_vect(n); };
}

/// Electron i's electron-pair rows at one position: the moved electron's at r' (the mv_
/// arrays) or at its current position (the mv_now_ arrays).
struct PairRows {
  Array<double, 1>& elec_dist;
  Array<double, 2>& elec_dist_deriv_e;
  Array<double, 1>& rescale_ee;
  Array<double, 2>& rescale_ee_deriv_e;
  Array<double, 2>& rescale_een_e;
  Array<double, 3>& rescale_een_e_deriv_e;
};

PairRows proposed_pair_rows(Graph& g) {
  return {g.mv_elec_dist,  g.mv_elec_dist_deriv_e, g.mv_rescale_ee,
          g.mv_rescale_ee_deriv_e, g.mv_rescale_een_e, g.mv_rescale_een_e_deriv_e};
}
PairRows current_pair_rows(Graph& g) {
  return {g.mv_now_elec_dist,  g.mv_now_elec_dist_deriv_e, g.mv_now_rescale_ee,
          g.mv_now_rescale_ee_deriv_e, g.mv_now_rescale_een_e, g.mv_now_rescale_een_e_deriv_e};
}

// Electron i's rows at r, computed entry by entry as the table builds compute them, so that
// they hold the full builds' values bit for bit (a table's entry (j,i) is its entry (i,j),
// with the gradient reversed in the derivative tables: both come from one difference of
// positions, and a - b = -(b - a) exactly). The diagonal (j = i) is 0 in every table, as in
// the builds.

/// The values: distances, rescaled distances and the three-body powers.
void pair_values(const Graph& g, std::int32_t i, const double (&r)[3], PairRows rows) {
  const std::int32_t nelec = g.nelec;
  const std::int32_t ncord = g.ncord;
  for (std::int32_t j = 1; j <= nelec; ++j) {
    if (j == i) {
      rows.elec_dist(j) = 0.0;
      continue;
    }
    const double dx = r[0] - g.elec_coord(j, 1), dy = r[1] - g.elec_coord(j, 2), dz = r[2] - g.elec_coord(j, 3);
    rows.elec_dist(j) = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  // exp(-kappa r) first, into the rescaled row, then the powers from it.
  exponentials_of_scaled_distances(g.kappa, rows.elec_dist.data(), nelec, rows.rescale_ee.data());
  for (std::int32_t j = 1; j <= nelec; ++j) {
    rows.rescale_een_e(j, 0) = j == i ? 0.0 : 1.0;
    if (ncord >= 1) rows.rescale_een_e(j, 1) = j == i ? 0.0 : rows.rescale_ee(j);
    for (std::int32_t l = 2; l <= ncord; ++l) rows.rescale_een_e(j, l) = rows.rescale_een_e(j, l - 1) * rows.rescale_een_e(j, 1);
    rows.rescale_ee(j) = j == i ? 0.0 : (1.0 - rows.rescale_ee(j)) * g.kappa_inv;
  }
}

/// Their derivatives with respect to electron i, after pair_values at the same r.
void pair_derivatives(const Graph& g, std::int32_t i, const double (&r)[3], PairRows rows) {
  const std::int32_t nelec = g.nelec;
  for (std::int32_t j = 1; j <= nelec; ++j) {
    double* entry = rows.elec_dist_deriv_e.at(1, j);
    if (j == i) {
      for (int x = 0; x < 4; ++x) entry[x] = 0.0;
      continue;
    }
    const double dx = r[0] - g.elec_coord(j, 1), dy = r[1] - g.elec_coord(j, 2), dz = r[2] - g.elec_coord(j, 3);
    distance_derivative_entry(dx, dy, dz, rows.elec_dist(j), entry);
  }
  for (std::int32_t j = 1; j <= nelec; ++j) {
    double* entry = rows.rescale_ee_deriv_e.at(1, j);
    for (int x = 0; x < 4; ++x) entry[x] = rows.elec_dist_deriv_e(x + 1, j);
    rescale_derivative_entry(entry, g.kappa, 1.0 - g.kappa * rows.rescale_ee(j));
  }
  for (std::int32_t l = 0; l <= g.ncord; ++l)
    power_derivative_entries(-(g.kappa * static_cast<double>(l)), rows.elec_dist_deriv_e.data(),
                             rows.rescale_een_e.at(1, l), nelec, rows.rescale_een_e_deriv_e.at(1, 1, l));
}

/// The moved electron's electron-nucleus rows at r' with their derivatives.
void proposed_nucleus_rows(Graph& g, const double (&r)[3]) {
  const std::int32_t nnuc = g.nnuc;
  const std::int32_t ncord = g.ncord;
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    const double dx = r[0] - g.nuc_coord(a, 1), dy = r[1] - g.nuc_coord(a, 2), dz = r[2] - g.nuc_coord(a, 3);
    g.mv_elnuc_dist(a) = std::sqrt(dx * dx + dy * dy + dz * dz);
    distance_derivative_entry(dx, dy, dz, g.mv_elnuc_dist(a), g.mv_elnuc_dist_deriv_e.at(1, a));
  }
  exponentials_of_scaled_distances(g.kappa, g.mv_elnuc_dist.data(), nnuc, g.mv_rescale_en.data());
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    g.mv_rescale_een_n(a, 0) = 1.0;
    if (ncord >= 1) g.mv_rescale_een_n(a, 1) = g.mv_rescale_en(a);
    for (std::int32_t l = 2; l <= ncord; ++l) g.mv_rescale_een_n(a, l) = g.mv_rescale_een_n(a, l - 1) * g.mv_rescale_een_n(a, 1);
  }
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    g.mv_rescale_en(a) = (1.0 - g.mv_rescale_en(a)) * g.kappa_inv;
    double* entry = g.mv_rescale_en_deriv_e.at(1, a);
    for (int x = 0; x < 4; ++x) entry[x] = g.mv_elnuc_dist_deriv_e(x + 1, a);
    rescale_derivative_entry(entry, g.kappa, 1.0 - g.kappa * g.mv_rescale_en(a));
  }
  for (std::int32_t l = 0; l <= ncord; ++l)
    power_derivative_entries(-(g.kappa * static_cast<double>(l)), g.mv_elnuc_dist_deriv_e.data(),
                             g.mv_rescale_een_n.at(1, l), nnuc, g.mv_rescale_een_n_deriv_e.at(1, 1, l));
}

/// Electron i's current position.
struct Position {
  double r[3];
};
Position current_position(const Graph& g, std::int32_t i) { return {{g.elec_coord(i, 1), g.elec_coord(i, 2), g.elec_coord(i, 3)}}; }

/// The derivatives of electron i's pair with every electron j: with respect to i when
/// `gradient_sign` is 1, with respect to j when it is -1 (the gradient of x reversed), from
/// x's row and its derivatives with respect to i; the diagonal (j = i) is 0. Several pairs
/// at a time: each lane computes what the scalar pair function computes, bit for bit.
void ee_pair_derivative_row(const Graph& g, std::int32_t i, const Array<double, 1>& x,
                            const Array<double, 2>& dx_of, double gradient_sign, Array<double, 2>& out) {
  const std::int32_t nelec = g.nelec;
  const double b1 = g.bord_vect(1);
  const auto block = [&]<class V>(std::int32_t j0) {  // the pairs j0 .. j0 + lanes_of<V> - 1 (from 0)
    double spin[lanes::lanes_of<V>];
    for (int e = 0; e < lanes::lanes_of<V>; ++e) spin[e] = terms::spin_factor(i, j0 + e + 1, g.nelec_up) * b1;
    V components[4];
    lanes::load_components<V>(dx_of.data() + 4 * static_cast<std::ptrdiff_t>(j0), components);
    const V dx[5] = {lanes::broadcast<V>(0.0), gradient_sign * components[0], gradient_sign * components[1],
                     gradient_sign * components[2], components[3]};
    const V xv = lanes::load<V>(x.data() + j0);
    const std::array<V, 4> d = terms::pair_derivatives<V>(xv, 1.0 / (xv + terms::electron_pair_inverse_guard), dx,
                                                          lanes::load<V>(spin), g.nbord, ee_coefficients(g));
    const V result[4] = {d[0], d[1], d[2], d[3]};
    lanes::store_components<V>(out.data() + 4 * static_cast<std::ptrdiff_t>(j0), result);
  };
  std::int32_t j0 = 0;
  for (; j0 + lanes::kLanes <= nelec; j0 += lanes::kLanes) block.template operator()<lanes::Lanes>(j0);
  for (; j0 < nelec; ++j0) block.template operator()<double>(j0);
  for (int c = 1; c <= 4; ++c) out(c, i) = 0.0;
}

// The electron-electron term: its change, and electron i's derivatives at r', the column
// summed over j in the order of the full build (the j = i pair adds exactly 0 there).
// Several pairs at a time, each lane computing what the scalar pair function computes;
// the lanes' differences are summed one after the other, in the order of the pairs.
void electron_electron_change(Graph& g, std::int32_t i) {
  const std::int32_t nelec = g.nelec;
  const double b1 = g.bord_vect(1);
  double delta = 0.0;
  const auto block = [&]<class V>(std::int32_t j0) {  // the pairs j0 .. j0 + lanes_of<V> - 1 (from 0)
    constexpr int width = lanes::lanes_of<V>;
    double first[width];
    for (int e = 0; e < width; ++e) first[e] = terms::spin_factor(i, j0 + e + 1, g.nelec_up) * b1;
    const V f = lanes::load<V>(first);
    const V change = terms::pair_value(lanes::load<V>(g.mv_rescale_ee.data() + j0), f, g.nbord, ee_coefficients(g)) -
                     terms::pair_value(lanes::load<V>(g.mv_now_rescale_ee.data() + j0), f, g.nbord, ee_coefficients(g));
    double changes[width];
    lanes::store<V>(changes, change);
    for (int e = 0; e < width; ++e)
      if (j0 + e != i - 1) delta = delta + changes[e];
  };
  std::int32_t j0 = 0;
  for (; j0 + lanes::kLanes <= nelec; j0 += lanes::kLanes) block.template operator()<lanes::Lanes>(j0);
  for (; j0 < nelec; ++j0) block.template operator()<double>(j0);
  g.move_delta_ee = delta;
}

void electron_electron_derivatives(Graph& g, std::int32_t i) {
  ee_pair_derivative_row(g, i, g.mv_rescale_ee, g.mv_rescale_ee_deriv_e, 1.0, g.mv_ee_pair_deriv_e);
  double deriv[4] = {0.0, 0.0, 0.0, 0.0};
  for (std::int32_t j = 1; j <= g.nelec; ++j) {
    if (j == i) continue;
    for (int x = 0; x < 4; ++x) deriv[x] = deriv[x] + g.mv_ee_pair_deriv_e(x + 1, j);
  }
  std::copy(std::begin(deriv), std::end(deriv), g.move_deriv_ee);
}

// The electron-nucleus term: only electron i's pairs change.
void electron_nucleus_change(Graph& g, std::int32_t i) {
  double delta = 0.0;
  for (std::int32_t a = 1; a <= g.nnuc; ++a) {
    const std::int32_t t = g.typenuc_arr(a);
    const auto coefficient = [&g, t](std::int32_t n) { return g.aord_vect(n, t); };
    delta = delta + (terms::pair_value(g.mv_rescale_en(a), g.aord_vect(1, t), g.naord, coefficient) -
                     terms::pair_value(g.rescale_en(i, a), g.aord_vect(1, t), g.naord, coefficient));
  }
  g.move_delta_en = delta;
}

void electron_nucleus_derivatives(Graph& g) {
  double deriv[4] = {0.0, 0.0, 0.0, 0.0};
  for (std::int32_t a = 1; a <= g.nnuc; ++a) {
    const std::int32_t t = g.typenuc_arr(a);
    const auto coefficient = [&g, t](std::int32_t n) { return g.aord_vect(n, t); };
    const double x_new = g.mv_rescale_en(a);
    const double* dx_of = g.mv_rescale_en_deriv_e.at(1, a);
    const double dx[5] = {0.0, dx_of[0], dx_of[1], dx_of[2], dx_of[3]};
    const std::array<double, 4> d = terms::pair_derivatives(x_new, 1.0 / x_new, dx, g.aord_vect(1, t), g.naord, coefficient);
    for (int x = 0; x < 4; ++x) deriv[x] = deriv[x] + d[x];
  }
  std::copy(std::begin(deriv), std::end(deriv), g.move_deriv_en);
}

/// A table of electron i's three-body powers (or of their derivative entries) by nucleus
/// a and power q: the entry of (a,q) is at base + (a-1) a_stride + q q_stride. The hot
/// loops of a move address their tables through such strides rather than element by
/// element.
struct PowerTable {
  const double* base;
  std::ptrdiff_t a_stride;
  std::ptrdiff_t q_stride;
  const double* at(std::int32_t a, std::int32_t q) const { return base + (a - 1) * a_stride + q * q_stride; }
};

/// The offset of weight component c of (a,q,k) within one position's weights.
std::ptrdiff_t weight_offset(const Graph& g, int c, std::int32_t a, std::int32_t q, std::int32_t k) {
  const std::ptrdiff_t nnuc = g.nnuc, ncord = g.ncord;
  return (a - 1) + nnuc * (q + (ncord + 1) * (k + ncord * c));
}

/// The powers q of the weights W_k(a,q) that some triple sets; every other weight is 0.
/// A triple (l,k,p) with its m sets W_k(a,m) and W_k(a,m+l). For k = 0, m >= 1 and
/// m + l <= p - 2, so q runs from 1 to ncord - 1. For k >= 1 the triple (p - k, k, p) has
/// m = 0 and sets q = 0 and q = p - k, every value from 1 to ncord - k, and no triple sets
/// more (m + l <= p - k). So the power ncord is never weighted (the partner sums leave it
/// out), and at ncord 5 only 18 of the 30 (k,q) are.

/// One term of the weights of a nucleus: W_k(a,q) += c N_q'(i,a), with c the coefficient at
/// `coefficient` in its type's block of cord_vect_lkp (l + ncord (k + ncord (p - 2))), q' =
/// `power` and (q,k) at `weight` = q + (ncord + 1) k. A triple (l,k,p) with its m gives two,
/// in this order: W_k(a,m+l) += c N_m(i,a), then W_k(a,m) += c N_(m+l)(i,a).
struct WeightTerm {
  std::int32_t coefficient;
  std::int32_t power;
  std::int32_t weight;
};

/// The highest order whose weights are summed by a kernel of their order (weight_sums);
/// above it, the triples are walked at run time.
constexpr std::int32_t kLocalCord = 7;

/// The number of terms of the weights at order n: two per triple.
constexpr std::int32_t weight_term_count(std::int32_t n) {
  std::int32_t count = 0;
  for_each_summation_triple(n, [&](ExponentTriple) { count += 2; });
  return count;
}

/// The terms of the weights at order N, weight by weight: those of weight (q,k) = `weight`
/// are terms[starts[weight]] .. terms[starts[weight + 1] - 1], in the triples' summation
/// order. Made at compile time, so that a kernel of the order sums each weight term after
/// term, in the order of the sum over the triples, in a register of its own, without a loop
/// or an index read at run time, and stores it once.
template <std::int32_t N>
struct WeightTable {
  std::array<WeightTerm, static_cast<std::size_t>(weight_term_count(N))> terms{};
  std::array<std::int32_t, static_cast<std::size_t>((N + 1) * N + 1)> starts{};
};

template <std::int32_t N>
constexpr WeightTable<N> make_weight_table() {
  WeightTable<N> table;
  std::size_t count = 0;
  for_each_summation_triple(N, [&](ExponentTriple t) {
    const std::int32_t c = t.l + N * (t.k + N * (t.p - 2));
    table.terms[count++] = {c, t.m, (t.m + t.l) + (N + 1) * t.k};
    table.terms[count++] = {c, t.m + t.l, t.m + (N + 1) * t.k};
  });
  // Weight by weight, each weight's terms in summation order (a stable insertion sort).
  for (std::size_t e = 1; e < count; ++e)
    for (std::size_t f = e; f > 0 && table.terms[f - 1].weight > table.terms[f].weight; --f)
      std::swap(table.terms[f - 1], table.terms[f]);
  std::size_t e = 0;
  for (std::int32_t qk = 0; qk <= (N + 1) * N; ++qk) {
    while (e < count && table.terms[e].weight < qk) ++e;
    table.starts[static_cast<std::size_t>(qk)] = static_cast<std::int32_t>(e);
  }
  return table;
}

template <std::int32_t N>
inline constexpr WeightTable<N> kWeightTable = make_weight_table<N>();

/// Calls visit.template operator()<N>() with N = ncord for ncord 2 .. kLocalCord and
/// returns true, else returns false.
template <class Visit>
bool with_local_order(std::int32_t ncord, Visit&& visit) {
  switch (ncord) {
    case 2: visit.template operator()<2>(); return true;
    case 3: visit.template operator()<3>(); return true;
    case 4: visit.template operator()<4>(); return true;
    case 5: visit.template operator()<5>(); return true;
    case 6: visit.template operator()<6>(); return true;
    case 7: visit.template operator()<7>(); return true;
    default: return false;
  }
}

/// The coefficient of every term of the weights at every nucleus (by its type), into
/// mv_een_weight_coefficients: once a build of cord_vect_lkp (the types of the nuclei are
/// those of the system, which a graph keeps), for the weights of every proposal after it.
void weight_coefficients(Graph& g) {
  if (g.move_coefficients_build == g.cord_vect_lkp_builds) return;
  g.move_coefficients_build = g.cord_vect_lkp_builds;
  const std::ptrdiff_t ncord = g.ncord, padded = padded_nuclei(g.nnuc);
  const std::ptrdiff_t per_type = ncord * ncord * (ncord - 1);
  double* out = g.mv_een_weight_coefficients.data();
  with_local_order(g.ncord, [&]<std::int32_t N>() {
    const auto& terms = kWeightTable<N>.terms;
    for (std::int32_t a = 1; a <= g.nnuc; ++a) {
      const double* lkp = g.cord_vect_lkp.data() + per_type * (g.typenuc_arr.data()[a - 1] - 1);
      for (std::size_t e = 0; e < terms.size(); ++e)
        out[(a - 1) + padded * static_cast<std::ptrdiff_t>(e)] = lkp[terms[e].coefficient];
    }
  });
}

/// The sum of weight QK of order N for a vector of nuclei: term after term from 0, in
/// summation order, of a coefficient (of the term e at coefficients + padded e) times a
/// power (of power q at powers + padded q).
template <std::int32_t N, std::int32_t QK>
[[gnu::always_inline]] inline lanes::Lanes weight_sum(const double* coefficients, const double* powers,
                                                      std::ptrdiff_t padded) {
  constexpr const WeightTable<N>& table = kWeightTable<N>;
  constexpr std::int32_t begin = table.starts[QK];
  lanes::Lanes sum = lanes::broadcast<lanes::Lanes>(0.0);
  [&]<std::int32_t... E>(std::integer_sequence<std::int32_t, E...>) {
    ((sum = sum + lanes::load<lanes::Lanes>(coefficients + padded * (begin + E)) *
                      lanes::load<lanes::Lanes>(powers + padded * table.terms[begin + E].power)),
     ...);
  }(std::make_integer_sequence<std::int32_t, table.starts[QK + 1] - begin>{});
  return sum;
}

/// Every weight of order N for a vector of nuclei, into sums[0 .. (N + 1) N - 1].
template <std::int32_t N>
[[gnu::always_inline]] inline void weight_sums(const double* coefficients, const double* powers, std::ptrdiff_t padded,
                                               lanes::Lanes* sums) {
  [&]<std::int32_t... QK>(std::integer_sequence<std::int32_t, QK...>) {
    ((sums[QK] = weight_sum<N, QK>(coefficients, powers, padded)), ...);
  }(std::make_integer_sequence<std::int32_t, (N + 1) * N>{});
}

/// The lanes of `sum` for the nuclei a0 .. a0 + count - 1 (from 0) into w + a0 onwards:
/// all four lanes where `room` (the entries from w + a0 to the end of what the caller
/// stores) holds them, so that lanes past the last nucleus fall on the first nuclei of the
/// columns after it (which the caller stores after this one), else lane by lane.
void store_nuclei(double* w, std::ptrdiff_t a0, std::ptrdiff_t count, lanes::Lanes sum, std::ptrdiff_t room) {
  if (room >= lanes::kLanes) {
    lanes::store(w + a0, sum);
    return;
  }
  w[a0] = sum[0];
  if (count > 1) w[a0 + 1] = sum[1];
  if (count > 2) w[a0 + 2] = sum[2];
}

/// The weights of order N (a kernel of the order, see three_body_weights below): the
/// powers n (or their derivative entries dn) of electron i into mv_een_power_lanes, then
/// each vector of nuclei's sums, stored into w (one component's columns column_block apart).
template <std::int32_t N, int first, int last>
void weights_of_order(Graph& g, double* w, std::ptrdiff_t column_block, PowerTable n, PowerTable dn) {
  using lanes::Lanes;
  constexpr bool values = last == 0;
  constexpr std::ptrdiff_t per_nucleus = (N + 1) * N;  // the (q,k) of one nucleus
  const std::ptrdiff_t nnuc = g.nnuc;
  const std::ptrdiff_t padded = padded_nuclei(nnuc);
  // The powers (or their derivative components) nucleus by nucleus: component x of
  // power q of nucleus a at (a-1) + padded (q + (N + 1) x).
  double* powers = g.mv_een_power_lanes.data();
  for (std::int32_t a = 1; a <= nnuc; ++a)
    for (std::int32_t q = 0; q <= N; ++q) {
      double* at = powers + (a - 1) + padded * q;
      if constexpr (values) {
        *at = *n.at(a, q);
      } else {
        const double* d = dn.at(a, q);
        for (int x = first; x <= last; ++x) at[padded * (N + 1) * x] = d[x - 1];
      }
    }
  // The last vector of nuclei first: its stores may run past the last nucleus of a
  // column onto the first nuclei of the columns after it, columns being stored in the
  // order they lie in (q and k ascending, then the components), and the whole vectors
  // stored after it write those again; a store that would run past the last column of
  // the last component made (with one nucleus, the last three columns' stores) goes
  // lane by lane.
  const double* coefficients = g.mv_een_weight_coefficients.data();
  for (std::ptrdiff_t a0 = padded - lanes::kLanes; a0 >= 0; a0 -= lanes::kLanes) {
    const std::ptrdiff_t count = std::min<std::ptrdiff_t>(lanes::kLanes, nnuc - a0);
    if constexpr (values) {
      Lanes sum[per_nucleus];
      weight_sums<N>(coefficients + a0, powers + a0, padded, sum);
      for (std::ptrdiff_t qk = 0; qk < per_nucleus; ++qk)
        store_nuclei(w + nnuc * qk, a0, count, sum[qk], nnuc * (per_nucleus - qk) - a0);
    } else {
      Lanes sum[4][per_nucleus];
      for (int x = first - 1; x < last; ++x)
        weight_sums<N>(coefficients + a0, powers + a0 + padded * (N + 1) * (x + 1), padded, sum[x]);
      for (int x = first - 1; x < last; ++x)
        for (std::ptrdiff_t qk = 0; qk < per_nucleus; ++qk)
          store_nuclei(w + nnuc * qk + (x + 1) * column_block, a0, count, sum[x][qk],
                       (last - 1 - x) * column_block + nnuc * (per_nucleus - qk) - a0);
    }
  }
}

/// The weights W_k(a,q) of electron i into position s of the weights: component 0 (the
/// weight) from its powers `n` when first = last = 0, else components first .. last of 1:4
/// (the weight's gradient and Laplacian) from the derivative entries `dn` of its powers (4
/// adjacent values); each component's sums are their own, whichever others are made. Each
/// component is the sum over the triples, in summation order, of c times a power of
/// electron i. Up to ncord kLocalCord by a kernel of the order, four nuclei at a time (a
/// vector of lanes by nucleus, the coefficients of each nucleus's type side by side): each
/// sum is the one below, term after term from 0, with neither the index arithmetic of the
/// triples nor a loop over the terms at run time (whose short, uneven trip counts cost
/// more than the sums: about 6 % of water's step); above it, the triples are walked.
template <int first, int last>
void three_body_weights(Graph& g, std::int32_t s, PowerTable n, PowerTable dn) {
  constexpr bool values = last == 0;
  double* w = g.mv_een_weights.at(1, 0, 0, 0, s);
  const std::ptrdiff_t column_block = weight_offset(g, 1, 1, 0, 0);  // one component, every (a,q,k)
  if (with_local_order(g.ncord, [&]<std::int32_t N>() { weights_of_order<N, first, last>(g, w, column_block, n, dn); }))
    return;
  // cord_vect_lkp(l,k,p,t) at l + ncord (k + ncord ((p - 2) + (ncord - 1) (t - 1))).
  const std::ptrdiff_t ncord = g.ncord, nnuc = g.nnuc;
  const std::ptrdiff_t per_type = ncord * ncord * (ncord - 1);
  std::fill(w + first * column_block, w + (last + 1) * column_block, 0.0);
  for (std::int32_t a = 1; a <= g.nnuc; ++a) {
    const double* lkp = g.cord_vect_lkp.data() + per_type * (g.typenuc_arr.data()[a - 1] - 1);
    double* wa = w + (a - 1);
    const double* na = n.base == nullptr ? nullptr : n.at(a, 0);
    const double* dna = dn.base == nullptr ? nullptr : dn.at(a, 0);
    for_each_summation_triple(g.ncord, [&](ExponentTriple t) {
      const double c = lkp[t.l + ncord * (t.k + ncord * (t.p - 2))];
      double* at_ml = wa + nnuc * ((t.m + t.l) + (ncord + 1) * t.k);
      double* at_m = wa + nnuc * (t.m + (ncord + 1) * t.k);
      if constexpr (values) {
        *at_ml = *at_ml + c * na[t.m * n.q_stride];
        *at_m = *at_m + c * na[(t.m + t.l) * n.q_stride];
      } else {
        const double* dn_m = dna + t.m * dn.q_stride;
        const double* dn_ml = dna + (t.m + t.l) * dn.q_stride;
        for (int x = first; x <= last; ++x) {
          at_ml[x * column_block] = at_ml[x * column_block] + c * dn_m[x - 1];
          at_m[x * column_block] = at_m[x * column_block] + c * dn_ml[x - 1];
        }
      }
    });
  }
}

/// One group of at most kGroupColumns output columns of the partner sums: weight column c
/// at w[c] (by inner index n), output column c at out[c] (by row).
constexpr int kGroupColumns = 10;
struct ColumnGroup {
  const double* w[kGroupColumns];
  double* out[kGroupColumns];
  int count = 0;
};

/// out_c(r) = sum over n = 0 .. inner - 1 of table(r, n) w_c(n), added to out_c(r) unless
/// `from_zero`, for the C columns of a
/// group and every row of a table whose column n starts at table + rows n. Four rows at a
/// time (a vector of lanes, rescale/electron_lanes.hpp), their C sums held in registers
/// while the inner index runs, so that each table entry is read once for all C columns;
/// each sum continues the one in out_c and runs over n ascending, and a lane sums exactly
/// as the scalar loop of a table of fewer than four rows does. The rows left over after
/// the last whole vector are summed as the last four rows, of which only those left over
/// are written.
template <int C>
void group_sums(const double* table, std::ptrdiff_t rows, std::ptrdiff_t inner, const ColumnGroup& group,
                bool from_zero) {
  using lanes::Lanes;
  const auto four_rows = [&](std::ptrdiff_t r0, std::ptrdiff_t first_written) {
    Lanes acc[C];
    for (int c = 0; c < C; ++c)
      acc[c] = from_zero ? lanes::broadcast<Lanes>(0.0) : lanes::load<Lanes>(group.out[c] + r0);
    const double* t = table + r0;
    for (std::ptrdiff_t n = 0; n < inner; ++n, t += rows) {
      const Lanes entries = lanes::load<Lanes>(t);
      for (int c = 0; c < C; ++c) acc[c] = acc[c] + lanes::broadcast<Lanes>(group.w[c][n]) * entries;
    }
    for (int c = 0; c < C; ++c) {
      double* out = group.out[c] + r0;
      if (first_written == 0) {
        lanes::store(out, acc[c]);
      } else {
        // The last four rows: only those no whole vector held.
        if (first_written <= 1) out[1] = acc[c][1];
        if (first_written <= 2) out[2] = acc[c][2];
        out[3] = acc[c][3];
      }
    }
  };
  std::ptrdiff_t r0 = 0;
  for (; r0 + lanes::kLanes <= rows; r0 += lanes::kLanes) four_rows(r0, 0);
  if (r0 < rows && rows >= lanes::kLanes) {
    four_rows(rows - lanes::kLanes, lanes::kLanes - (rows - r0));
    return;
  }
  for (; r0 < rows; ++r0) {
    double acc[C];
    for (int c = 0; c < C; ++c) acc[c] = from_zero ? 0.0 : group.out[c][r0];
    for (std::ptrdiff_t n = 0; n < inner; ++n) {
      const double t = table[rows * n + r0];
      for (int c = 0; c < C; ++c) acc[c] = acc[c] + group.w[c][n] * t;
    }
    for (int c = 0; c < C; ++c) group.out[c][r0] = acc[c];
  }
}

template <int... C>
void group_sums_of(const double* table, std::ptrdiff_t rows, std::ptrdiff_t inner, const ColumnGroup& group,
                   bool from_zero, std::integer_sequence<int, C...>) {
  ((group.count == C + 1 ? group_sums<C + 1>(table, rows, inner, group, from_zero) : void()), ...);
}

/// From this many nuclei on, the partner sums run power by power (weighted_sums below).
constexpr std::int32_t kNucleiByPower = 8;

/// The k whose weights W_k(a,q) of power q some triple sets (see the weights above): k = 0
/// for q from 1 to ncord - 1, k >= 1 for q from 0 to ncord - k. So power 0 weights k = 1 ..
/// ncord - 1 and power q >= 1 weights k = 0 .. ncord - q; every other weight is 0.
struct WeightedColumns {
  std::int32_t first;
  std::int32_t last;
};
WeightedColumns weighted_columns(std::int32_t ncord, std::int32_t q) {
  return q == 0 ? WeightedColumns{1, ncord - 1} : WeightedColumns{0, ncord - q};
}

/// The partner sums of the weights' columns (k, c) of the positions `positions`, for the
/// `rows` rows of a table whose column (a,q) starts at table + rows ((a-1) + nnuc q)
/// (rescale_een_n: nelec rows; its derivative entries: 4 nelec rows): out(r, k, c) = sum
/// over (a,q) of table(r, (a,q)) W_k(a,q) of component c, into `out_of(s, k, c)`. The
/// power ncord, which no triple weights, is left out; the others run over the inner index
/// (a-1) + nnuc q ascending (a weight that no triple sets adds its 0). From kNucleiByPower
/// nuclei on, they run one power q after another, each power with the columns k it weights
/// alone (weighted_columns): a sum of the whole range adds the others' zero terms to 0, so
/// each sum is that one (at ncord 5, 18 of the 25 (k,q) are weighted; at 24 nuclei the step
/// takes 12 % less, at 3 it took 12 % more, the passes being then of 3 entries each). The
/// columns go in groups of kGroupColumns, each group one pass over the table (or that
/// power's part of it): the product of the matrix-product form without the fixed cost of
/// a library call, each table entry read once for a group of columns (groups of the
/// columns of one k, which would read it once per k, made the step at 80 electrons, whose
/// derivative table is about 1 MB, 15 % slower).
template <class Out>
void weighted_sums(Graph& g, const double* table, std::int32_t rows, std::initializer_list<std::int32_t> positions,
                   int first, int last, const Out& out_of) {
  const std::ptrdiff_t nnuc = g.nnuc;
  const bool by_power = g.nnuc >= kNucleiByPower;
  if (by_power)
    for (const std::int32_t s : positions)
      for (int c = first; c <= last; ++c)
        for (std::int32_t k = 0; k <= g.ncord - 1; ++k) std::fill(out_of(s, k, c), out_of(s, k, c) + rows, 0.0);
  for (std::int32_t q = 0; q <= g.ncord - 1; q = by_power ? q + 1 : g.ncord) {
    const WeightedColumns ks = by_power ? weighted_columns(g.ncord, q) : WeightedColumns{0, g.ncord - 1};
    const std::ptrdiff_t n0 = nnuc * q, inner = by_power ? nnuc : nnuc * g.ncord;
    ColumnGroup group;
    const auto flush = [&] {
      group_sums_of(table + static_cast<std::ptrdiff_t>(rows) * n0, rows, inner, group, !by_power,
                    std::make_integer_sequence<int, kGroupColumns>{});
      group.count = 0;
    };
    for (const std::int32_t s : positions)
      for (int c = first; c <= last; ++c)
        for (std::int32_t k = ks.first; k <= ks.last; ++k) {
          group.w[group.count] = g.mv_een_weights.at(1, 0, k, c, s) + n0;
          group.out[group.count] = out_of(s, k, c);
          if (++group.count == kGroupColumns) flush();
        }
    if (group.count > 0) flush();
  }
}

/// Partner sums of the positions for components first .. last of the weights: the sum
/// over (a,q) of the weight times N_q(j,a) for every partner j, k and component.
void partner_sums(Graph& g, std::initializer_list<std::int32_t> positions, int first, int last) {
  weighted_sums(g, g.rescale_een_n.data(), g.nelec, positions, first, last,
                [&g](std::int32_t s, std::int32_t k, int c) { return g.mv_een_partner_sums.at(1, k, c, s); });
}

/// Partner derivatives of the positions: the weights times the derivatives of N_q(j,a)
/// with respect to j, summed over (a,q), for every k; the 4 nelec rows (x,j) of
/// rescale_een_n_deriv_e as one table.
void partner_derivatives(Graph& g, std::initializer_list<std::int32_t> positions) {
  weighted_sums(g, g.rescale_een_n_deriv_e.data(), 4 * g.nelec, positions, 0, 0,
                [&g](std::int32_t s, std::int32_t k, int) { return g.mv_een_partner_derivs.at(1, 1, k, s); });
}

bool has_three_body(const Graph& g) { return g.ncord >= 2 && g.mv_een_weights.has_storage(); }

/// Electron i's powers at r' and at its current position, with their derivative entries.
PowerTable proposed_powers(const Graph& g) { return {g.mv_rescale_een_n.data(), 1, g.nnuc}; }
PowerTable proposed_power_derivatives(const Graph& g) { return {g.mv_rescale_een_n_deriv_e.data(), 4, 4 * g.nnuc}; }
PowerTable current_powers(const Graph& g, std::int32_t i) {
  const std::ptrdiff_t nelec = g.nelec;
  return {g.rescale_een_n.data() + (i - 1), nelec, nelec * g.nnuc};
}

// The three-body term: its change (see the top).
void three_body_change(Graph& g, std::int32_t i) {
  g.move_delta_een = 0.0;
  if (!has_three_body(g)) return;
  weight_coefficients(g);
  three_body_weights<0, 0>(g, kProposed, proposed_powers(g), {});
  three_body_weights<0, 0>(g, kCurrent, current_powers(g, i), {});
  partner_sums(g, {kProposed, kCurrent}, 0, 0);
  double delta = 0.0;
  for (std::int32_t k = 0; k <= g.ncord - 1; ++k) {
    const double* v_new = g.mv_een_partner_sums.at(1, k, 0, kProposed);
    const double* v_old = g.mv_een_partner_sums.at(1, k, 0, kCurrent);
    const double* e_new = g.mv_rescale_een_e.at(1, k);
    const double* e_old = g.mv_now_rescale_een_e.at(1, k);
    for (std::int32_t j = 0; j < g.nelec; ++j)
      if (j != i - 1) delta = delta + (e_new[j] * v_new[j] - e_old[j] * v_old[j]);
  }
  g.move_delta_een = delta;
}

/// The moved electron's rows at r' for one k: E'_k(i,j), its derivative entries (4 by j),
/// and the partner sums V'_k(j) of the weights and of their components 1 .. count.
struct ProposedRowsOfK {
  const double* e;
  const double* de;
  const double* v;
  const double* vi[4];
};
ProposedRowsOfK proposed_rows_of_k(Graph& g, std::int32_t k, int count) {
  ProposedRowsOfK rows{g.mv_rescale_een_e.at(1, k), g.mv_rescale_een_e_deriv_e.at(1, 1, k),
                       g.mv_een_partner_sums.at(1, k, 0, kProposed), {}};
  for (int x = 0; x < count; ++x) rows.vi[x] = g.mv_een_partner_sums.at(1, k, x + 1, kProposed);
  return rows;
}

// Electron i's three-body gradient at r' (see the top), after three_body_change: the
// weights' gradients and their partner sums, which the Laplacian reads too.
void three_body_gradient(Graph& g, std::int32_t i) {
  std::fill(std::begin(g.move_deriv_een), std::end(g.move_deriv_een), 0.0);
  if (!has_three_body(g)) return;
  three_body_weights<1, 3>(g, kProposed, {}, proposed_power_derivatives(g));
  partner_sums(g, {kProposed}, 1, 3);
  double deriv[3] = {0.0, 0.0, 0.0};
  for (std::int32_t k = 0; k <= g.ncord - 1; ++k) {
    const ProposedRowsOfK rows = proposed_rows_of_k(g, k, 3);
    for (std::int32_t j = 0; j < g.nelec; ++j) {
      if (j == i - 1) continue;
      const double* de = rows.de + 4 * j;
      for (int x = 0; x < 3; ++x) deriv[x] = deriv[x] + (de[x] * rows.v[j] + rows.e[j] * rows.vi[x][j]);
    }
  }
  std::copy(std::begin(deriv), std::end(deriv), g.move_deriv_een);
}

// Its Laplacian, after three_body_gradient: the weights' Laplacians and their partner sums,
// with the cross term of the gradients' partner sums. Each sum is its own, so the two parts
// give what one pass over both would give.
void three_body_laplacian(Graph& g, std::int32_t i) {
  if (!has_three_body(g)) return;
  three_body_weights<4, 4>(g, kProposed, {}, proposed_power_derivatives(g));
  partner_sums(g, {kProposed}, 4, 4);
  double laplacian = 0.0;
  for (std::int32_t k = 0; k <= g.ncord - 1; ++k) {
    const ProposedRowsOfK rows = proposed_rows_of_k(g, k, 4);
    for (std::int32_t j = 0; j < g.nelec; ++j) {
      if (j == i - 1) continue;
      const double* de = rows.de + 4 * j;
      double cross = 0.0;
      for (int x = 0; x < 3; ++x) cross = cross + de[x] * rows.vi[x][j];
      laplacian = laplacian + (de[3] * rows.v[j] + rows.e[j] * rows.vi[3][j] + 2.0 * cross);
    }
  }
  g.move_deriv_een[3] = laplacian;
}

/// The moved electron's gradient of every term at r', with the Laplacians of the two-body
/// terms (made in the same passes); the three-body Laplacian when `laplacian`.
void moved_electron_derivatives(Graph& g, std::int32_t i, bool laplacian) {
  pair_derivatives(g, i, g.move_position, proposed_pair_rows(g));
  electron_electron_derivatives(g, i);
  electron_nucleus_derivatives(g);
  three_body_gradient(g, i);
  g.move_has_derivatives = true;
  if (laplacian) three_body_laplacian(g, i);
  g.move_has_laplacian = laplacian;
}

/// Whether the current pair terms an update took away were all finite, by term. A pair
/// whose derivatives are not finite (two electrons at one place) cannot be taken away by a
/// difference; the derivative entity of that term is then built again on request.
struct TakenAway {
  bool ee_finite = true;
  bool een_finite = true;
};

// The derivatives of every other electron j change by those of its pairs with i, new minus
// current; computed before the tables are written (they read the current ones).
TakenAway update_partner_derivatives(Graph& g, std::int32_t i) {
  double ee_taken = 0.0;   // the sum of every value taken away, to see whether all were finite
  double een_taken = 0.0;
  const std::int32_t nelec = g.nelec;
  // The current pairs' derivatives with respect to j, from those of their rescaled distance
  // with respect to i, the gradient reversed.
  ee_pair_derivative_row(g, i, g.mv_now_rescale_ee, g.mv_now_rescale_ee_deriv_e, -1.0, g.mv_now_ee_pair_deriv_e);
  for (std::int32_t j = 1; j <= nelec; ++j) {
    if (j == i) continue;
    // The pair's derivatives with respect to j at r': those with respect to i with the
    // gradient reversed (exactly: the pair function's gradient is linear in x's, its
    // Laplacian even in it).
    const double* d_new_i = g.mv_ee_pair_deriv_e.at(1, j);
    const double pair_new[4] = {-d_new_i[0], -d_new_i[1], -d_new_i[2], d_new_i[3]};
    const double* pair_old = g.mv_now_ee_pair_deriv_e.at(1, j);
    for (int x = 0; x < 4; ++x) {
      g.factor_ee_deriv_e(x + 1, j) = g.factor_ee_deriv_e(x + 1, j) + (pair_new[x] - pair_old[x]);
      ee_taken = ee_taken + pair_old[x];
    }
  }
  TakenAway taken;
  taken.ee_finite = std::isfinite(ee_taken);
  if (!has_three_body(g)) return taken;
  partner_derivatives(g, {kProposed, kCurrent});
  for (std::int32_t k = 0; k <= g.ncord - 1; ++k) {
    const double* v_new = g.mv_een_partner_sums.at(1, k, 0, kProposed);
    const double* v_old = g.mv_een_partner_sums.at(1, k, 0, kCurrent);
    const double* u_new = g.mv_een_partner_derivs.at(1, 1, k, kProposed);
    const double* u_old = g.mv_een_partner_derivs.at(1, 1, k, kCurrent);
    const double* e_new = g.mv_rescale_een_e.at(1, k);
    const double* e_old = g.mv_now_rescale_een_e.at(1, k);
    const double* de_new_i = g.mv_rescale_een_e_deriv_e.at(1, 1, k);
    const double* de_old_i = g.mv_now_rescale_een_e_deriv_e.at(1, 1, k);
    double* columns = g.factor_een_deriv_e_blas.data();
    for (std::int32_t j = 1; j <= nelec; ++j) {
      if (j == i) continue;
      const std::size_t at = static_cast<std::size_t>(j - 1);
      // The derivatives of E_k(i,j) with respect to j: the gradient of the one with
      // respect to i reversed, the same Laplacian.
      const double* di = de_new_i + 4 * at;
      const double de_new[4] = {-di[0], -di[1], -di[2], di[3]};
      const double* do_i = de_old_i + 4 * at;
      const double de_old[4] = {-do_i[0], -do_i[1], -do_i[2], do_i[3]};
      const double* un = u_new + 4 * at;
      const double* uo = u_old + 4 * at;
      double* column = columns + 4 * at;
      double cross_new = 0.0, cross_old = 0.0;
      for (int x = 0; x < 3; ++x) {
        const double old_term = de_old[x] * v_old[at] + e_old[at] * uo[x];
        column[x] = column[x] + ((de_new[x] * v_new[at] + e_new[at] * un[x]) - old_term);
        een_taken = een_taken + old_term;
        cross_new = cross_new + de_new[x] * un[x];
        cross_old = cross_old + de_old[x] * uo[x];
      }
      const double old_term = de_old[3] * v_old[at] + e_old[at] * uo[3] + 2.0 * cross_old;
      column[3] = column[3] + ((de_new[3] * v_new[at] + e_new[at] * un[3] + 2.0 * cross_new) - old_term);
      een_taken = een_taken + old_term;
    }
  }
  taken.een_finite = std::isfinite(een_taken);
  return taken;
}


// Electron i's position and its row of every maintained table (those of its pairs with
// the nuclei), from the proposal's rows.
void write_tables(Graph& g, std::int32_t i) {
  for (int x = 0; x < 3; ++x) g.elec_coord(i, x + 1) = g.move_position[x];
  for (std::int32_t a = 1; a <= g.nnuc; ++a) {
    g.elnuc_dist(i, a) = g.mv_elnuc_dist(a);
    g.rescale_en(i, a) = g.mv_rescale_en(a);
    for (int x = 0; x < 4; ++x) {
      g.elnuc_dist_deriv_e(x + 1, i, a) = g.mv_elnuc_dist_deriv_e(x + 1, a);
      g.rescale_en_deriv_e(x + 1, i, a) = g.mv_rescale_en_deriv_e(x + 1, a);
    }
    for (std::int32_t l = 0; l <= g.ncord; ++l) {
      g.rescale_een_n(i, a, l) = g.mv_rescale_een_n(a, l);
      for (int x = 0; x < 4; ++x) g.rescale_een_n_deriv_e(x + 1, i, a, l) = g.mv_rescale_een_n_deriv_e(x + 1, a, l);
    }
  }
}

}  // namespace

std::span<const Provider> move_maintained_entities() { return the_partition().maintained; }
std::span<const Provider> move_unmaintained_entities() { return the_partition().unmaintained; }
std::span<const ScratchArray> move_scratch_arrays() { return kScratch; }

void propose_move(Graph& g, std::int32_t i, const double (&position)[3], MoveParts parts) {
  g.move_electron = 0;
  for (Provider p : kEvaluation) request(g, p);
  if (i < 1 || i > g.nelec) throw std::logic_error("propose_move: no electron " + std::to_string(i));
  const ShapeSizes sizes = current_shape_sizes(g);
  if (!same_sizes(sizes, g.move_scratch_sizes)) {
    g.move_scratch_sizes = {};
    for (const ScratchArray& scratch : kScratch) shape_scratch(g, scratch);
    // The padding of the weights' vectors of nuclei holds 0 (it is summed, never stored).
    const auto zero = [](auto& a) {
      if (a.has_storage()) std::fill(a.data(), a.data() + a.size(), 0.0);
    };
    zero(g.mv_een_weight_coefficients);
    zero(g.mv_een_power_lanes);
    g.move_coefficients_build = 0;
    g.move_scratch_sizes = sizes;
  }
  pair_values(g, i, position, proposed_pair_rows(g));
  pair_values(g, i, current_position(g, i).r, current_pair_rows(g));
  proposed_nucleus_rows(g, position);
  electron_electron_change(g, i);
  electron_nucleus_change(g, i);
  three_body_change(g, i);
  g.move_factor_ratio = std::exp((g.move_delta_ee + g.move_delta_en) + g.move_delta_een);
  std::copy(std::begin(position), std::end(position), g.move_position);
  g.move_has_derivatives = false;
  g.move_has_laplacian = false;
  if (parts != MoveParts::ratio) moved_electron_derivatives(g, i, parts == MoveParts::ratio_and_derivatives);
  g.move_electron = i;
}

double move_ratio(const Graph& g) { return g.move_factor_ratio; }

void accept_move(Graph& g) {
  const std::int32_t i = g.move_electron;
  if (i == 0) throw std::logic_error("accept_move: no proposal is pending");
  for (Provider p : move_maintained_entities())
    if (!is_built(g, p)) throw std::logic_error("accept_move: the proposal's entities changed after it was made");
  if (!g.move_has_derivatives) {
    moved_electron_derivatives(g, i, true);
  } else if (!g.move_has_laplacian) {
    three_body_laplacian(g, i);
    g.move_has_laplacian = true;
  }
  pair_derivatives(g, i, current_position(g, i).r, current_pair_rows(g));
  const TakenAway taken = update_partner_derivatives(g, i);
  write_tables(g, i);
  for (int x = 0; x < 4; ++x) {
    g.factor_ee_deriv_e(x + 1, i) = g.move_deriv_ee[x];
    g.factor_en_deriv_e(x + 1, i) = g.move_deriv_en[x];
    g.factor_een_deriv_e_blas(x + 1, i) = g.move_deriv_een[x];
  }
  g.factor_ee = g.factor_ee + g.move_delta_ee;
  g.factor_en = g.factor_en + g.move_delta_en;
  g.factor_een = g.factor_een + g.move_delta_een;
  g.factor_een_blas = g.factor_een_blas + g.move_delta_een;
  for (Provider p : move_unmaintained_entities()) g.flags[index_of(p)] = false;
  // The electron-pair tables give their storage back (the first acceptance after they were
  // built releases it): between full evaluations a walker holds only storage linear in the
  // electrons, and the next request of a pair table creates it again.
  for (Provider p : the_partition().pair_tables)
    for (const ArrayEntity& array : info(p).arrays)
      if (array.storage(g).has_storage()) array.storage(g).release();
  // factor_een_blas stays valid, but its build's products no longer hold the current tables.
  g.een_products_current = false;
  if (!taken.ee_finite) invalidate_with_dependents(g, P::factor_ee_deriv_e);
  if (!taken.een_finite) invalidate_with_dependents(g, P::factor_een_blas);
  g.move_electron = 0;
}

void drop_move(Graph& g) { g.move_electron = 0; }

}  // namespace tavo
