#include "qmc/orbitals/angular_functions.hpp"

#include <cmath>
#include <cstdlib>

namespace qmc {
namespace {

template <std::int32_t L>
std::vector<Monomial> monomials_of() {
  const auto table = molden_monomials<L>();
  return {table.begin(), table.end()};
}

std::vector<Monomial> molden_monomials(std::int32_t l) {
  switch (l) {
    case 0: return monomials_of<0>();
    case 1: return monomials_of<1>();
    case 2: return monomials_of<2>();
    case 3: return monomials_of<3>();
    default: return monomials_of<4>();
  }
}

double binomial(std::int32_t n, std::int32_t k) {
  if (k < 0 || k > n) return 0;
  double b = 1;
  for (std::int32_t i = 1; i <= k; ++i) b = b * (n - k + i) / i;
  return b;
}

/// The Gaussian-weighted overlap of two monomials of one degree, up to the factor that all
/// pairs of that degree share: the product over x, y, z of (n - 1)!! for even n = a + a'
/// and 0 for odd n.
double monomial_overlap(const Monomial& p, const Monomial& q) {
  double overlap = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const std::int32_t n = p[axis] + q[axis];
    if (n % 2 != 0) return 0;
    overlap *= double_factorial_odd(n / 2);
  }
  return overlap;
}

/// The real solid harmonic S_lm as coefficients of the monomials (unnormalised):
///   S_lm = sum over t, u, v of (-1)^(t + v - v_m) (1/4)^t C(l, t) C(l - t, |m| + t) C(t, u)
///          C(|m|, 2v) x^(2t + |m| - 2(u + v)) y^(2(u + v)) z^(l - 2t - |m|),
/// v_m = 0 for m >= 0 and 1/2 for m < 0, v = v_m, v_m + 1, ... up to |m| / 2.
std::vector<double> solid_harmonic(std::int32_t l, std::int32_t m, const std::vector<Monomial>& monomials) {
  std::vector<double> row(monomials.size(), 0.0);
  const std::int32_t am = std::abs(m);
  const std::int32_t twice_vm = m < 0 ? 1 : 0;
  for (std::int32_t t = 0; t <= (l - am) / 2; ++t)
    for (std::int32_t u = 0; u <= t; ++u)
      for (std::int32_t k = 0; 2 * k + twice_vm <= am; ++k) {
        const std::int32_t twice_v = 2 * k + twice_vm;
        const double sign = ((t + k) % 2 == 0) ? 1.0 : -1.0;
        const double c = sign * std::pow(0.25, t) * binomial(l, t) * binomial(l - t, am + t) * binomial(t, u) *
                         binomial(am, twice_v);
        const Monomial power{2 * t + am - 2 * u - twice_v, 2 * u + twice_v, l - 2 * t - am};
        for (std::size_t i = 0; i < monomials.size(); ++i)
          if (monomials[i] == power) row[i] += c;
      }
  return row;
}

AngularFunctions make(std::int32_t l, bool spherical) {
  AngularFunctions functions;
  functions.l = l;
  functions.spherical = spherical && l >= 2;
  functions.monomials = molden_monomials(l);
  const std::size_t n = functions.monomials.size();
  if (!functions.spherical) {
    for (std::size_t f = 0; f < n; ++f) {
      std::vector<double> row(n, 0.0);
      row[f] = 1.0;
      functions.coefficients.push_back(std::move(row));
    }
  } else {
    const Monomial axis{l, 0, 0};
    const double axis_norm = monomial_overlap(axis, axis);
    for (std::int32_t i = 0; i <= 2 * l; ++i) {
      const std::int32_t m = (i + 1) / 2 * (i % 2 == 1 ? 1 : -1);  // 0, +1, -1, +2, -2, ...
      std::vector<double> row = solid_harmonic(l, m, functions.monomials);
      double norm = 0;
      for (std::size_t p = 0; p < n; ++p)
        for (std::size_t q = 0; q < n; ++q)
          norm += row[p] * row[q] * monomial_overlap(functions.monomials[p], functions.monomials[q]);
      const double scale = std::sqrt(axis_norm / norm);
      for (double& c : row) c *= scale;
      functions.coefficients.push_back(std::move(row));
    }
  }
  for (const auto& row : functions.coefficients) {
    functions.term_begin.push_back(static_cast<std::int32_t>(functions.terms.size()));
    for (std::size_t m = 0; m < row.size(); ++m)
      if (row[m] != 0) functions.terms.push_back({static_cast<std::int32_t>(m), row[m]});
  }
  functions.term_begin.push_back(static_cast<std::int32_t>(functions.terms.size()));
  functions.polynomial_bound = 0;
  for (const auto& row : functions.coefficients) {
    double sum = 0;
    for (double c : row) sum += std::abs(c);
    functions.polynomial_bound = std::max(functions.polynomial_bound, sum);
  }
  return functions;
}

}  // namespace

double double_factorial_odd(std::int32_t n) {
  double product = 1;
  for (std::int32_t k = 2 * n - 1; k > 1; k -= 2) product *= k;
  return product;
}

double monomial_norm_ratio(const Monomial& monomial) {
  return std::sqrt(double_factorial_odd(monomial[0]) * double_factorial_odd(monomial[1]) *
                   double_factorial_odd(monomial[2]) / double_factorial_odd(monomial[0] + monomial[1] + monomial[2]));
}

const AngularFunctions& angular_functions(std::int32_t l, bool spherical) {
  static const auto table = [] {
    std::array<std::array<AngularFunctions, 2>, kLargestAngularMomentum + 1> t;
    for (std::int32_t k = 0; k <= kLargestAngularMomentum; ++k) {
      t[k][0] = make(k, false);
      t[k][1] = make(k, true);
    }
    return t;
  }();
  return table[l][spherical ? 1 : 0];
}

std::int32_t function_count(std::int32_t l, bool spherical) {
  return spherical && l >= 2 ? 2 * l + 1 : (l + 1) * (l + 2) / 2;
}

}  // namespace qmc
