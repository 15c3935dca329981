#pragma once
// The pair function shared by the electron-electron and the electron-nucleus terms: with x
// a rescaled distance and c_1 .. c_(order+1) the term's coefficients,
//     f(x) = s c_1 x / (1 + c_2 x) + sum_{p=2..order} c_(p+1) x^p,
// where s is the spin factor of an electron pair (1 for an electron-nucleus pair).
// Powers are formed by repeated multiplication inside the loops over p, and every sum runs
// in the written order: the printed digits depend on it.

#include <array>
#include <cstdint>

#include "entities/array.hpp"
#include "rescale/electron_lanes.hpp"

namespace terms {

/// Added to an electron pair's x before inverting it, so that the diagonal pair (x = 0)
/// keeps 1/x finite.
inline constexpr double electron_pair_inverse_guard = 1e-18;

/// True when electrons i and j (1-based) have the same spin: both among the first
/// nelec_up electrons, or both after them. Such a pair's spin factor s is 0.5, any other 1.
inline bool same_spin(std::int32_t i, std::int32_t j, std::int32_t nelec_up) {
  return (i <= nelec_up && j <= nelec_up) || (i > nelec_up && j > nelec_up);
}

/// The spin factor s of an electron pair: 0.5 for a same-spin pair, 1 otherwise.
inline double spin_factor(std::int32_t i, std::int32_t j, std::int32_t nelec_up) {
  return same_spin(i, j, nelec_up) ? 0.5 : 1.0;
}

/// The polynomial part sum_{p=2..order} c_(p+1) x^p (0 when order < 2); `c(n)` is c_n. V
/// is double, or a vector of doubles for several pairs at once (rescale/electron_lanes.hpp):
/// every lane computes what the double computes for its pair, bit for bit.
template <class V, class Coefficient>
V polynomial_part(V x, std::int32_t order, Coefficient c) {
  V pow_ser = lanes::broadcast<V>(0.0);
  V xp = x;
  for (std::int32_t p = 2; p <= order; ++p) {
    xp = xp * x;
    pow_ser = pow_ser + c(p + 1) * xp;
  }
  return pow_ser;
}

/// The pair function f(x) = first x / (1 + c_2 x) + sum_{p=2..order} c_(p+1) x^p, with
/// `first` = s c_1; V as in polynomial_part.
template <class V, class Coefficient>
V pair_value(V x, V first, std::int32_t order, Coefficient c) {
  return first * x / (1.0 + c(2) * x) + polynomial_part(x, order, c);
}

/// The gradient f'(x) grad x (entries 0..2) and the Laplacian f'(x) lapl x + f''(x) |grad x|^2
/// (entry 3) of one pair's f with respect to one of its electrons. `dx[1..4]` holds grad x
/// and lapl x with respect to that electron; `first` is s c_1; `x_inv` stands for 1/x in f''
/// of the polynomial part, sum (p-1) y / x. lap2 gathers the sum of y once per component,
/// so it ends as three times that sum and is scaled by a third. V is double, or a vector
/// of doubles for several pairs at once (rescale/electron_lanes.hpp): every lane computes
/// what the double computes for its pair, bit for bit.
template <class V, class Coefficient>
std::array<V, 4> pair_derivatives(V x, V x_inv, const V (&dx)[5], V first, std::int32_t order, Coefficient c) {
  constexpr double third = 1.0 / 3.0;  // the double nearest to 1/3
  const double c2 = c(2);
  const V den = 1.0 + c2 * x;
  const V invden = 1.0 / den;

  V pow_ser_g[4] = {lanes::broadcast<V>(0.0), lanes::broadcast<V>(0.0), lanes::broadcast<V>(0.0),
                    lanes::broadcast<V>(0.0)};  // pow_ser_g[1..3]: gradient of the polynomial part
  V lap1 = lanes::broadcast<V>(0.0);
  V lap2 = lanes::broadcast<V>(0.0);
  for (std::int32_t ii = 1; ii <= 3; ++ii) {
    V xp = lanes::broadcast<V>(1.0);  // x^(p-1)
    for (std::int32_t p = 2; p <= order; ++p) {
      xp = xp * x;
      const V y = (static_cast<double>(p) * c(p + 1)) * xp;
      pow_ser_g[ii] = pow_ser_g[ii] + y * dx[ii];
      lap2 = lap2 + y;
      lap1 = lap1 + y * (x_inv * dx[ii] * dx[ii] * static_cast<double>(p - 1));
    }
  }

  const V invden2 = invden * invden;
  const V invden3 = invden2 * invden;
  std::array<V, 4> d;
  for (std::int32_t ii = 1; ii <= 3; ++ii) d[ii - 1] = first * invden2 * dx[ii] + pow_ser_g[ii];
  const V grad_sq = dx[1] * dx[1] + dx[2] * dx[2] + dx[3] * dx[3];
  d[3] = first * invden3 * (den * dx[4] - 2.0 * c2 * grad_sq) + dx[4] * lap2 * third + lap1;
  return d;
}

/// Adds to column i of a (4,nelec) derivative array the derivatives of one pair's f with
/// respect to electron i (pair_derivatives above).
template <class Coefficient>
void add_pair_derivatives(double x, double x_inv, const double (&dx)[5], double first, std::int32_t order,
                          Coefficient c, tavo::Array<double, 2>& derivatives, std::int32_t i) {
  const std::array<double, 4> d = pair_derivatives(x, x_inv, dx, first, order, c);
  for (std::int32_t ii = 1; ii <= 4; ++ii) derivatives(ii, i) = derivatives(ii, i) + d[ii - 1];
}

/// The derivatives of f, f' and f'' at x with respect to one coefficient c_n; V is double,
/// or a vector of doubles for several pairs at once (rescale/electron_lanes.hpp).
template <class V>
struct CoefficientSlope {
  V value;   ///< d f / d c_n
  V first;   ///< d f' / d c_n
  V second;  ///< d f'' / d c_n
};

/// Calls visit(n, slope) for n = 1 .. order + 1, the derivatives with respect to c_n of
/// f(x) = s c_1 x / (1 + c_2 x) + sum_{p=2..order} c_(p+1) x^p and of its first two
/// derivatives in x; `spin` is s. With D = 1 + c_2 x, the two coefficients of the rational
/// part enter non-linearly and are derived exactly:
///   c_1:      s x / D,              s / D^2,            -2 s c_2 / D^3
///   c_2:     -s c_1 x^2 / D^2,     -2 s c_1 x / D^3,    -2 s c_1 (1 - 2 c_2 x) / D^4
///   c_(p+1):  x^p,                  p x^(p-1),           p (p-1) x^(p-2)
/// At x = 0 every value slope is exactly 0.
template <class V, class Coefficient, class Visit>
void for_each_coefficient_slope(V x, V spin, std::int32_t order, Coefficient c, Visit visit) {
  const double c1 = c(1);
  const double c2 = c(2);
  const V s_c1 = spin * c1;
  const V invden = 1.0 / (1.0 + c2 * x);
  const V invden2 = invden * invden;
  const V invden3 = invden2 * invden;
  visit(1, CoefficientSlope<V>{spin * x * invden, spin * invden2, -2.0 * c2 * spin * invden3});
  visit(2, CoefficientSlope<V>{-s_c1 * x * x * invden2, -2.0 * s_c1 * x * invden3,
                               -2.0 * s_c1 * (1.0 - 2.0 * c2 * x) * invden3 * invden});
  V xp2 = lanes::broadcast<V>(1.0);  // x^(p-2)
  for (std::int32_t p = 2; p <= order; ++p) {
    const V xp1 = xp2 * x;
    const double pd = static_cast<double>(p);
    visit(p + 1, CoefficientSlope<V>{xp1 * x, pd * xp1, (pd * (pd - 1.0)) * xp2});
    xp2 = xp1;
  }
}

}  // namespace terms
