#include "qmc/orbitals/gaussian_basis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "qmc/orbitals/angular_functions.hpp"

namespace qmc {
namespace {

/// The factor that makes x^l exp(-alpha r^2) a unit function.
double primitive_normalisation(double alpha, std::int32_t l) {
  return std::pow(2 * alpha / std::numbers::pi, 0.75) * std::pow(4 * alpha, 0.5 * l) /
         std::sqrt(double_factorial_odd(l));
}

/// The bound of the basis header on primitive (alpha, |c|)'s share at distance r.
double share_bound(double alpha, double c, std::int32_t l, double a, double r) {
  const double e = std::abs(c) * std::exp(-alpha * r * r);
  const double rl = std::pow(r, l);
  const double value = a * rl;
  const double gradient = (l > 0 ? l * a * std::pow(r, l - 1) : 0.0) + 2 * alpha * a * rl * r;
  const double laplacian = (l > 1 ? l * (l - 1) * a * std::pow(r, l - 2) : 0.0) + 2 * alpha * (2 * l + 3) * a * rl +
                           4 * alpha * alpha * a * rl * r * r;
  return e * std::max({value, gradient, laplacian});
}

/// The radius beyond which share_bound stays below threshold.
double skipping_radius(double alpha, double c, std::int32_t l, double a, double threshold) {
  double low = std::sqrt((l + 2) / (2 * alpha));  // beyond it the bound falls monotonically
  if (share_bound(alpha, c, l, a, low) < threshold) return low;
  double high = 2 * low;
  while (share_bound(alpha, c, l, a, high) >= threshold) high *= 2;
  for (int i = 0; i < 100 && high - low > 1e-12 * high; ++i) {
    const double middle = 0.5 * (low + high);
    (share_bound(alpha, c, l, a, middle) >= threshold ? low : high) = middle;
  }
  return high;
}

}  // namespace

GaussianBasis::GaussianBasis(const std::vector<ShellDescription>& shells) {
  for (const ShellDescription& description : shells) {
    const std::int32_t l = description.l;
    const AngularFunctions& angular = angular_functions(l, description.spherical);
    Shell shell{description.centre,
                l,
                angular.spherical,
                size_,
                angular.count(),
                static_cast<std::int32_t>(primitives_.size()),
                static_cast<std::int32_t>(description.exponents.size()),
                0.0};
    size_ += shell.function_count;

    // The contraction's norm: the overlap of x^l R(r) with itself over pairs of primitives.
    const std::size_t n = description.exponents.size();
    std::vector<double> c(n);
    for (std::size_t i = 0; i < n; ++i)
      c[i] = description.coefficients[i] * primitive_normalisation(description.exponents[i], l);
    double norm = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        const double sum = description.exponents[i] + description.exponents[j];
        norm += c[i] * c[j] * std::pow(std::numbers::pi / sum, 1.5) * double_factorial_odd(l) / std::pow(2 * sum, l);
      }
    double largest = 0;
    for (double& ci : c) {
      ci /= std::sqrt(norm);
      largest = std::max(largest, std::abs(ci));
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double radius =
          skipping_radius(description.exponents[i], c[i], l, angular.polynomial_bound, kSkippedShare * largest);
      primitives_.push_back({description.exponents[i], c[i], radius * radius});
      shell.radius_squared = std::max(shell.radius_squared, radius * radius);
    }
    shells_.push_back(shell);
  }
}

double GaussianBasis::shell_radius(std::int32_t s) const { return std::sqrt(shells_[s].radius_squared); }

bool GaussianBasis::evaluate_shell(std::int32_t s, const std::array<double, 3>& r, std::span<double> out) const {
  const Shell& shell = shells_[s];
  const double d[3] = {r[0] - shell.centre[0], r[1] - shell.centre[1], r[2] - shell.centre[2]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (r2 > shell.radius_squared) return false;

  double r0 = 0, r1 = 0, r2_sum = 0;
  const Primitive* primitive = primitives_.data() + shell.first_primitive;
  for (std::int32_t i = 0; i < shell.primitive_count; ++i, ++primitive) {
    if (r2 > primitive->radius_squared) continue;
    const double e = primitive->coefficient * std::exp(-primitive->exponent * r2);
    r0 += e;
    r1 += primitive->exponent * e;
    r2_sum += primitive->exponent * primitive->exponent * e;
  }

  const std::int32_t l = shell.l;
  const std::int32_t n = shell.function_count;
  const double laplacian_r1 = -2.0 * (2 * l + 3);
  const double laplacian_r2 = 4.0 * r2;

  if (l == 0) {
    out[0] = r0;
    for (int x = 0; x < 3; ++x) out[1 + x] = -2.0 * d[x] * r1;
    out[4] = laplacian_r1 * r1 + laplacian_r2 * r2_sum;
    return true;
  }

  // Powers 0..l of each coordinate, for the monomials and their derivatives.
  double power[3][kLargestAngularMomentum + 1];
  for (int x = 0; x < 3; ++x) {
    power[x][0] = 1;
    for (std::int32_t k = 1; k <= l; ++k) power[x][k] = power[x][k - 1] * d[x];
  }
  const AngularFunctions& angular = angular_functions(l, shell.spherical);
  const std::size_t monomial_count = angular.monomials.size();
  // P, its gradient and its Laplacian for each monomial.
  double p[kLargestShellSize], gp[3][kLargestShellSize], lp[kLargestShellSize];
  for (std::size_t m = 0; m < monomial_count; ++m) {
    const auto& a = angular.monomials[m];
    p[m] = power[0][a[0]] * power[1][a[1]] * power[2][a[2]];
    lp[m] = 0;
    for (int x = 0; x < 3; ++x) {
      const int y = (x + 1) % 3, z = (x + 2) % 3;
      const double others = power[y][a[y]] * power[z][a[z]];
      gp[x][m] = a[x] > 0 ? a[x] * power[x][a[x] - 1] * others : 0.0;
      if (a[x] > 1) lp[m] += a[x] * (a[x] - 1) * power[x][a[x] - 2] * others;
    }
  }
  for (std::int32_t f = 0; f < n; ++f) {
    double pf, gf[3], lf;
    if (!shell.spherical) {
      pf = p[f];
      gf[0] = gp[0][f], gf[1] = gp[1][f], gf[2] = gp[2][f];
      lf = lp[f];
    } else {
      const std::vector<double>& row = angular.coefficients[f];
      pf = gf[0] = gf[1] = gf[2] = 0;
      lf = 0;  // a solid harmonic is harmonic
      for (std::size_t m = 0; m < monomial_count; ++m) {
        if (row[m] == 0) continue;
        pf += row[m] * p[m];
        for (int x = 0; x < 3; ++x) gf[x] += row[m] * gp[x][m];
      }
    }
    out[f] = pf * r0;
    for (int x = 0; x < 3; ++x) out[(1 + x) * n + f] = gf[x] * r0 - 2.0 * d[x] * pf * r1;
    out[4 * n + f] = lf * r0 + pf * (laplacian_r1 * r1 + laplacian_r2 * r2_sum);
  }
  return true;
}

}  // namespace qmc
