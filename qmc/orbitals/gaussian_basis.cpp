/*
 * Turns shell descriptions into normalised contractions and evaluates them one shell at a time.
 * The constructor lays shells and primitives out in two flat arrays, each shell holding the index
 * of its first primitive and of its first basis function, and gives both a cutoff radius.
 * Evaluation tests the squared distance against those cutoffs, sums the radial parts over the
 * primitives in reach, then picks by degree the template that joins them to the angular parts.
 * Nothing stored changes after construction.
 */
#include "qmc/orbitals/gaussian_basis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "qmc/orbitals/angular_functions.hpp"

namespace qmc {
namespace {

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
  // The highest power in the bound, r^(l+2) exp(-alpha r^2), peaks here and the lower powers peak
  // closer in. For l = 0 and alpha = 1 this is r = 1. Returning it when the bound is already small
  // there only keeps the primitive a little further out than needed.
  double low = std::sqrt((l + 2) / (2 * alpha));  // beyond it the bound falls monotonically
  if (share_bound(alpha, c, l, a, low) < threshold) return low;
  double high = 2 * low;
  while (share_bound(alpha, c, l, a, high) >= threshold) high *= 2;
  // The bound is at or above the threshold at low and below it at high throughout, so returning
  // high errs towards keeping the primitive.
  for (int i = 0; i < 100 && high - low > 1e-12 * high; ++i) {
    const double middle = 0.5 * (low + high);
    (share_bound(alpha, c, l, a, middle) >= threshold ? low : high) = middle;
  }
  return high;
}

}  // namespace

double primitive_normalisation(double alpha, std::int32_t l) {
  return std::pow(2 * alpha / std::numbers::pi, 0.75) * std::pow(4 * alpha, 0.5 * l) /
         std::sqrt(double_factorial_odd(l));
}

GaussianBasis::GaussianBasis(const std::vector<ShellDescription>& shells) {
  for (const ShellDescription& description : shells) {
    const std::int32_t l = description.l;
    const AngularFunctions& angular = angular_functions(l, description.spherical);
    // Both first indices are read before this shell adds to size_ and primitives_. The address of
    // the angular functions is kept, so that object must outlive the basis and its copies.
    Shell shell{description.centre,
                l,
                angular.spherical,
                &angular,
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
    // A lone primitive with coefficient 1 gives norm 1, and with coefficient 2 gives 4, which the
    // division by sqrt(norm) undoes: a common factor in the given coefficients drops out, apart
    // from its sign.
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
    // A separate loop, since the threshold needs the largest coefficient of the whole normalised
    // contraction.
    for (std::size_t i = 0; i < n; ++i) {
      const double radius =
          skipping_radius(description.exponents[i], c[i], l, angular.polynomial_bound, kSkippedShare * largest);
      primitives_.push_back({description.exponents[i], c[i], radius * radius});
      // The shell takes the largest radius, so that skipping it whole never loses a primitive
      // still in reach.
      shell.radius_squared = std::max(shell.radius_squared, radius * radius);
    }
    shells_.push_back(shell);
  }
}

double GaussianBasis::shell_radius(std::int32_t s) const { return std::sqrt(shells_[s].radius_squared); }

bool GaussianBasis::reaches(std::int32_t s, const std::array<double, 3>& r) const {
  const Shell& shell = shells_[s];
  double r2 = 0;
  for (int x = 0; x < 3; ++x) r2 += (r[x] - shell.centre[x]) * (r[x] - shell.centre[x]);
  // The boundary counts as inside, matching the test in evaluate_shell.
  return r2 <= shell.radius_squared;
}

bool GaussianBasis::evaluate_shell(std::int32_t s, const std::array<double, 3>& r, std::span<double> out) const {
  const Shell& shell = shells_[s];
  const double d[3] = {r[0] - shell.centre[0], r[1] - shell.centre[1], r[2] - shell.centre[2]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // This comes before any write, so out keeps its old contents and the caller must take the
  // functions as zero when false is returned.
  if (r2 > shell.radius_squared) return false;

  // These are R0, R1 and R2 of the header; r2_sum is R2, while r2 is the squared distance.
  double r0 = 0, r1 = 0, r2_sum = 0;
  const Primitive* primitive = primitives_.data() + shell.first_primitive;
  for (std::int32_t i = 0; i < shell.primitive_count; ++i, ++primitive) {
    if (r2 > primitive->radius_squared) continue;
    const double e = primitive->coefficient * std::exp(-primitive->exponent * r2);
    r0 += e;
    r1 += primitive->exponent * e;
    r2_sum += primitive->exponent * primitive->exponent * e;
  }

  // The degree becomes a template argument because it sizes the arrays in angular_parts. The
  // default serves l = 4, so a higher degree would need its own case.
  switch (shell.l) {
    case 0: angular_parts<0>(shell, d, r0, r1, r2_sum, r2, out.data()); break;
    case 1: angular_parts<1>(shell, d, r0, r1, r2_sum, r2, out.data()); break;
    case 2: angular_parts<2>(shell, d, r0, r1, r2_sum, r2, out.data()); break;
    case 3: angular_parts<3>(shell, d, r0, r1, r2_sum, r2, out.data()); break;
    default: angular_parts<4>(shell, d, r0, r1, r2_sum, r2, out.data()); break;
  }
  return true;
}

/// The five values of each function of a shell of degree L from its radial sums, as the
/// header gives them: the monomials' P, grad P and lap P, for spherical shells combined
/// by the nonzero terms of each solid harmonic (whose own lap P is 0).
template <std::int32_t L>
void GaussianBasis::angular_parts(const Shell& shell, const double d[3], double r0, double r1, double r2_sum,
                                  double r2, double* out) {
  constexpr auto monomials = molden_monomials<L>();
  constexpr std::size_t count = monomials.size();
  const double laplacian_r1 = -2.0 * (2 * L + 3);
  const double laplacian_r2 = 4.0 * r2;
  // Powers 0..L of each coordinate.
  double power[3][L + 1];
  for (int x = 0; x < 3; ++x) {
    power[x][0] = 1;
    for (std::int32_t k = 1; k <= L; ++k) power[x][k] = power[x][k - 1] * d[x];
  }
  double p[count], gp[3][count], lp[count];
  // For x^2 y at d = (3, 2, 1), p is 18, the gradient (12, 9, 0) and the Laplacian 2 y = 4.
  for (std::size_t m = 0; m < count; ++m) {
    const auto& a = monomials[m];
    p[m] = power[0][a[0]] * power[1][a[1]] * power[2][a[2]];
    lp[m] = 0;
    for (int x = 0; x < 3; ++x) {
      const int y = (x + 1) % 3, z = (x + 2) % 3;
      const double others = power[y][a[y]] * power[z][a[z]];
      gp[x][m] = a[x] > 0 ? a[x] * power[x][a[x] > 0 ? a[x] - 1 : 0] * others : 0.0;
      if (a[x] > 1) lp[m] += a[x] * (a[x] - 1) * power[x][a[x] > 1 ? a[x] - 2 : 0] * others;
    }
  }
  // Applies the product rule with grad R = -2 d R1. For an s function with one primitive of
  // exponent 1 and coefficient c, the Laplacian comes out as (4 r^2 - 6) c exp(-r^2).
  const auto put = [&](std::int32_t f, double pf, const double gf[3], double lf) {
    double* function = out + 5 * f;
    function[0] = pf * r0;
    for (int x = 0; x < 3; ++x) function[1 + x] = gf[x] * r0 - 2.0 * d[x] * pf * r1;
    function[4] = lf * r0 + pf * (laplacian_r1 * r1 + laplacian_r2 * r2_sum);
  };
  if (!shell.spherical) {
    for (std::size_t f = 0; f < count; ++f) {
      const double gf[3] = {gp[0][f], gp[1][f], gp[2][f]};
      put(static_cast<std::int32_t>(f), p[f], gf, lp[f]);
    }
    return;
  }
  const AngularFunctions& angular = *shell.angular;
  constexpr std::int32_t n = 2 * L + 1;
  for (std::int32_t f = 0; f < n; ++f) {
    double pf = 0, gf[3] = {0, 0, 0};
    // The terms of function f run from term_begin[f] up to term_begin[f + 1], so term_begin needs
    // 2L + 2 entries. The gradient combines with the same coefficients as the value because both
    // are linear in the monomials.
    for (std::int32_t t = angular.term_begin[f]; t < angular.term_begin[f + 1]; ++t) {
      const AngularTerm& term = angular.terms[t];
      pf += term.coefficient * p[term.monomial];
      for (int x = 0; x < 3; ++x) gf[x] += term.coefficient * gp[x][term.monomial];
    }
    put(f, pf, gf, 0.0);
  }
}

}  // namespace qmc
