/*
 * Copies the coefficients and fills in the second electron-nucleus one of each type where it is
 * exactly zero and the first is negative; a value already set is left alone.
 */
#include "qmc/optimiser/optimisation_start.hpp"

#include <algorithm>

#include "qmc/wavefunction/jastrow_factor.hpp"

namespace qmc {

std::vector<double> optimisation_start(const jastrow::Description& d, std::span<const double> coefficients) {
  std::vector<double> start(coefficients.begin(), coefficients.end());
  // Type numbers count from 1, so the largest is also the number of blocks; the description needs
  // at least one nucleus.
  const std::int32_t types = *std::max_element(d.nucleus_types.begin(), d.nucleus_types.end());
  const auto en = static_cast<std::size_t>(d.electron_nucleus_order) + 1;
  for (std::size_t t = 0; t < static_cast<std::size_t>(types); ++t) {
    double& a1 = start[t * en];
    double& a2 = start[t * en + 1];
    if (a1 < 0 && a2 == 0) a2 = -kStartNuclearDenominatorPerCharge * a1;
  }
  return start;
}

}  // namespace qmc
