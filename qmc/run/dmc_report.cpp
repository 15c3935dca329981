/*
 * Gathers the results of a finished DMC with their extrapolation to time step zero, and writes
 * them as text. dmc_report builds the DmcReport that the check for non-finite numbers, the summary
 * and the JSON object then read without changing it. The progress line stands apart: it needs only
 * the time step, the block counts and the run so far. Text is built by appending short formatted
 * pieces to a string.
 */
#include "qmc/run/dmc_report.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "qmc/run/report_format.hpp"

namespace qmc {

DmcReport dmc_report(DmcResult result, const DmcSettings& settings) {
  DmcReport report;
  // Entry k of each of the three lists belongs to the same run, which is how the fit pairs them.
  std::vector<double> steps, energies, errors;
  for (const DmcTimeStep& run : result.runs) {
    steps.push_back(run.time_step);
    energies.push_back(run.energy);
    errors.push_back(run.energy_error);
  }
  // The fit must come before the move below, which empties `result`. The number of runs is not
  // tested here: the other functions skip the extrapolation when the optional is empty.
  report.extrapolated = fit_time_steps(steps, energies, errors);
  report.result = std::move(result);
  report.target = settings.walkers;
  return report;
}

std::string non_finite_dmc(const DmcReport& r) {
  for (const DmcTimeStep& run : r.result.runs) {
    // The names are plain C strings because format hands its arguments straight to snprintf, where
    // %s cannot take a std::string.
    const std::pair<const char*, double> numbers[] = {{"energy", run.energy},
                                                      {"energy's error bar", run.energy_error},
                                                      {"variance", run.variance},
                                                      {"acceptance", run.acceptance},
                                                      {"effective time step", run.effective_time_step}};
    for (const auto& [name, value] : numbers)
      if (!std::isfinite(value)) return format("the DMC's %s at time step %g = %g", name, run.time_step, value);
  }
  // The fit is looked at after the runs, so a bad run is named rather than the extrapolation that
  // inherited its nan.
  if (r.extrapolated && !(std::isfinite(r.extrapolated->energy) && std::isfinite(r.extrapolated->energy_error)))
    return format("the DMC's extrapolated energy = %g +/- %g", r.extrapolated->energy, r.extrapolated->energy_error);
  return {};
}

std::string dmc_summary_text(const DmcReport& r) {
  std::string text;
  for (const DmcTimeStep& run : r.result.runs) {
    text += format("DMC, time step %.6g hartree^-1 (target population %d):\n", run.time_step, r.target);
    text += format("  energy:               %.6f +/- %.6f hartree%s\n", run.energy, run.energy_error,
                   run.error_converged ? "" : " (the blocking did not level off: more blocks are needed)");
    text += format("  variance:             %.6f hartree^2\n", run.variance);
    // The counts are cast because %lld needs a long long, and a 64-bit integer type may be a plain
    // long on some platforms.
    text += format("  acceptance:           %.6f (%lld node crossings refused)\n", run.acceptance,
                   static_cast<long long>(run.node_crossings));
    text += format("  effective time step:  %.6g hartree^-1\n", run.effective_time_step);
    text += format("  mean population:      %.2f\n", run.population);
    text += format("  generations:          %lld (%lld walker steps)\n", static_cast<long long>(run.generations),
                   static_cast<long long>(run.samples));
    text += format("  time:                 %.2f s\n", run.seconds);
  }
  if (const auto& e = r.extrapolated)
    text += format("DMC extrapolated to time step 0: %.6f +/- %.6f hartree (%s fit, chi^2 %.3g for %d degree%s of "
                   "freedom)\n",
                   e->energy, e->energy_error, e->form.c_str(), e->chi_square, e->degrees_of_freedom,
                   e->degrees_of_freedom == 1 ? "" : "s");
  return text;
}

std::string dmc_json(const DmcReport& r) {
  std::string text = "{\"runs\": [";
  for (std::size_t k = 0; k < r.result.runs.size(); ++k) {
    const DmcTimeStep& run = r.result.runs[k];
    text += k == 0 ? "{" : ", {";
    // Seventeen significant digits let a reader recover the same double; the summary's six
    // decimals would not.
    text += format("\"time_step\": %.17g, \"energy\": %.17g, \"energy_error\": %.17g, \"error_converged\": %s, ",
                   run.time_step, run.energy, run.energy_error, run.error_converged ? "true" : "false");
    text += format("\"variance\": %.17g, \"acceptance\": %.17g, \"effective_time_step\": %.17g, ", run.variance,
                   run.acceptance, run.effective_time_step);
    text += format("\"population\": %.17g, \"generations\": %lld, \"samples\": %lld, \"node_crossings\": %lld, ",
                   run.population, static_cast<long long>(run.generations), static_cast<long long>(run.samples),
                   static_cast<long long>(run.node_crossings));
    text += format("\"seconds\": %.6f, \"blocks\": [", run.seconds);
    // Each block is formatted by its own call because format's buffer holds 511 characters, while
    // the list may be of any length. A run without blocks gives an empty array.
    for (std::size_t b = 0; b < run.blocks.size(); ++b) {
      const DmcBlock& block = run.blocks[b];
      text += format("%s{\"energy\": %.17g, \"weight\": %.17g, \"population\": %.17g, \"trial_energy\": %.17g}",
                     b == 0 ? "" : ", ", block.energy, block.weight, block.population, block.trial_energy);
    }
    text += "]}";
  }
  text += "]";
  // Without an extrapolation the key is left out, not written as null.
  if (const auto& e = r.extrapolated)
    text += format(", \"extrapolated\": {\"energy\": %.17g, \"energy_error\": %.17g, \"fit\": %s, \"chi_square\": "
                   "%.17g, \"degrees_of_freedom\": %d}",
                   e->energy, e->energy_error, json_string(e->form).c_str(), e->chi_square, e->degrees_of_freedom);
  return text + "}";
}

std::string dmc_progress_text(double tau, std::int32_t done, std::int32_t blocks, const DmcTimeStep& so_far) {
  // At the warm-up's end `so_far` is not read, and the division below is not reached.
  if (done == 0) return format("DMC at time step %.6g: warm-up done\n", tau);
  // The product is taken in 64 bits, since 100 * done passes 32 bits from 21474837 blocks on. The
  // percentage is rounded down: block 2 of 3 shows 66 %.
  return format("DMC at time step %.6g: block %d of %d (%d %%): energy %.6f +/- %.6f\n", tau, done, blocks,
                static_cast<int>(100LL * done / blocks), so_far.energy, so_far.energy_error);
}

}  // namespace qmc
