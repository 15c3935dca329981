/*
 * Carries an optimisation from a run description to a written coefficient file. It settles the
 * start, builds the map around it, checks that something is free and that the file can be written,
 * then hands optimise() a VMC sampler and callbacks that write the file and collect summaries.
 * optimise() works in free parameters measured from the map's origin, and map.full() turns them
 * back into coefficients before they are written or returned. Every rank runs the same loop, while
 * the file is checked and written by rank 0 alone.
 */
#include "qmc/optimiser/run_optimisation.hpp"

#include <chrono>
#include <exception>

#include "qmc/optimiser/optimisation.hpp"
#include "qmc/optimiser/optimisation_start.hpp"
#include "qmc/optimiser/parameter_map.hpp"
#include "qmc/optimiser/vmc_sampler.hpp"
#include "qmc/parallel/shared_failure.hpp"
#include "qmc/run/input_error.hpp"
#include "qmc/run/run_jastrow.hpp"
#include "qmc/run/writable_file.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace qmc {

RunOptimisation run_optimisation(const Molecule& molecule, const RunDescription& run, const std::string& run_file,
                                 const SamplingSettings& sampling,
                                 const std::function<void(const IterationSummary&)>& after_each,
                                 const OptimisationWatch& watch) {
  // run.optimise must be set, as it is dereferenced without a test.
  const OptimiseDescription& o = *run.optimise;
  const auto clock_start = std::chrono::steady_clock::now();
  const Ranks& ranks = sampling_ranks(sampling);
  const bool writer = ranks.rank() == 0;
  const jastrow::Description description = jastrow_description(molecule, run.jastrow);
  // The start: the given coefficients (their cusps checked), or the cusps alone confined.
  const RunJastrow given = run_jastrow(molecule, run);
  const std::vector<double> start = run.coefficients
                                        ? given.system->coefficients()
                                        : optimisation_start(description, given.system->coefficients());
  const ParameterMap map(description, start);
  // A failure is held here instead of leaving at once, because the file test can fail on rank 0
  // alone. Every rank has to reach share_failures(), so that they stop or go on together.
  std::exception_ptr refusal;
  try {
    if (map.free_count() == 0)
      throw input_error(run_file, o.line, "Jastrow coefficients to optimise",
                        "none that the cusps leave free (raise jastrow.orders)");
    // The other ranks take the empty string, which counts as no problem.
    if (const std::string problem = writer ? unwritable_file(o.write_coefficients) : ""; !problem.empty())
      throw input_error(run_file, o.write_coefficients_line,
                        "optimise.write_coefficients as the path of a file that can be written", problem);
  } catch (...) {
    refusal = std::current_exception();
  }
  share_failures(ranks, refusal);

  OptimisationSettings settings;
  settings.iterations = o.iterations;
  settings.samples = o.samples;
  settings.method = o.variance ? Method::variance : Method::energy;
  // When variance is the method throughout, separate first steps by variance would change nothing,
  // so their number is 0.
  settings.variance_steps = o.variance ? 0 : o.variance_steps;
  settings.shift = o.shift;
  VmcSampler sampler(molecule, description, map, sampling);
  sampler.watch_blocks(watch.block_end);

  RunOptimisation result;
  result.summary.coefficients = o.write_coefficients;
  double seconds_before = 0;
  if (watch.resume != nullptr) {
    const OptimisationState& state = watch.resume->state;
    // The stored values belong to the map's columns one by one, so vectors of another length can't
    // be used. The mean's length matters only when have_kept says there is one.
    if (state.parameters.size() != map.free_count() || (state.have_kept && state.kept.size() != map.free_count()))
      throw input_error(run_file, 0,
                        "a checkpoint of an optimisation of " + std::to_string(map.free_count()) + " free coefficients",
                        "one of " + std::to_string(state.parameters.size()));
    // Iteration k samples with the seed + k - 1 (the closing sample's k: iterations + 1).
    sampler.set_runs(watch.resume->state.iteration - 1);
    // The earlier summaries go in first, so the final list and later checkpoints cover the
    // iterations before the restart too.
    result.summary.iterations = watch.resume->iterations;
    seconds_before = watch.resume->seconds;
  }
  const auto seconds = [&] {
    return seconds_before + std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start).count();
  };
  // The checkpoint at the start of iteration k holds the summaries of the k - 1 before it, so a
  // restart that redoes iteration k doesn't list it twice.
  const auto at_start = [&](const OptimisationState& state) {
    if (watch.at_start) watch.at_start({state, result.summary.iterations, seconds()});
  };
  // Zero free parameters stand for the map's origin, that is, the start with its three-body blocks
  // projected. On a resume the state's parameters are used instead.
  const Optimised optimised = optimise(
      sampler, std::vector<double>(map.free_count(), 0.0), settings, [&](const IterationReport& r) {
        // The write comes before the summary: if it throws, the iteration is neither stored nor
        // passed to after_each.
        if (writer)
          jastrow::write_coefficient_file(o.write_coefficients,
                                          jastrow_system(molecule, description, map.full(r.kept_parameters)));
        IterationSummary s;
        s.iteration = r.iteration;
        s.iterations = o.iterations;
        s.method = r.method == Method::variance ? "variance" : "energy";
        s.energy = r.energy;
        s.energy_error = r.energy_error;
        s.error_converged = r.error_converged;
        s.variance = r.variance;
        // The report has no sample count, so it is read from the sampler, whose last run is still
        // this iteration's because the callback runs before the next sample() call.
        s.samples = static_cast<std::size_t>(sampler.last_run().samples);
        s.moved = r.moved;
        s.step_size = r.step_size;
        s.shift = r.shift;
        // Stored before the next at_start call, whose checkpoint must include this iteration.
        result.summary.iterations.push_back(s);
        after_each(s);
      },
      at_start, watch.resume != nullptr ? &watch.resume->state : nullptr);
  result.coefficients = map.full(optimised.parameters);
  result.summary.first_kept = optimised.first_kept;
  result.summary.last_kept = optimised.last_kept;
  // The last run is now the closing sample, which optimise() takes just before it returns.
  result.summary.kept_samples = static_cast<std::size_t>(sampler.last_run().samples);
  result.summary.kept_energy = optimised.closing.energy;
  result.summary.kept_energy_error = optimised.closing.energy_error;
  result.summary.kept_error_converged = optimised.closing.error_converged;
  // Without iterations this is the only write. Otherwise it replaces the last iteration's file,
  // whose mean may have given way to the last step's parameters.
  if (writer)
    jastrow::write_coefficient_file(o.write_coefficients, jastrow_system(molecule, description, result.coefficients));
  result.summary.seconds = seconds();
  return result;
}

}  // namespace qmc
