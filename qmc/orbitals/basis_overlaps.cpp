#include "qmc/orbitals/basis_overlaps.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "qmc/orbitals/angular_functions.hpp"

namespace qmc {
namespace {

constexpr std::int32_t kPowers = kLargestAngularMomentum + 1;
/// S_x(i, j) for i, j in 0..kLargestAngularMomentum, on one axis.
using AxisOverlaps = std::array<std::array<double, kPowers>, kPowers>;

/// The one-dimensional overlaps of the header's recursion, up to i = li and j = lj, for
/// the product Gaussian of exponent p about P, pa = P - A and pb = P - B on this axis.
AxisOverlaps axis_overlaps(std::int32_t li, std::int32_t lj, double p, double pa, double pb) {
  AxisOverlaps s{};
  const double half_over_p = 0.5 / p;
  s[0][0] = std::sqrt(std::numbers::pi / p);
  for (std::int32_t i = 0; i <= li; ++i)
    for (std::int32_t j = 0; j <= lj; ++j) {
      if (i == 0 && j == 0) continue;
      // Raise i where it can be raised, else j, from the entries already made.
      if (i > 0) {
        const std::int32_t k = i - 1;  // S(k + 1, j) from S(k, j), S(k - 1, j), S(k, j - 1)
        s[i][j] = pa * s[k][j] + half_over_p * ((k > 0 ? k * s[k - 1][j] : 0.0) + (j > 0 ? j * s[k][j - 1] : 0.0));
      } else {
        const std::int32_t k = j - 1;  // S(0, k + 1) from S(0, k), S(0, k - 1)
        s[0][j] = pb * s[0][k] + half_over_p * (k > 0 ? k * s[0][k - 1] : 0.0);
      }
    }
  return s;
}

}  // namespace

void for_each_overlap_block(const GaussianBasis& basis, const std::function<void(const OverlapBlock&)>& block) {
  std::vector<double> monomial_overlaps, function_overlaps;
  for (std::int32_t s = 0; s < basis.shell_count(); ++s) {
    const AngularFunctions& angular_s = basis.shell_angular(s);
    const std::array<double, 3>& a = basis.shell_centre(s);
    for (std::int32_t t = s; t < basis.shell_count(); ++t) {
      const AngularFunctions& angular_t = basis.shell_angular(t);
      const std::array<double, 3>& b = basis.shell_centre(t);
      double distance_squared = 0;
      for (int x = 0; x < 3; ++x) distance_squared += (a[x] - b[x]) * (a[x] - b[x]);

      // The overlaps of the two shells' cartesian monomials times R(r), over pairs of primitives.
      const std::size_t ms = angular_s.monomials.size(), mt = angular_t.monomials.size();
      monomial_overlaps.assign(ms * mt, 0.0);
      for (std::int32_t i = 0; i < basis.primitive_count(s); ++i)
        for (std::int32_t j = 0; j < basis.primitive_count(t); ++j) {
          const double alpha = basis.primitive_exponent(s, i), beta = basis.primitive_exponent(t, j);
          const double p = alpha + beta;
          const double weight = basis.primitive_coefficient(s, i) * basis.primitive_coefficient(t, j) *
                                std::exp(-alpha * beta / p * distance_squared);
          std::array<AxisOverlaps, 3> axis;
          for (int x = 0; x < 3; ++x) {
            const double centre = (alpha * a[x] + beta * b[x]) / p;
            axis[x] = axis_overlaps(angular_s.l, angular_t.l, p, centre - a[x], centre - b[x]);
          }
          for (std::size_t m = 0; m < ms; ++m) {
            const Monomial& u = angular_s.monomials[m];
            for (std::size_t q = 0; q < mt; ++q) {
              const Monomial& v = angular_t.monomials[q];
              monomial_overlaps[m * mt + q] += weight * axis[0][u[0]][v[0]] * axis[1][u[1]][v[1]] * axis[2][u[2]][v[2]];
            }
          }
        }
      const auto fs = static_cast<std::size_t>(angular_s.count()), ft = static_cast<std::size_t>(angular_t.count());
      OverlapBlock placed{s == t, static_cast<std::size_t>(basis.first_function(s)), fs,
                          static_cast<std::size_t>(basis.first_function(t)), ft, monomial_overlaps};
      if (!angular_s.spherical && !angular_t.spherical) {  // the functions are the monomials
        block(placed);
        continue;
      }

      // The functions' overlaps through each shell's combination of its monomials.
      function_overlaps.assign(fs * ft, 0.0);
      for (std::size_t f = 0; f < fs; ++f)
        for (std::size_t g = 0; g < ft; ++g) {
          double sum = 0;
          for (std::size_t m = 0; m < ms; ++m) {
            const double tf = angular_s.coefficients[f][m];
            if (tf == 0) continue;
            for (std::size_t q = 0; q < mt; ++q) sum += tf * monomial_overlaps[m * mt + q] * angular_t.coefficients[g][q];
          }
          function_overlaps[f * ft + g] = sum;
        }
      placed.values = function_overlaps;
      block(placed);
    }
  }
}

std::vector<double> basis_overlaps(const GaussianBasis& basis) {
  const auto n = static_cast<std::size_t>(basis.size());
  std::vector<double> overlaps(n * n, 0.0);
  for_each_overlap_block(basis, [&](const OverlapBlock& block) {
    for (std::size_t f = 0; f < block.rows; ++f)
      for (std::size_t g = 0; g < block.columns; ++g) {
        const double value = block.values[f * block.columns + g];
        overlaps[(block.first_row + f) * n + block.first_column + g] = value;
        overlaps[(block.first_column + g) * n + block.first_row + f] = value;
      }
  });
  return overlaps;
}

std::vector<double> orbital_overlaps(const GaussianBasis& basis, std::span<const std::vector<double>* const> orbitals) {
  const auto n = static_cast<std::size_t>(basis.size());
  const std::size_t count = orbitals.size();
  // S C: sc[k * n + f] = sum_g S_fg C_k[g], a block and its mirror at a time.
  std::vector<double> sc(count * n, 0.0);
  for_each_overlap_block(basis, [&](const OverlapBlock& block) {
    for (std::size_t k = 0; k < count; ++k) {
      const double* c = orbitals[k]->data();
      double* row = sc.data() + k * n;
      for (std::size_t f = 0; f < block.rows; ++f)
        for (std::size_t g = 0; g < block.columns; ++g) {
          const double value = block.values[f * block.columns + g];
          row[block.first_row + f] += value * c[block.first_column + g];
          if (!block.diagonal) row[block.first_column + g] += value * c[block.first_row + f];
        }
    }
  });
  std::vector<double> overlaps(count * count, 0.0);
  for (std::size_t p = 0; p < count; ++p)
    for (std::size_t q = 0; q < count; ++q) {
      double sum = 0;
      for (std::size_t f = 0; f < n; ++f) sum += (*orbitals[p])[f] * sc[q * n + f];
      overlaps[p * count + q] = sum;
    }
  return overlaps;
}

}  // namespace qmc
