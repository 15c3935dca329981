/*
 * Accumulates reweighted energies and picks, among several shifts, the step with the lowest
 * reweighted energy or variance. For each shift choose_step() solves for a step, asks whether the
 * wave function can take it, and only then has it estimated, so a failure at one stage spares the
 * later ones. The choice starts as the current parameters and changes only for a candidate judged
 * fit.
 */
#include "qmc/optimiser/step_choice.hpp"

#include <cmath>

#include "qmc/optimiser/linear_method.hpp"

namespace qmc {

void Reweighted::add(double weight, double energy) {
  samples += 1;
  w += weight;
  w_e += weight * energy;
  w_e2 += weight * energy * energy;
  w2 += weight * weight;
}

// Only plain sums are held, so merging two parts equals adding all their samples to one, up to
// rounding.
void Reweighted::add(const Reweighted& other) {
  samples += other.samples;
  w += other.w;
  w_e += other.w_e;
  w_e2 += other.w_e2;
  w2 += other.w2;
}

Choice choose_step(const DerivativeSums& sums, std::span<const double> current, std::span<const double> shifts,
                   Method method, const std::function<Reweighted(const std::vector<double>&)>& estimate,
                   const std::function<bool(const std::vector<double>&)>& admissible) {
  Choice choice;
  choice.parameters.assign(current.begin(), current.end());
  double best = 0;
  for (double shift : shifts) {
    Candidate c;
    c.shift = shift;
    const Step step = method == Method::energy ? linear_method_step(sums, shift) : variance_step(sums, shift);
    if (step.found) {
      c.parameters.assign(current.begin(), current.end());
      for (std::size_t i = 0; i < c.parameters.size(); ++i) c.parameters[i] += step.delta[i];
      if (admissible(c.parameters)) {
        c.estimate = estimate(c.parameters);
        const double value = method == Method::energy ? c.estimate.energy() : c.estimate.variance();
        // A candidate whose effective fraction is under one half is not judged, however low its
        // value.
        c.judged = std::isfinite(value) && c.estimate.effective_fraction() >= 0.5;
        // moved also tells whether best holds a value yet, so the first fit candidate is taken
        // whatever its value. The comparison is strict: of the values -7.9, -8.0, -8.0 the second
        // wins, and a tie keeps the earlier shift.
        if (c.judged && (!choice.moved || value < best)) {
          best = value;
          choice.moved = true;
          choice.shift = shift;
          choice.parameters = c.parameters;
        }
      }
    }
    choice.candidates.push_back(std::move(c));
  }
  double length = 0;
  for (std::size_t i = 0; i < current.size(); ++i) {
    length += (choice.parameters[i] - current[i]) * (choice.parameters[i] - current[i]);
  }
  // This is 0 when nothing moved; changes of 3 and 4 in two parameters give 5.
  choice.step_size = std::sqrt(length);
  return choice;
}

}  // namespace qmc
