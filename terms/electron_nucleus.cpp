// The electron-nucleus term and its derivatives.
//
// With t = typenuc_arr(a) the type of nucleus a, a_1 .. a_(naord+1) = aord_vect(:,t) and
// x a rescaled electron-nucleus distance, each electron-nucleus pair contributes
//     f(x) = a_1 x / (1 + a_2 x) + sum_{p=2..naord} a_(p+1) x^p.
// No asymptotic value is subtracted and there is no spin factor. Powers are formed by
// repeated multiplication inside the loops over p, and every sum runs in the written
// order: the printed digits depend on it.

#include <cstdint>

#include "entities/builds.hpp"
#include "entities/state.hpp"

namespace {

/// The double nearest to 1/3.
constexpr double third = 1.0 / 3.0;

}  // namespace

// Nucleus by nucleus (outer), electron by electron (inner).
void nuclei::bld_factor_en() {
  using orders::aord_vect;
  using rescale::rescale_en;
  const std::int32_t nelec = electrons::nelec;
  const std::int32_t naord = orders::naord;

  factor_en = 0.0;
  if (nnuc < 1) return;
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    const std::int32_t t = typenuc_arr(a);
    for (std::int32_t i = 1; i <= nelec; ++i) {
      const double x = rescale_en(i, a);

      double pow_ser = 0.0;
      double xp = x;
      for (std::int32_t p = 2; p <= naord; ++p) {
        xp = xp * x;
        pow_ser = pow_ser + aord_vect(p + 1, t) * xp;
      }

      factor_en = factor_en + (aord_vect(1, t) * x / (1.0 + aord_vect(2, t) * x) + pow_ser);
    }
  }
}

// Column i collects, nucleus by nucleus, the gradient f'(x) grad x and the Laplacian
// f'(x) lapl x + f''(x) |grad x|^2 of the pair's f with respect to electron i. f'' of the
// polynomial part is sum (p-1) y / x, with 1/x unguarded: an electron on a nucleus gives
// non-finite derivative inputs already, and they propagate. lap2 gathers the sum of y once
// per component, so it ends as three times that sum and is scaled by `third`.
void nuclei::bld_factor_en_deriv_e() {
  using orders::aord_vect;
  using rescale::rescale_en;
  using rescale::rescale_en_deriv_e;
  const std::int32_t nelec = electrons::nelec;
  const std::int32_t naord = orders::naord;

  factor_en_deriv_e.fill(0.0);
  if (nnuc < 1) return;
  double dx[5];         // dx[1..4]: gradient and Laplacian of the pair's x w.r.t. electron i
  double pow_ser_g[4];  // pow_ser_g[1..3]: gradient of the pair's polynomial part
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    const std::int32_t t = typenuc_arr(a);
    const double a1 = aord_vect(1, t);
    const double a2 = aord_vect(2, t);
    for (std::int32_t i = 1; i <= nelec; ++i) {
      const double x = rescale_en(i, a);
      for (std::int32_t ii = 1; ii <= 4; ++ii) dx[ii] = rescale_en_deriv_e(ii, i, a);

      const double den = 1.0 + a2 * x;
      const double invden = 1.0 / den;
      const double x_inv = 1.0 / x;

      pow_ser_g[1] = pow_ser_g[2] = pow_ser_g[3] = 0.0;
      double lap1 = 0.0;
      double lap2 = 0.0;
      for (std::int32_t ii = 1; ii <= 3; ++ii) {
        double xp = 1.0;  // x^(p-1)
        for (std::int32_t p = 2; p <= naord; ++p) {
          xp = xp * x;
          const double y = static_cast<double>(p) * aord_vect(p + 1, t) * xp;
          pow_ser_g[ii] = pow_ser_g[ii] + y * dx[ii];
          lap2 = lap2 + y;
          lap1 = lap1 + y * (x_inv * dx[ii] * dx[ii] * static_cast<double>(p - 1));
        }
      }

      const double invden2 = invden * invden;
      const double invden3 = invden2 * invden;
      for (std::int32_t ii = 1; ii <= 3; ++ii)
        factor_en_deriv_e(ii, i) = factor_en_deriv_e(ii, i) + (a1 * invden2 * dx[ii] + pow_ser_g[ii]);

      const double grad_sq = dx[1] * dx[1] + dx[2] * dx[2] + dx[3] * dx[3];
      factor_en_deriv_e(4, i) =
          factor_en_deriv_e(4, i) + (a1 * invden3 * (den * dx[4] - 2.0 * a2 * grad_sq) + dx[4] * lap2 * third + lap1);
    }
  }
}
