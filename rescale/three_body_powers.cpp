// Powers s^l, l = 0 .. ncord, of s = exp(-kappa r) for the three-body term, with their
// gradients and Laplacians. The power 1 costs one exponential per unordered electron pair
// and per electron-nucleus pair; every higher power is one multiplication by the power 1.

#include "entities/state.hpp"
#include "rescale/exponentials.hpp"
#include "rescale/electron_lanes.hpp"
#include "rescale/rescaled_derivatives.hpp"

using lanes::Lanes;
using lanes::load;
using lanes::store;

// Packed pair order: column by column of the upper triangle, k = (j-1)(j-2)/2 + i for i < j.
// The pairs of column j are contiguous in both elec_dist(:,j) and the packed power-1 column,
// so each column's exponentials are one run. With fewer than two electrons (or a negative
// ncord) the table has no storage and nothing is written.
void tavo::Graph::bld_rescale_een_e_ij() {
  const std::int32_t npairs = nelec * (nelec - 1) / 2;
  if (npairs < 1 || ncord < 0) return;
  for (std::int32_t k = 1; k <= npairs; ++k) rescale_een_e_ij(k, 0) = 1.0;
  // The power-1 column exists only for ncord >= 1; a table of power 0 alone keeps its bounds.
  if (ncord < 1) return;
  std::int32_t k = 0;
  for (std::int32_t j = 2; j <= nelec; ++j) {
    exponentials_of_scaled_distances(kappa, elec_dist.at(1, j), j - 1, rescale_een_e_ij.at(k + 1, 1));
    k += j - 1;
  }
  for (std::int32_t l = 2; l <= ncord; ++l)
    for (k = 1; k <= npairs; ++k) rescale_een_e_ij(k, l) = rescale_een_e_ij(k, l - 1) * rescale_een_e_ij(k, 1);
}

// Unpacked from rescale_een_e_ij into both triangles, never from the distances; the
// diagonal is 0 in every power, the power 0 included.
void tavo::Graph::bld_rescale_een_e() {
  if (nelec < 1 || ncord < 0) return;  // no storage
  for (std::int32_t j = 1; j <= nelec; ++j)
    for (std::int32_t i = 1; i <= nelec; ++i) rescale_een_e(i, j, 0) = 1.0;
  for (std::int32_t l = 1; l <= ncord; ++l) {
    std::int32_t k = 0;
    for (std::int32_t j = 1; j <= nelec; ++j) {
      for (std::int32_t i = 1; i <= j - 1; ++i) {
        k = k + 1;
        const double x = rescale_een_e_ij(k, l);
        rescale_een_e(i, j, l) = x;
        rescale_een_e(j, i, l) = x;
      }
    }
  }
  for (std::int32_t l = 0; l <= ncord; ++l)
    for (std::int32_t j = 1; j <= nelec; ++j) rescale_een_e(j, j, l) = 0.0;
}

void tavo::Graph::bld_rescale_een_n() {
  if (nnuc < 1 || nelec < 1 || ncord < 0) return;  // no storage
  for (std::int32_t a = 1; a <= nnuc; ++a)
    for (std::int32_t i = 1; i <= nelec; ++i) rescale_een_n(i, a, 0) = 1.0;
  // As for the electron pairs: no power-1 slice below ncord 1.
  if (ncord < 1) return;
  for (std::int32_t a = 1; a <= nnuc; ++a)
    exponentials_of_scaled_distances(kappa, elnuc_dist.at(1, a), nelec, rescale_een_n.at(1, a, 1));
  for (std::int32_t a = 1; a <= nnuc; ++a)
    for (std::int32_t i = 1; i <= nelec; ++i)
      for (std::int32_t l = 2; l <= ncord; ++l)
        rescale_een_n(i, a, l) = rescale_een_n(i, a, l - 1) * rescale_een_n(i, a, 1);
}


void tavo::Graph::bld_rescale_een_n_deriv_e() {
  if (nnuc < 1 || nelec < 1) return;  // no storage
  const std::int64_t entries = std::int64_t{nelec} * nnuc;
  for (std::int32_t l = 0; l <= ncord; ++l) {
    const double kappa_l = -(kappa * static_cast<double>(l));
    tavo::power_derivative_entries(kappa_l, elnuc_dist_deriv_e.at(1, 1, 1), rescale_een_n.at(1, 1, l), entries,
                             rescale_een_n_deriv_e.at(1, 1, 1, l));
  }
}

// The same steps for every electron pair (i,j), the diagonal included (where
// rescale_een_e is 0). The entry (1:4,i,j,l) differentiates with respect to electron i.
void tavo::Graph::bld_rescale_een_e_deriv_e() {
  if (nelec < 1) return;  // no storage
  const std::int64_t entries = std::int64_t{nelec} * nelec;
  for (std::int32_t l = 0; l <= ncord; ++l) {
    const double kappa_l = -(kappa * static_cast<double>(l));
    tavo::power_derivative_entries(kappa_l, elec_dist_deriv_e.at(1, 1, 1), rescale_een_e.at(1, 1, l), entries,
                             rescale_een_e_deriv_e.at(1, 1, 1, l));
  }
}

// The derivative of each power with respect to the other electron of the pair: the two
// electron indices exchanged, copied entry by entry (four adjacent components at a time).
void tavo::Graph::bld_rescale_een_e_deriv_e_t() {
  if (nelec < 1) return;  // no storage
  for (std::int32_t l = 0; l <= ncord; ++l)
    for (std::int32_t j = 1; j <= nelec; ++j) {
      const double* from = rescale_een_e_deriv_e.at(1, 1, j, l);
      for (std::int32_t i = 1; i <= nelec; ++i)
        store<Lanes>(rescale_een_e_deriv_e_t.at(1, j, i, l), load<Lanes>(from + 4 * (i - 1)));
    }
}
