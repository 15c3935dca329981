// Gradients and Laplacians of the plain distances with respect to electron coordinates:
// the chain-rule factors of every rescaled quantity.

#include "entities/state.hpp"
#include "rescale/rescaled_derivatives.hpp"

// elec_dist_deriv_e(1:4,j,i) differentiates r_ij with respect to electron j: the unit vector
// from electron i to electron j, then the Laplacian 2 / r_ij. One reciprocal per pair.
void tavo::Graph::bld_elec_dist_deriv_e() {
  if (nelec < 1) return;
  for (std::int32_t i = 1; i <= nelec; ++i) {
    for (std::int32_t j = 1; j <= nelec; ++j) {
      if (j == i) continue;
      tavo::distance_derivative_entry(elec_coord(j, 1) - elec_coord(i, 1), elec_coord(j, 2) - elec_coord(i, 2),
                                      elec_coord(j, 3) - elec_coord(i, 3), elec_dist(j, i),
                                      elec_dist_deriv_e.at(1, j, i));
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
      tavo::distance_derivative_entry(elec_coord(i, 1) - nuc_coord(a, 1), elec_coord(i, 2) - nuc_coord(a, 2),
                                      elec_coord(i, 3) - nuc_coord(a, 3), elnuc_dist(i, a),
                                      elnuc_dist_deriv_e.at(1, i, a));
    }
  }
}
