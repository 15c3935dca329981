#include "bench/operation_counts.hpp"

#include "entities/state.hpp"
#include "terms/three_body_triples.hpp"

namespace bench {
namespace {
constexpr double kExponential = 20;
constexpr double kDouble = 8;
}  // namespace

CountedSizes current_sizes(const tavo::Graph& g) {
  double triples = 0;
  tavo::for_each_summation_triple(g.ncord, [&](tavo::ExponentTriple) { triples += 1; });
  return {static_cast<double>(g.nelec), static_cast<double>(g.nnuc),  static_cast<double>(g.ncord),
          static_cast<double>(g.naord), static_cast<double>(g.nbord), triples};
}

double matrix_product_operations(const CountedSizes& s) {
  // Per k: 2 m n inner for (m, inner) = (nelec, nelec) and (4 nelec, nelec), n = nnuc (ncord+1).
  const double columns = s.nnuc * (s.ncord + 1);
  return s.ncord * 2.0 * columns * (s.nelec * s.nelec + 4 * s.nelec * s.nelec);
}

OperationCount count_of(tavo::Provider p, const CountedSizes& s) {
  using tavo::Provider;
  const double n = s.nelec;
  const double nn = s.nnuc;
  const double powers = s.ncord + 1;
  const double pairs = n * (n - 1) / 2;
  const double ee = n * n;
  const double en = n * nn;
  switch (p) {
    case Provider::elec_dist:  // 3 differences, 3 squares, 2 sums, a root per element
      return {9 * ee, kDouble * (ee + 3 * n)};
    case Provider::elnuc_dist:
      return {9 * en, kDouble * (en + 3 * n)};
    case Provider::elec_dist_deriv_e:  // a reciprocal, 3 differences, 4 products
      return {8 * (ee - n), kDouble * (5 * ee + 3 * n)};
    case Provider::elnuc_dist_deriv_e:
      return {8 * en, kDouble * (5 * en + 3 * n)};
    case Provider::rescale_een_e_ij:  // a scaling and an exponential per pair, a product per higher power
      return {pairs * (1 + kExponential) + pairs * (s.ncord - 1), kDouble * (pairs + pairs * powers)};
    case Provider::rescale_een_e:  // a copy into both triangles
      return {0, kDouble * (pairs * s.ncord + ee * powers)};
    case Provider::rescale_een_n:
      return {en * (1 + kExponential) + en * (s.ncord - 1), kDouble * (en + en * powers)};
    case Provider::rescale_een_n_deriv_e:  // 4 scalings, 3 squares and 3 sums, 4 products
      return {14 * en * powers, kDouble * (4 * en + en * powers + 4 * en * powers)};
    case Provider::rescale_een_e_deriv_e:
      return {14 * ee * powers, kDouble * (4 * ee + ee * powers + 4 * ee * powers)};
    case Provider::rescale_een_e_deriv_e_t:  // a transposed copy
      return {0, kDouble * 8 * ee * powers};
    case Provider::factor_een_blas:  // the products, then per (triple, nucleus) 53 operations per electron
      return {matrix_product_operations(s) + 53 * s.triples * nn * n,
              kDouble * (s.ncord * (ee + 4 * ee) + en * powers * 5 + 5 * en * powers * s.ncord * 2)};
    case Provider::factor_een_deriv_e:  // a copy
      return {0, kDouble * 8 * n};
    case Provider::factor_een_deriv_e_ref:  // 54 operations per ordered pair, per (triple, nucleus)
      return {54 * s.triples * nn * ee, kDouble * (s.ncord * 5 * ee + 5 * en * powers + 4 * n)};
    case Provider::factor_een:  // a dot product of length nelec per (triple, nucleus, electron)
      return {s.triples * nn * (2 * ee + 2 * n + 2), kDouble * (s.ncord * ee + en * powers)};
    case Provider::rescale_ee:  // a scaling, an exponential, a difference and a product per pair
      return {pairs * (3 + kExponential), kDouble * (pairs + ee)};
    case Provider::rescale_en:
      return {en * (3 + kExponential), kDouble * 2 * en};
    case Provider::factor_ee:  // the rational part (5) and the polynomial (2 per order) per pair
      return {pairs * (6 + 2 * (s.nbord - 1)), kDouble * pairs};
    case Provider::factor_en:
      return {en * (5 + 2 * (s.naord - 1)), kDouble * en};
    case Provider::jastrow_full:
      return {2 + kExponential, 0};
    default:
      return {};
  }
}

// A move's cost per partner j of the moved electron (there are nelec - 1), and per
// nucleus; the three-body sums run over the (nucleus, power) columns nnuc (ncord + 1) for
// each electron-electron power k = 0 .. ncord - 1, one multiply-add per column and
// component, for the weight (1), its gradient and Laplacian (4), at the proposed and at
// the current position.
OperationCount move_proposal_count(const CountedSizes& s) {
  const double partners = s.nelec - 1;
  const double powers = s.ncord + 1;
  const double columns = s.nnuc * powers * s.ncord;
  // at the new position: distance and its derivatives 14, the exponential and its scaling
  // 21, the rescaled value and its derivatives 13, the powers and their derivatives 15 per
  // power; at the current one the values alone: distance 6, exponential 21, rescaled value
  // 2, the powers 1 each above the first
  const double rows = 14 + 21 + 13 + 15 * powers + (6 + 21 + 2 + (powers - 1));
  // the pair function at both positions, and its derivatives at the new one
  const double ee = 2 * (6 + 2 * (s.nbord - 1)) + 2 + (20 + 27 * (s.nbord - 1));
  // partner sums: the weight at both positions, the weight's 4 derivatives at the new one;
  // then per k the change (4) and the moved electron's derivatives (25)
  const double een = columns * (1 + 1 + 4) * 2 + s.ncord * (4 + 25);
  const double per_nucleus = rows + 2 * (5 + 2 * (s.naord - 1)) + (20 + 27 * (s.naord - 1));
  // read: the partner's coordinates and powers N_q(j,a); written: the moved row, the
  // current row's distance, rescaled value and powers, and the partner sums
  const double bytes =
      kDouble * partners * (3 + s.nnuc * powers + 8 + 5 * powers + (2 + powers) + 6 * s.ncord);
  return {partners * (rows + ee + een) + s.nnuc * per_nucleus + s.triples * s.nnuc * 2 * 6, bytes};
}

OperationCount move_acceptance_count(const CountedSizes& s) {
  const double partners = s.nelec - 1;
  const double powers = s.ncord + 1;
  const double columns = s.nnuc * powers * s.ncord;
  // the current row's derivatives: the coordinate differences 3, the distance's 5, the
  // rescaled value's 8, 6 per power
  const double rows = 16 + 6 * powers;
  // the pair's derivatives with respect to the partner at both positions, and the update
  const double ee = 2 * (20 + 27 * (s.nbord - 1)) + 8;
  // partner derivatives at both positions (4 components), then per k the update (42)
  const double een = columns * 4 * 2 * 2 + s.ncord * 42;
  // read: the partner's coordinates and power derivatives; written and read back: the
  // current row's derivatives; read and written: the partner's derivative columns
  const double bytes = kDouble * partners *
                       (3 + 4 * s.nnuc * powers + 2 * (4 + 4 + 4 * powers) + s.ncord + 2 * 2 * 4 + 8 * s.ncord);
  return {partners * (rows + ee + een), bytes};
}

OperationCount parameter_derivative_count(const CountedSizes& s, double parameters) {
  const double n = s.nelec;
  // One pair's slopes of order `order`: the rational part (a reciprocal and 11 operations),
  // 5 per higher power, |grad x|^2 (5); then per coefficient its value (1), gradient (6) and
  // Laplacian (4).
  const auto pair = [](double order) { return 16 + 5 * (order - 1) + 5 + 11 * (order + 1); };
  const double en = n * s.nnuc * pair(s.naord);
  const double ee = n * (n - 1) * pair(s.nbord);
  // The combination of the matrix-product form per (triple, nucleus) with its value sum.
  const double three_body = 55 * s.triples * s.nnuc * n;
  // dT/dp: a dot product of three, a doubling and two sums per parameter and electron.
  const double kinetic = 8 * parameters * n;
  // Read: the rescaled tables and their derivatives, the products' columns and powers of
  // each (triple, nucleus), the terms' gradients; the results are zeroed, written and read.
  const double bytes = kDouble * (5 * n * n + 5 * n * s.nnuc + 20 * n * s.triples * s.nnuc + 12 * n +
                                  3 * parameters * 4 * n);
  return {en + ee + three_body + kinetic, bytes};
}

const std::vector<tavo::Provider>& sampling_step_builds() {
  using tavo::Provider;
  static const std::vector<Provider> builds = {
      Provider::elnuc_dist,        Provider::rescale_een_n,          Provider::elnuc_dist_deriv_e,
      Provider::rescale_een_n_deriv_e, Provider::elec_dist,          Provider::rescale_een_e_ij,
      Provider::rescale_een_e,     Provider::elec_dist_deriv_e,      Provider::rescale_een_e_deriv_e,
      Provider::factor_een_blas,   Provider::rescale_een_e_deriv_e_t, Provider::factor_een_deriv_e,
      Provider::factor_een_deriv_e_ref, Provider::factor_een,        Provider::rescale_ee,
      Provider::factor_ee,         Provider::rescale_en,             Provider::factor_en,
      Provider::jastrow_full};
  return builds;
}

const std::vector<tavo::Provider>& jastrow_requests() {
  using tavo::Provider;
  static const std::vector<Provider> requests = {Provider::factor_een_blas, Provider::factor_een_deriv_e,
                                                 Provider::factor_een_deriv_e_ref, Provider::jastrow_full};
  return requests;
}

}  // namespace bench
