// The rescaled two-body distances u(r) = (1 - exp(-kappa r)) / kappa and their gradients
// and Laplacians. The derivatives take exp(-kappa r) back from the stored rescaled value,
// f = 1 - kappa u, instead of a second exponential.

#include "entities/state.hpp"
#include "rescale/exponentials.hpp"
#include "rescale/rescaled_derivatives.hpp"
#include "system/constants.hpp"

void tavo::Graph::bld_kappa() { kappa = system.kappa; }

// One division at run time: kappa_inv is the double nearest to 1 / kappa, not a literal.
void tavo::Graph::bld_kappa_inv() { kappa_inv = 1.0 / kappa; }


// Once per unordered pair, from the upper triangle of elec_dist, mirrored into the lower
// one; exact zero diagonal. Column j first receives the exponentials of its upper part as
// one contiguous run, which the rescaling then overwrites in place.
void tavo::Graph::bld_rescale_ee() {
  if (nelec < 1) return;
  for (std::int32_t j = 1; j <= nelec; ++j) {
    exponentials_of_scaled_distances(kappa, elec_dist.at(1, j), j - 1, rescale_ee.at(1, j));
    for (std::int32_t i = 1; i <= j - 1; ++i) {
      const double x = (1.0 - rescale_ee(i, j)) * kappa_inv;
      rescale_ee(i, j) = x;
      rescale_ee(j, i) = x;
    }
    rescale_ee(j, j) = 0.0;
  }
}

void tavo::Graph::bld_rescale_en() {
  if (nnuc < 1 || nelec < 1) return;
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    exponentials_of_scaled_distances(kappa, elnuc_dist.at(1, a), nelec, rescale_en.at(1, a));
    for (std::int32_t i = 1; i <= nelec; ++i) rescale_en(i, a) = (1.0 - rescale_en(i, a)) * kappa_inv;
  }
}

// Every pair, the diagonal included (where both the plain derivatives and u are 0).
void tavo::Graph::bld_rescale_ee_deriv_e() {
  if (nelec < 1) return;
  for (std::int32_t j = 1; j <= nelec; ++j) {
    for (std::int32_t i = 1; i <= nelec; ++i) {
      const double f = 1.0 - kappa * rescale_ee(i, j);
      for (std::int32_t ii = 1; ii <= 4; ++ii) rescale_ee_deriv_e(ii, i, j) = elec_dist_deriv_e(ii, i, j);
      tavo::rescale_derivative_entry(rescale_ee_deriv_e.at(1, i, j), kappa, f);
    }
  }
}

void tavo::Graph::bld_rescale_en_deriv_e() {
  if (nnuc < 1 || nelec < 1) return;
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    for (std::int32_t i = 1; i <= nelec; ++i) {
      const double f = 1.0 - kappa * rescale_en(i, a);
      for (std::int32_t ii = 1; ii <= 4; ++ii) rescale_en_deriv_e(ii, i, a) = elnuc_dist_deriv_e(ii, i, a);
      tavo::rescale_derivative_entry(rescale_en_deriv_e.at(1, i, a), kappa, f);
    }
  }
}
