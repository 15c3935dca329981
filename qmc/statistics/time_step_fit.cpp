/*
 * Fits a line through the energies first and tries a parabola only when the line's chi^2 is too
 * large for its degrees of freedom. Both go through one solver, whose inverse matrix also yields
 * the error of the extrapolated energy. The three input spans are read in parallel by index, so
 * they must have equal lengths.
 */
#include "qmc/statistics/time_step_fit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace qmc {
namespace {

struct Polynomial {
  std::array<double, 3> coefficients{};
  double variance_of_constant = 0;
  double chi_square = 0;
};

/// The weighted least-squares polynomial of `terms` (2 or 3) coefficients: the normal
/// equations solved by Gauss-Jordan elimination with partial pivoting, the inverse giving
/// the constant's variance.
std::optional<Polynomial> fit(std::span<const double> x, std::span<const double> y, std::span<const double> errors,
                              int terms) {
  const auto m = static_cast<std::size_t>(terms);
  // The identity starts at column m, so two terms use columns 0 to 3 and leave the last two at
  // zero.
  std::array<std::array<double, 6>, 3> a{};  // [normal matrix | identity]
  std::array<double, 3> b{};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double w = 1.0 / (errors[i] * errors[i]);
    std::array<double, 3> power{1.0, x[i], x[i] * x[i]};
    for (std::size_t r = 0; r < m; ++r) {
      b[r] += w * power[r] * y[i];
      for (std::size_t c = 0; c < m; ++c) a[r][c] += w * power[r] * power[c];
    }
  }
  for (std::size_t r = 0; r < m; ++r) a[r][m + r] = 1.0;
  std::array<double, 3> solution = b;
  for (std::size_t col = 0; col < m; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < m; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    // Written as a negation so that a NaN pivot is refused as well as a zero one. Two points at
    // the same step 0.5 with errors 1 give rows (2, 1) and (1, 0.5); elimination leaves 0 in the
    // second, and there is no fit.
    if (!(std::abs(a[pivot][col]) > 0)) return std::nullopt;
    std::swap(a[pivot], a[col]);
    std::swap(solution[pivot], solution[col]);
    const double scale = a[col][col];
    for (std::size_t c = 0; c < 2 * m; ++c) a[col][c] /= scale;
    solution[col] /= scale;
    for (std::size_t r = 0; r < m; ++r) {
      if (r == col) continue;
      // Saved first, because the loop overwrites a[r][col] when c reaches col.
      const double f = a[r][col];
      for (std::size_t c = 0; c < 2 * m; ++c) a[r][c] -= f * a[col][c];
      solution[r] -= f * solution[col];
    }
  }
  Polynomial p;
  p.coefficients = solution;
  // The right half now holds the inverse. Its first diagonal element is the constant's variance
  // because the weights are 1 / error^2.
  p.variance_of_constant = a[0][m];
  for (std::size_t i = 0; i < x.size(); ++i) {
    double model = 0, power = 1;
    for (std::size_t r = 0; r < m; ++r, power *= x[i]) model += solution[r] * power;
    p.chi_square += (y[i] - model) * (y[i] - model) / (errors[i] * errors[i]);
  }
  return p;
}

}  // namespace

double chi_square_95(int k) {
  // Exact below 5 degrees of freedom, where the approximation is worst.
  constexpr std::array<double, 4> exact{3.841458820694124, 5.991464547107979, 7.814727903251178, 9.487729036781154};
  if (k >= 1 && k <= 4) return exact[static_cast<std::size_t>(k - 1)];
  constexpr double z95 = 1.6448536269514722;  // the standard normal's 95 % quantile
  // For k = 5, h = 2/45 and the result is about 11.04.
  const double h = 2.0 / (9.0 * k);
  const double cube = 1.0 - h + z95 * std::sqrt(h);
  return k * cube * cube * cube;
}

std::optional<TimeStepFit> fit_time_steps(std::span<const double> steps, std::span<const double> energies,
                                          std::span<const double> errors) {
  if (steps.size() < 2) return std::nullopt;
  const std::optional<Polynomial> linear = fit(steps, energies, errors, 2);
  if (!linear) return std::nullopt;
  TimeStepFit result;
  const int n = static_cast<int>(steps.size());
  result.linear_chi_square = linear->chi_square;
  std::optional<Polynomial> quadratic;
  // The test on n comes first and keeps the argument of chi_square_95 at 1 or more. If the
  // three-term system is singular, as with only two distinct steps, the empty result leaves the
  // linear fit in use.
  if (n >= 3 && linear->chi_square > chi_square_95(n - 2)) quadratic = fit(steps, energies, errors, 3);
  const Polynomial& taken = quadratic ? *quadratic : *linear;
  result.form = quadratic ? "quadratic" : "linear";
  result.energy = taken.coefficients[0];
  // Rounding could leave a tiny negative variance, which would turn the square root into NaN.
  result.energy_error = std::sqrt(std::max(0.0, taken.variance_of_constant));
  result.chi_square = taken.chi_square;
  result.degrees_of_freedom = n - (quadratic ? 3 : 2);
  return result;
}

}  // namespace qmc
