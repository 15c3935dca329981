/*
 * Runs the optimisation loop: sample at the current free parameters, choose a step from the sums,
 * apply it, fold it into a running mean during the last iterations, and report. The mean, or else
 * the last step's parameters, is then sampled once more. Sampling has to precede the choice of a
 * step, which reweights the configurations that sample kept. The state carried between iterations
 * is the iteration number, x and the running mean, which at_start hands out and resume takes back.
 */
#include "qmc/optimiser/optimisation.hpp"

#include <algorithm>
#include <array>

namespace qmc {

// The division is in integers: 12 iterations keep 4, 7 keep 2, and 2 keep 1, the lower bound
// lifting the 0.
std::size_t kept_window(std::size_t iterations) { return std::clamp<std::size_t>(iterations / 3, 1, 4); }

Optimised optimise(Sampler& sampler, const std::vector<double>& start, const OptimisationSettings& settings,
                   const std::function<void(const IterationReport&)>& report,
                   const std::function<void(const OptimisationState&)>& at_start,
                   const OptimisationState* resume) {
  std::vector<double> x = resume != nullptr ? resume->parameters : start;
  const bool resumed_kept = resume != nullptr && resume->have_kept;
  std::vector<double> kept = resumed_kept ? resume->kept : std::vector<double>{};
  // The kept iterations: the last kept_window ones.
  const std::size_t window = kept_window(settings.iterations);
  // For 12 iterations the window is 4 and this is 9, so the steps of iterations 9 to 12 are
  // averaged.
  const std::size_t first_kept = settings.iterations >= window ? settings.iterations - window + 1 : 1;
  const auto starting = [&](std::size_t iteration) {
    if (at_start) at_start({iteration, x, !kept.empty(), kept});
  };
  const double shift = settings.shift;
  for (std::size_t iteration = resume != nullptr ? resume->iteration : 1; iteration <= settings.iterations;
       ++iteration) {
    starting(iteration);
    const Method method = iteration <= settings.variance_steps ? Method::variance : settings.method;
    const SampledIteration s = sampler.sample(x, settings.samples);
    auto reweight = [&](const std::vector<double>& y) { return sampler.reweight(y); };
    auto admissible = [&](const std::vector<double>& y) { return sampler.admissible(y); };
    Choice choice =
        choose_step(s.sums, x, std::array{shift / 10, shift, shift * 10, shift * 100}, method, reweight, admissible);
    // No candidate fit: shorter steps on the same samples before giving up the iteration.
    if (!choice.moved) {
      choice = choose_step(s.sums, x, std::array{shift * 1e3, shift * 1e4, shift * 1e5}, method, reweight, admissible);
    }
    IterationReport r;
    r.iteration = iteration;
    r.method = method;
    r.energy = s.energy;
    r.energy_error = s.energy_error;
    r.error_converged = s.error_converged;
    r.variance = s.variance;
    r.moved = choice.moved;
    r.step_size = choice.step_size;
    r.shift = choice.moved ? choice.shift : shift * 1e5;
    // When nothing moved, choose_step() returns the current parameters, so x stays and still
    // counts once more in the mean.
    x = choice.parameters;
    if (iteration >= first_kept) {
      // The running mean of the kept iterations' parameters, n of them with this one.
      const auto n = static_cast<double>(iteration - first_kept + 1);
      // A resumed run brings its mean along and n follows from the iteration number, so the update
      // goes on where it stopped. Values 2, 4, 6 give the means 2, 3, 4.
      if (kept.empty()) kept.assign(x.size(), 0.0);
      for (std::size_t k = 0; k < x.size(); ++k) kept[k] += (x[k] - kept[k]) / n;
    }
    r.parameters = x;
    r.kept_parameters = kept.empty() ? x : kept;
    report(r);
  }
  Optimised result;
  // A mean of admissible parameters that is not admissible itself: the last step's alone.
  const bool mean_kept = !kept.empty() && sampler.admissible(kept);
  result.parameters = mean_kept ? kept : x;
  if (settings.iterations > 0) {
    result.first_kept = mean_kept ? first_kept : settings.iterations;
    result.last_kept = settings.iterations;
  }
  // starting() passes x on, so x must hold the chosen parameters for the closing sample's state to
  // match what is sampled.
  x = result.parameters;
  starting(settings.iterations + 1);
  result.closing = sampler.sample(result.parameters, settings.samples);
  return result;
}

}  // namespace qmc
