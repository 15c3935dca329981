#include "qmc/molden/orbital_orthonormality.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <jastrow/error.hpp>
#include <string>

namespace qmc {

void check_orthonormal(const MoldenFile& file, const std::vector<double>& overlaps,
                       std::span<const std::int32_t> orbitals, std::string_view spin) {
  const auto n = static_cast<std::size_t>(file.basis_size());
  const std::size_t count = orbitals.size();
  // S C, one column per orbital.
  std::vector<double> sc(count * n, 0.0);
  for (std::size_t k = 0; k < count; ++k) {
    const std::vector<double>& c = file.orbitals[orbitals[k]].coefficients;
    for (std::size_t f = 0; f < n; ++f) {
      double sum = 0;
      for (std::size_t g = 0; g < n; ++g) sum += overlaps[f * n + g] * c[g];
      sc[k * n + f] = sum;
    }
  }
  for (std::size_t q = 0; q < count; ++q) {
    std::size_t worst = 0;
    double worst_value = 0, worst_deviation = -1;
    for (std::size_t p = 0; p <= q; ++p) {
      const std::vector<double>& c = file.orbitals[orbitals[p]].coefficients;
      double value = 0;
      for (std::size_t f = 0; f < n; ++f) value += c[f] * sc[q * n + f];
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
    const MoldenOrbital& orbital = file.orbitals[orbitals[q]];
    const std::string number_q = std::to_string(orbitals[q] + 1);
    const std::string pair = worst == q ? "orbital " + number_q + " with itself"
                                        : "orbitals " + std::to_string(orbitals[worst] + 1) + " and " + number_q;
    char value[32];
    std::snprintf(value, sizeof value, "%.6g", worst_value);
    throw jastrow::InputError(file.file_name + ":" + std::to_string(orbital.line) +
                              ": expected orthonormal occupied orbitals, found the overlap of " + pair + " (" +
                              std::string(spin) + ") = " + value);
  }
}

}  // namespace qmc
