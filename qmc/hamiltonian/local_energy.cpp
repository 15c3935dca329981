/*
 * Sums the Coulomb terms directly over pairs of points and builds the kinetic term from
 * derivatives that the caller has already evaluated. The functions share no state and can be
 * called in any order. Positions are flat, x, y, z for each electron in turn, and the gradients
 * follow the same layout.
 */
#include "qmc/hamiltonian/local_energy.hpp"

#include <cmath>
#include <cstddef>

namespace qmc {
namespace {

double distance(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

double nuclear_repulsion(const std::vector<Nucleus>& nuclei) {
  double sum = 0;
  // Starting b after a counts each pair once and leaves out a nucleus with itself; a single
  // nucleus gives 0.
  for (std::size_t a = 0; a < nuclei.size(); ++a)
    for (std::size_t b = a + 1; b < nuclei.size(); ++b)
      sum += nuclei[a].charge * nuclei[b].charge / distance(nuclei[a].position.data(), nuclei[b].position.data());
  return sum;
}

double electron_nucleus_potential(std::span<const double> positions, const std::vector<Nucleus>& nuclei) {
  double sum = 0;
  for (std::size_t i = 0; 3 * i < positions.size(); ++i)
    for (const Nucleus& nucleus : nuclei) sum -= nucleus.charge / distance(&positions[3 * i], nucleus.position.data());
  return sum;
}

double electron_electron_potential(std::span<const double> positions) {
  double sum = 0;
  const std::size_t n = positions.size() / 3;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) sum += 1.0 / distance(&positions[3 * i], &positions[3 * j]);
  return sum;
}

// The determinant's Laplacian comes over D and already holds its squared gradient, so only the
// Jastrow's square is added. One electron with determinant gradient (1, 0, 0) and Laplacian 1,
// Jastrow gradient (0.5, 0, 0) and Laplacian 0.2 gives e = 1 + 1 + 0.2 + 0.25 = 2.45 and an energy
// of -1.225.
double kinetic_energy(std::span<const double> determinant_gradient, std::span<const double> determinant_laplacian,
                      std::span<const double> jastrow_gradient, std::span<const double> jastrow_laplacian) {
  // The Laplacian span alone decides, so a Jastrow gradient passed without it is ignored.
  const bool jastrow = !jastrow_laplacian.empty();
  double sum = 0;
  for (std::size_t i = 0; i < determinant_laplacian.size(); ++i) {
    double e = determinant_laplacian[i];
    if (jastrow) {
      double cross = 0, square = 0;
      for (std::size_t x = 0; x < 3; ++x) {
        const double g = jastrow_gradient[3 * i + x];
        cross += determinant_gradient[3 * i + x] * g;
        square += g * g;
      }
      e += 2 * cross + jastrow_laplacian[i] + square;
    }
    sum += e;
  }
  return -0.5 * sum;
}

}  // namespace qmc
