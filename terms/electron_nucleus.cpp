// The electron-nucleus term and its derivatives.
//
// With t = typenuc_arr(a) the type of nucleus a, a_1 .. a_(naord+1) = aord_vect(:,t) and
// x a rescaled electron-nucleus distance, each electron-nucleus pair contributes
//     f(x) = a_1 x / (1 + a_2 x) + sum_{p=2..naord} a_(p+1) x^p.
// No asymptotic value is subtracted and there is no spin factor (terms/pair_polynomial.hpp).

#include <cstdint>

#include "entities/state.hpp"
#include "terms/pair_polynomial.hpp"

// Nucleus by nucleus (outer), electron by electron (inner).
void tavo::Graph::bld_factor_en() {

  factor_en = 0.0;
  if (nnuc < 1) return;
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    const std::int32_t t = typenuc_arr(a);
    const auto coefficient = [this, t](std::int32_t n) { return aord_vect(n, t); };
    for (std::int32_t i = 1; i <= nelec; ++i)
      factor_en = factor_en + terms::pair_value(rescale_en(i, a), aord_vect(1, t), naord, coefficient);
  }
}

// Column i collects, nucleus by nucleus, the derivatives of the pair's f with respect to
// electron i, with 1/x unguarded: an electron on a nucleus gives non-finite derivative
// inputs already, and they propagate.
void tavo::Graph::bld_factor_en_deriv_e() {

  factor_en_deriv_e.fill(0.0);
  if (nnuc < 1) return;
  double dx[5];  // dx[1..4]: gradient and Laplacian of the pair's x w.r.t. electron i
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    const std::int32_t t = typenuc_arr(a);
    const auto coefficient = [this, t](std::int32_t n) { return aord_vect(n, t); };
    for (std::int32_t i = 1; i <= nelec; ++i) {
      const double x = rescale_en(i, a);
      for (std::int32_t ii = 1; ii <= 4; ++ii) dx[ii] = rescale_en_deriv_e(ii, i, a);
      const double x_inv = 1.0 / x;
      terms::add_pair_derivatives(x, x_inv, dx, aord_vect(1, t), naord, coefficient, factor_en_deriv_e, i);
    }
  }
}
