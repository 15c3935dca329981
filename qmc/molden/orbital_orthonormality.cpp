#include "qmc/molden/orbital_orthonormality.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <jastrow/error.hpp>
#include <string>
#include <vector>

#include "qmc/orbitals/basis_overlaps.hpp"

namespace qmc {
namespace {

/// The check of one spin's orbitals, overlaps[p * stride + q] for its p-th and q-th.
void check_spin(const MoldenFile& file, std::span<const std::int32_t> orbitals, const double* overlaps,
                std::size_t stride, const char* spin) {
  for (std::size_t q = 0; q < orbitals.size(); ++q) {
    std::size_t worst = 0;
    double worst_value = 0, worst_deviation = -1;
    for (std::size_t p = 0; p <= q; ++p) {
      const double value = overlaps[p * stride + q];
      // A value that is not a number deviates most.
      const double difference = std::abs(value - (p == q ? 1.0 : 0.0));
      const double deviation = std::isnan(difference) ? HUGE_VAL : difference;
      if (deviation > worst_deviation) {
        worst = p;
        worst_value = value;
        worst_deviation = deviation;
      }
    }
    if (worst_deviation <= kOrthonormalityTolerance) continue;
    const std::string number_q = std::to_string(orbitals[q] + 1);
    const std::string pair = worst == q ? "orbital " + number_q + " with itself"
                                        : "orbitals " + std::to_string(orbitals[worst] + 1) + " and " + number_q;
    char value[32];
    std::snprintf(value, sizeof value, "%.6g", worst_value);
    throw jastrow::InputError(file.file_name + ":" + std::to_string(file.orbitals[orbitals[q]].line) +
                              ": expected orthonormal occupied orbitals, found the overlap of " + pair + " (" + spin +
                              ") = " + value);
  }
}

}  // namespace

void check_orthonormal(const MoldenFile& file, const GaussianBasis& basis, std::span<const std::int32_t> alpha,
                       std::span<const std::int32_t> beta) {
  // Both spins' orbitals at once, alpha first: the basis's overlaps are made once.
  std::vector<const std::vector<double>*> rows;
  for (const auto spin : {alpha, beta})
    for (const std::int32_t k : spin) rows.push_back(&file.orbitals[k].coefficients);
  const std::vector<double> overlaps = orbital_overlaps(basis, rows);
  const std::size_t stride = rows.size();
  check_spin(file, alpha, overlaps.data(), stride, "alpha");
  check_spin(file, beta, overlaps.data() + alpha.size() * (stride + 1), stride, "beta");
}

}  // namespace qmc
