#include "qmc/optimiser/optimisation.hpp"

#include <array>

namespace qmc {

std::vector<double> optimise(Sampler& sampler, const std::vector<double>& start, const OptimisationSettings& settings,
                             const std::function<void(const IterationReport&)>& report,
                             const std::function<void(const OptimisationState&)>& at_start,
                             const OptimisationState* resume) {
  std::vector<double> x = resume != nullptr ? resume->parameters : start;
  std::vector<double> best = resume != nullptr && resume->have_best ? resume->best : x;
  double best_energy = resume != nullptr ? resume->best_energy : 0;
  double best_error = resume != nullptr ? resume->best_energy_error : 0;
  bool have_best = resume != nullptr && resume->have_best;
  const auto starting = [&](std::size_t iteration) {
    if (at_start) at_start({iteration, x, have_best, best, best_energy, best_error});
  };
  const double shift = settings.shift;
  auto remember = [&](const SampledIteration& s, const std::vector<double>& at) {
    // The lowest upper bound E + 2 error: a later, better wave function is not passed over
    // for an earlier energy that the noise put lower.
    if (!have_best || s.energy + 2 * s.energy_error < best_energy + 2 * best_error) {
      have_best = true;
      best = at;
      best_energy = s.energy;
      best_error = s.energy_error;
    }
  };
  for (std::size_t iteration = resume != nullptr ? resume->iteration : 1; iteration <= settings.iterations;
       ++iteration) {
    starting(iteration);
    const Method method = iteration <= settings.variance_steps ? Method::variance : settings.method;
    const SampledIteration s = sampler.sample(x, settings.samples);
    remember(s, x);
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
    r.variance = s.variance;
    r.moved = choice.moved;
    r.step_size = choice.step_size;
    r.shift = choice.moved ? choice.shift : shift * 1e5;
    x = choice.parameters;
    r.parameters = x;
    r.best_parameters = best;
    r.best_energy = best_energy;
    r.best_energy_error = best_error;
    report(r);
  }
  if (settings.iterations > 0) {
    starting(settings.iterations + 1);
    remember(sampler.sample(x, settings.samples), x);
  }
  return best;
}

}  // namespace qmc
