// The electron-electron term, its asymptotic constants and its derivatives.
//
// With b_1 .. b_(nbord+1) = bord_vect and x a rescaled electron-electron distance, a pair
// contributes f(x) - asymp_jasb(ipar), where
//     f(x) = spin_fact b_1 x / (1 + b_2 x) + sum_{p=2..nbord} b_(p+1) x^p,
// spin_fact = 0.5 and ipar = 2 for a same-spin pair, spin_fact = 1 and ipar = 1 for an
// opposite-spin pair (terms/pair_polynomial.hpp). asymp_jasb is f at x = kappa_inv
// (infinite separation), so each contribution vanishes as its pair separates.

#include <cstdint>

#include "entities/state.hpp"
#include "terms/pair_polynomial.hpp"

// Both entries receive the same polynomial tail; only the first-order part is halved for
// same-spin pairs.
void tavo::Graph::bld_asymp_jasb() {
  const double kinv = rescale::kappa_inv;

  const double asym_one = bord_vect(1) * kinv / (1.0 + bord_vect(2) * kinv);
  asymp_jasb(1) = asym_one;
  asymp_jasb(2) = 0.5 * asym_one;
  for (std::int32_t i = 1; i <= 2; ++i) {
    double x = kinv;
    for (std::int32_t p = 2; p <= nbord; ++p) {
      x = x * kinv;
      asymp_jasb(i) = asymp_jasb(i) + bord_vect(p + 1) * x;
    }
  }
}

// Every unordered pair once: j = 2..nelec outer, i = 1..j-1 inner.
void tavo::Graph::bld_factor_ee() {

  factor_ee = 0.0;
  if (nelec < 1) return;
  for (std::int32_t j = 2; j <= nelec; ++j) {
    for (std::int32_t i = 1; i <= j - 1; ++i) {
      const double x = rescale_ee(i, j);
      const double pow_ser = terms::polynomial_part(x, nbord, [this](std::int32_t n) { return bord_vect(n); });

      // i < j, so the pair is same-spin when j is spin-up or i is spin-down.
      const bool same = j <= nelec_up || i > nelec_up;
      const double spin_fact = same ? 0.5 : 1.0;
      const std::int32_t ipar = same ? 2 : 1;

      factor_ee = ((factor_ee + pow_ser) + spin_fact * bord_vect(1) * x / (1.0 + bord_vect(2) * x)) - asymp_jasb(ipar);
    }
  }
}

// Column i collects, over every electron j (j = i included, which adds exactly 0), the
// derivatives of the pair's f with respect to electron i, with 1/x guarded on the diagonal.
void tavo::Graph::bld_factor_ee_deriv_e() {
  const auto b = [this](std::int32_t n) { return bord_vect(n); };

  factor_ee_deriv_e.fill(0.0);
  double dx[5];  // dx[1..4]: gradient and Laplacian of the pair's x w.r.t. electron i
  for (std::int32_t i = 1; i <= nelec; ++i) {
    for (std::int32_t j = 1; j <= nelec; ++j) {
      const double x = rescale_ee(j, i);
      for (std::int32_t ii = 1; ii <= 4; ++ii) dx[ii] = rescale_ee_deriv_e(ii, i, j);
      const double x_inv = 1.0 / (x + terms::electron_pair_inverse_guard);
      const double spin_fact = terms::spin_factor(i, j, nelec_up);
      terms::add_pair_derivatives(x, x_inv, dx, spin_fact * bord_vect(1), nbord, b, factor_ee_deriv_e, i);
    }
  }
}
