/*
 * Turns the run's Jastrow settings into a system and the words that name it in the report. The
 * switch is tested first, so a coefficient file named beside a disabled factor is not read; the
 * description built next is shared by both remaining branches.
 */
#include "qmc/run/run_jastrow.hpp"

#include <cstdio>

#include "qmc/run/input_error.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace qmc {
namespace {

std::string number_text(double value) {
  char buffer[64];
  // Seventeen significant digits tell any two different doubles apart, so the refusal below cannot
  // print the same number twice; 0.1 gives 0.10000000000000001.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

}  // namespace

RunJastrow run_jastrow(const Molecule& molecule, const RunDescription& run) {
  if (!run.jastrow_enabled) return {std::nullopt, "off (the determinants alone)"};
  const jastrow::Description description = jastrow_description(molecule, run.jastrow);
  if (!run.coefficients)
    return {jastrow_system(molecule, description, cusp_only_coefficients(molecule, description)),
            "cusp coefficients (the cusps and nothing else)"};
  std::vector<double> coefficients = jastrow::read_fitting_coefficients(*run.coefficients, description, "the run's");
  // The comparison is exact, with no tolerance: a cusp rounded in the file is refused.
  for (const CuspCoefficient& cusp : cusp_coefficients(molecule, description))
    if (coefficients[cusp.index] != cusp.value)
      throw input_error(*run.coefficients, 0, cusp.name + " = " + number_text(cusp.value) + " (a cusp, held fixed)",
                        number_text(coefficients[cusp.index]));
  return {jastrow_system(molecule, description, std::move(coefficients)), "coefficients from " + *run.coefficients};
}

}  // namespace qmc
