#pragma once
// Becke's multi-centre integration grid about a molecule's nuclei, for the tests that
// integrate products of orbitals or of basis functions numerically.

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "qmc/orbitals/molecule.hpp"

namespace qmc_testing {

struct GridPoint {
  std::array<double, 3> r;
  double weight;
};

/// Gauss-Legendre nodes and weights on [-1, 1] (Newton's iteration on P_n).
inline void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
  x.resize(n);
  w.resize(n);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5)), derivative = 0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      derivative = n * (z * p1 - p0) / (z * z - 1);
      const double step = p1 / derivative;
      z -= step;
      if (std::abs(step) < 1e-15) break;
    }
    x[i] = z;
    w[i] = 2 / ((1 - z * z) * derivative * derivative);
  }
}

/// Becke's multi-centre grid: about each nucleus a radial Gauss-Chebyshev grid mapped by
/// r = (1 + x) / (1 - x) times a Gauss-Legendre (cos theta) by uniform (phi) sphere, exact
/// for the products of two shells up to g; each point weighted by its nucleus's share of
/// Becke's fuzzy cells (three iterations of the smoothing polynomial).
inline std::vector<GridPoint> becke_grid(const std::vector<qmc::Nucleus>& nuclei, int radial, int polar) {
  std::vector<double> cos_theta, polar_weight;
  gauss_legendre(polar, cos_theta, polar_weight);
  const int azimuthal = 2 * polar;
  std::vector<GridPoint> grid;
  for (std::size_t a = 0; a < nuclei.size(); ++a) {
    for (int i = 1; i <= radial; ++i) {
      const double angle = i * std::numbers::pi / (radial + 1);
      const double x = std::cos(angle);
      const double r = (1 + x) / (1 - x);
      // Chebyshev (second kind) weight, over sqrt(1 - x^2), times dr/dx and r^2.
      const double radial_weight =
          std::numbers::pi / (radial + 1) * std::sin(angle) * 2 / ((1 - x) * (1 - x)) * r * r;
      for (int j = 0; j < polar; ++j) {
        const double sin_theta = std::sqrt(1 - cos_theta[j] * cos_theta[j]);
        for (int k = 0; k < azimuthal; ++k) {
          const double phi = 2 * std::numbers::pi * k / azimuthal;
          std::array<double, 3> point = nuclei[a].position;
          point[0] += r * sin_theta * std::cos(phi);
          point[1] += r * sin_theta * std::sin(phi);
          point[2] += r * cos_theta[j];
          // Becke's cell functions.
          double own = 0, total = 0;
          for (std::size_t b = 0; b < nuclei.size(); ++b) {
            double cell = 1;
            for (std::size_t c = 0; c < nuclei.size(); ++c) {
              if (c == b) continue;
              double rb = 0, rc = 0, rbc = 0;
              for (int q = 0; q < 3; ++q) {
                rb += (point[q] - nuclei[b].position[q]) * (point[q] - nuclei[b].position[q]);
                rc += (point[q] - nuclei[c].position[q]) * (point[q] - nuclei[c].position[q]);
                rbc += (nuclei[b].position[q] - nuclei[c].position[q]) * (nuclei[b].position[q] - nuclei[c].position[q]);
              }
              double mu = (std::sqrt(rb) - std::sqrt(rc)) / std::sqrt(rbc);
              for (int iteration = 0; iteration < 3; ++iteration) mu = 1.5 * mu - 0.5 * mu * mu * mu;
              cell *= 0.5 * (1 - mu);
            }
            total += cell;
            if (b == a) own = cell;
          }
          grid.push_back({point, radial_weight * polar_weight[j] * 2 * std::numbers::pi / azimuthal * own / total});
        }
      }
    }
  }
  return grid;
}

}  // namespace qmc_testing
