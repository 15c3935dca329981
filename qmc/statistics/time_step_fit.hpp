#pragma once
// The DMC energy extrapolated to a time step of zero: a weighted least-squares fit of
// E(tau) = E_0 + b tau (linear) or E_0 + b tau + c tau^2 (quadratic) to the energies of
// the time steps, each weighted by 1 / error^2. The linear form is taken unless it is
// refused: with three or more time steps, the quadratic one is taken when the linear fit's
// chi^2 exceeds the 95 % quantile of the chi^2 distribution of its n - 2 degrees of freedom
// (the linear form's misfit more than its error bars allow, at 5 %).

#include <optional>
#include <span>
#include <string>

namespace qmc {

struct TimeStepFit {
  double energy = 0;        ///< E_0
  double energy_error = 0;  ///< its standard error from the fit's covariance
  std::string form;         ///< "linear" or "quadratic"
  double chi_square = 0;    ///< of the form taken
  int degrees_of_freedom = 0;
  double linear_chi_square = 0;  ///< of the linear fit, which the test reads
};

/// The 95 % quantile of the chi^2 distribution of `k` >= 1 degrees of freedom: exact for
/// k <= 4, else Wilson and Hilferty's cube-root normal approximation (within 0.5 %).
double chi_square_95(int k);

/// The fit of the energies `energies` (errors `errors`, > 0) at the time steps `steps`;
/// none with fewer than two time steps.
std::optional<TimeStepFit> fit_time_steps(std::span<const double> steps, std::span<const double> energies,
                                          std::span<const double> errors);

}  // namespace qmc
