// Gradients and Laplacians of the plain distances with respect to electron coordinates:
// the chain-rule factors of every rescaled quantity.

#include "entities/state.hpp"

// elec_dist_deriv_e(1:4,j,i) differentiates r_ij with respect to electron j: the unit vector
// from electron i to electron j, then the Laplacian 2 / r_ij. One reciprocal per pair.
void tavo::Graph::bld_elec_dist_deriv_e() {
  if (nelec < 1) return;
  for (std::int32_t i = 1; i <= nelec; ++i) {
    for (std::int32_t j = 1; j <= nelec; ++j) {
      if (j == i) continue;
      const double rij_inv = 1.0 / elec_dist(j, i);
      for (std::int32_t ii = 1; ii <= 3; ++ii)
        elec_dist_deriv_e(ii, j, i) = (elec_coord(j, ii) - elec_coord(i, ii)) * rij_inv;
      elec_dist_deriv_e(4, j, i) = 2.0 * rij_inv;
    }
    for (std::int32_t ii = 1; ii <= 4; ++ii) elec_dist_deriv_e(ii, i, i) = 0.0;
  }
}

// elnuc_dist_deriv_e(1:4,i,a) differentiates r_ia with respect to electron i. There is no
// diagonal: every entry comes from the formula.
void tavo::Graph::bld_elnuc_dist_deriv_e() {
  if (nnuc < 1 || nelec < 1) return;
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    for (std::int32_t i = 1; i <= nelec; ++i) {
      const double ria_inv = 1.0 / elnuc_dist(i, a);
      for (std::int32_t ii = 1; ii <= 3; ++ii)
        elnuc_dist_deriv_e(ii, i, a) = (elec_coord(i, ii) - nuc_coord(a, ii)) * ria_inv;
      elnuc_dist_deriv_e(4, i, a) = 2.0 * ria_inv;
    }
  }
}
