/*
 * Holds the table of coefficient conventions and translates a file's numbers from any of them into
 * the format's own. The two flags of a convention act separately: basis_in() applies the one on
 * contraction coefficients, orbital_in() the one on cartesian functions, so a reading needs both
 * calls with the same convention. same_orbitals() tells beforehand whether two conventions could
 * give different orbitals at all. The orbital loops walk the shells in file order with a running
 * offset into the coefficients.
 */
#include "qmc/molden/molden_conventions.hpp"

#include <array>

#include "qmc/orbitals/angular_functions.hpp"

namespace qmc {

std::span<const MoldenConvention> molden_conventions() {
  // Static storage keeps the returned span valid after the call.
  static constexpr std::array<MoldenConvention, 4> kConventions = {{
      {"molden", "the format's: coefficients of normalised primitives, cartesian functions normalised as x^l",
       false, false},
      {"unit-cartesian", "coefficients of normalised primitives, each cartesian function normalised to 1", false,
       true},
      {"unnormalised-primitives",
       "coefficients of unnormalised primitives, cartesian functions normalised as x^l", true, false},
      {"unnormalised-primitives-unit-cartesian",
       "coefficients of unnormalised primitives, each cartesian function normalised to 1", true, true},
  }};
  return kConventions;
}

bool same_orbitals(const MoldenFile& file, std::span<const std::int32_t> orbitals, const MoldenConvention& a,
                   const MoldenConvention& b) {
  std::size_t first = 0;
  for (const MoldenShell& shell : file.shells) {
    const AngularFunctions& angular = angular_functions(shell.l, file.spherical(shell.l));
    bool distinct_exponents = false;
    // With one exponent throughout, the primitives' normalisation is a common factor, which the
    // normalisation of the contraction takes out again.
    for (const double exponent : shell.exponents) distinct_exponents = distinct_exponents || exponent != shell.exponents.front();
    for (std::int32_t f = 0; f < angular.count(); ++f) {
      const bool primitives_differ = a.unnormalised_primitives != b.unnormalised_primitives && distinct_exponents;
      // A ratio of 1 marks a monomial on which both cartesian choices agree, such as xx; xy
      // differs.
      const bool cartesian_differs = a.unit_cartesian != b.unit_cartesian && !angular.spherical &&
                                     monomial_norm_ratio(angular.monomials[f]) != 1.0;
      if (!primitives_differ && !cartesian_differs) continue;
      // One nonzero coefficient on a function that differs settles it; the test is exact, so even
      // a tiny coefficient counts.
      for (const std::int32_t k : orbitals)
        if (file.orbitals[k].coefficients[first + f] != 0) return false;
    }
    first += static_cast<std::size_t>(angular.count());
  }
  return true;
}

// A file's coefficient c of an unnormalised primitive g equals c / N of the normalised N g, hence
// the division by the primitive's own N.
std::vector<ShellDescription> basis_in(const MoldenFile& file, const MoldenConvention& convention) {
  std::vector<ShellDescription> shells = file.basis();
  if (convention.unnormalised_primitives)
    for (ShellDescription& shell : shells)
      for (std::size_t i = 0; i < shell.exponents.size(); ++i)
        shell.coefficients[i] /= primitive_normalisation(shell.exponents[i], shell.l);
  return shells;
}

std::vector<double> orbital_in(const MoldenFile& file, const std::vector<double>& coefficients,
                               const MoldenConvention& convention) {
  std::vector<double> result = coefficients;
  if (!convention.unit_cartesian) return result;
  std::size_t first = 0;
  for (const MoldenShell& shell : file.shells) {
    const AngularFunctions& angular = angular_functions(shell.l, file.spherical(shell.l));
    // Only these functions are rescaled: a file's 0.1 for xy, with ratio 1 / sqrt(3), becomes
    // about 0.173, while xx keeps its value.
    if (!angular.spherical && shell.l >= 2)
      for (std::size_t f = 0; f < angular.monomials.size(); ++f)
        result[first + f] /= monomial_norm_ratio(angular.monomials[f]);
    // The offset advances for shells left unscaled too, or later shells would change the wrong
    // coefficients.
    first += static_cast<std::size_t>(angular.count());
  }
  return result;
}

}  // namespace qmc
