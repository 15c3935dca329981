/*
 * Turns the results of a VMC run into strings; nothing here prints or writes a file. summary_text
 * and json_text read the same VmcReport, one rounding for people, the other giving most doubles 17
 * significant digits so that they read back unchanged. Both follow the report's molecule and run
 * pointers without a test, so these must be set, while a null convention or optimisation just
 * drops its part. iteration_text and progress_text serve while the work is still going on.
 */
#include "qmc/run/vmc_report.hpp"

#include <cmath>
#include <cstdio>
#include <utility>
#include <string>

#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/run/report_format.hpp"
#include "qmc/statistics/reblocking.hpp"

namespace qmc {
namespace {

// Gives one element of the record's "iterations" array, without a separator: json_text puts the
// commas between elements.
std::string iteration_json(const IterationSummary& i) {
  return format("{\"iteration\": %zu, \"method\": \"%s\", \"energy\": %.17g, \"energy_error\": %.17g, "
                "\"error_converged\": %s, \"variance\": %.17g, \"samples\": %zu, \"moved\": %s, "
                "\"step_size\": %.17g, \"shift\": %.17g}",
                i.iteration, i.method.c_str(), i.energy, i.energy_error, i.error_converged ? "true" : "false",
                i.variance, i.samples, i.moved ? "true" : "false", i.step_size, i.shift);
}

}  // namespace

std::string non_finite_result(const VmcReport& r) {
  // The order decides which number is named when several are not finite: a nan energy is reported
  // before the nan variance that may come with it.
  const std::pair<const char*, double> numbers[] = {{"energy", r.result.energy},
                                                    {"energy's error bar", r.result.energy_error},
                                                    {"variance", r.result.variance},
                                                    {"autocorrelation", r.result.autocorrelation},
                                                    {"acceptance", r.result.acceptance},
                                                    {"step", r.result.step},
                                                    {"time", r.seconds}};
  // JSON has no notation for nan or infinity, which %.17g would print as bare words, so a report
  // that fails here would not give a valid record.
  for (const auto& [name, value] : numbers)
    if (!std::isfinite(value)) return format("the %s = %g", name, value);
  return {};
}

std::string iteration_text(const IterationSummary& i) {
  const std::string step =
      i.moved ? format("step %.4g (shift %.3g)", i.step_size, i.shift) : std::string("no step (no shift was fit)");
  // The iteration's number is padded to the digits of the total, so that the lines align: with 12
  // iterations the width is 2 and the third reads "iteration  3 of 12".
  const int width = static_cast<int>(std::to_string(i.iterations).size());
  // The strings whose c_str() is passed here are temporaries that live until the whole expression
  // ends, and so outlast the call to format.
  return format("iteration %*zu of %zu (%s): energy %.6f +/- %.6f hartree, variance %.6f hartree^2, %s%s\n", width,
                i.iteration, i.iterations, i.method.c_str(), i.energy, i.energy_error, i.variance, step.c_str(),
                i.error_converged ? "" : ("; " + std::string(kNotLevelledOff) + ": more samples are needed").c_str());
}

// The wording is shared by the iteration, kept and summary lines. The header's extern declaration
// gives it external linkage; a const pointer at namespace scope would otherwise be local to this
// file.
const char* const kNotLevelledOff = "the blocking did not level off";

std::string kept_text(const OptimisationSummary& o) {
  // Iterations count from 1, which leaves last_kept = 0 free to mean that no step was kept. Equal
  // ends, such as 7 and 7, name a single iteration, since a mean of one would read oddly.
  const std::string which = o.last_kept == 0 ? std::string("the start coefficients")
                            : o.first_kept == o.last_kept
                                ? format("the coefficients after iteration %zu", o.last_kept)
                                : format("the mean of the coefficients after iterations %zu-%zu", o.first_kept, o.last_kept);
  return format("kept:        %s, sampled again: energy %.6f +/- %.6f hartree%s (%zu samples)\n", which.c_str(),
                o.kept_energy, o.kept_energy_error,
                o.kept_error_converged ? "" : (" (" + std::string(kNotLevelledOff) + ")").c_str(), o.kept_samples);
}

// Builds the summary line by line, each label padded to the same column. A line with optional
// endings stays open until the last of them is added.
std::string summary_text(const VmcReport& r) {
  const SamplingSettings& s = r.run->sampling;
  const std::int32_t up = r.molecule->up->count(), down = r.molecule->down->count();
  std::string text;
  const std::size_t nuclei = r.molecule->nuclei.size();
  text += format("molecule:    %s, %d electrons (%d up, %d down), %zu %s\n", r.orbitals.c_str(), up + down, up, down,
                 nuclei, nuclei == 1 ? "nucleus" : "nuclei");
  text += std::string("orbitals:    ") +
          (r.molecule->nuclear_cusps ? "corrected near each nucleus (the nuclear cusp)"
                                     : "as the Molden file gives them (no nuclear cusp)");
  // The count is mentioned just when it is above 0, on the still open orbitals line; the newline
  // comes after it.
  if (const std::size_t left = cusps_left_out(*r.molecule); left > 0)
    text += format("; %zu left as written at a nucleus (no sound fit of the cusp there)", left);
  text += "\n";
  if (r.convention != nullptr)
    text += "convention:  " + std::string(r.convention->name) + " (" + std::string(r.convention->description) + ")\n";
  text += "Jastrow:     " + r.jastrow + "\n";
  if (r.optimisation != nullptr) {
    // Adds up the samples of the iterations themselves; the closing sample of the kept
    // coefficients is not among them and stands on kept_text's line.
    std::size_t samples = 0;
    for (const IterationSummary& i : r.optimisation->iterations) samples += i.samples;
    text += format("optimised:   %zu iterations, %zu samples, %.2f s\n", r.optimisation->iterations.size(), samples,
                   r.optimisation->seconds);
    text += kept_text(*r.optimisation);
  }
  text += format("energy:      %.6f +/- %.6f hartree (autocorrelation %.2f steps%s)\n", r.result.energy,
                 r.result.energy_error, r.result.autocorrelation,
                 r.result.error_converged ? "" : ("; " + std::string(kNotLevelledOff) + ": more blocks are needed").c_str());
  text += format("variance:    %.6f hartree^2\n", r.result.variance);
  text += format("acceptance:  %.4f (%s moves, step %.6g after the warm-up)\n", r.result.acceptance,
                 move_kind_name(s.moves), r.result.step);
  // The cast makes the argument match %lld whatever integer type holds the count.
  text += format("samples:     %lld (%d walkers x %d blocks x %d steps, after %d steps of warm-up)\n",
                 static_cast<long long>(r.result.samples), s.walkers, s.blocks, s.steps_per_block, s.warmup);
  // Both branches leave the time line without a newline, because the efficiency is appended to it
  // below and ends it.
  if (r.ranks > 1) {
    const std::string idle = ranks_without_walkers_text(r.ranks, s.walkers);
    text += format("time:        %.2f s on %d ranks x %d thread%s (%.3f s gathering the walkers' sums, %.3f s "
                   "waiting for the slowest rank%s)",
                   r.seconds, r.ranks, r.threads, r.threads == 1 ? "" : "s", r.gather_seconds, r.wait_seconds,
                   idle.empty() ? "" : ("; " + idle).c_str());
  } else {
    text += format("time:        %.2f s on %d thread%s", r.seconds, r.threads, r.threads == 1 ? "" : "s");
  }
  // The efficiency depends on the time, and so stands on its line.
  text += r.result.energy_error > 0 ? format("; efficiency %.4g hartree^-2 s^-1\n", efficiency(r))
                                    : std::string("; efficiency unbounded (an error bar of 0)\n");
  return text;
}

std::string ranks_without_walkers_text(int ranks, std::int32_t walkers) {
  // At least one walker per rank leaves nothing to say, and callers take the empty string as that.
  // With 3 ranks and 1 walker the text is "2 of the 3 ranks without walkers (1 walker)".
  if (ranks <= walkers) return "";
  return format("%d of the %d ranks without walkers (%d walker%s)", ranks - walkers, ranks, walkers,
                walkers == 1 ? "" : "s");
}

double efficiency(const VmcReport& r) {
  // An error of 0.001 hartree after 100 s gives 1 / (1e-6 x 100) = 10000. Halving the error in
  // four times the time leaves the value the same. The error bar must not be 0, which both callers
  // here test first.
  return 1.0 / (r.result.energy_error * r.result.energy_error * r.seconds);
}

// Builds the object by hand, and the commas follow one rule: the parts before "orbitals" end with
// one, the parts after it begin with one. That member is always written, so any optional part can
// be left out without a stray comma; a new member must follow the rule of its side.
std::string json_text(const VmcReport& r) {
  std::string text = "{";
  text += format("\"energy\": %.17g, \"energy_error\": %.17g, \"variance\": %.17g, \"acceptance\": %.17g, ",
                 r.result.energy, r.result.energy_error, r.result.variance, r.result.acceptance);
  text += format("\"autocorrelation\": %.17g, ", r.result.autocorrelation);
  text += format("\"samples\": %lld, \"seconds\": %.6f, ", static_cast<long long>(r.result.samples), r.seconds);
  // An error bar of 0 (a local energy that never changes) bounds no efficiency.
  text += r.result.energy_error > 0 ? format("\"efficiency\": %.17g, ", efficiency(r)) : "\"efficiency\": null, ";
  text += format("\"error_converged\": %s, \"step\": %.17g, \"threads\": %d, ",
                 r.result.error_converged ? "true" : "false", r.result.step, r.threads);
  if (r.ranks > 1)
    text += format("\"ranks\": %d, \"gather_seconds\": %.6f, \"wait_seconds\": %.6f, ", r.ranks, r.gather_seconds,
                   r.wait_seconds);
  // Holds under the same condition as the note in summary_text: 8 ranks and 6 walkers give 2. With
  // enough walkers the key is absent, not 0.
  if (r.ranks > r.run->sampling.walkers)
    text += format("\"ranks_without_walkers\": %d, ", r.ranks - r.run->sampling.walkers);
  text += "\"orbitals\": " + json_string(r.orbitals);
  if (r.convention != nullptr) text += ", \"molden_convention\": " + json_string(std::string(r.convention->name));
  text += std::string(", \"cusp_correction\": ") + (r.molecule->nuclear_cusps ? "true" : "false");
  // Present just when the correction was made, so a missing count differs from a count of 0.
  if (r.molecule->nuclear_cusps) text += format(", \"cusps_left_out\": %zu", cusps_left_out(*r.molecule));
  text += ", \"jastrow\": " + json_string(r.jastrow);
  if (r.optimisation != nullptr) {
    text += format(", \"optimisation_seconds\": %.6f, \"coefficients_written\": ", r.optimisation->seconds) +
            json_string(r.optimisation->coefficients) + ", \"iterations\": [";
    // The separator goes before every element but the first, so an empty list gives a valid "[]".
    for (std::size_t k = 0; k < r.optimisation->iterations.size(); ++k)
      text += (k == 0 ? "" : ", ") + iteration_json(r.optimisation->iterations[k]);
    const OptimisationSummary& o = *r.optimisation;
    // Closes the array and adds the kept coefficients beside it; a "last_iteration" of 0 stands
    // for the start coefficients, as in kept_text.
    text += format("], \"kept\": {\"first_iteration\": %zu, \"last_iteration\": %zu, \"energy\": %.17g, "
                   "\"energy_error\": %.17g, \"error_converged\": %s, \"samples\": %zu}",
                   o.first_kept, o.last_kept, o.kept_energy, o.kept_energy_error,
                   o.kept_error_converged ? "true" : "false", o.kept_samples);
  }
  if (r.dmc != nullptr) text += ", \"dmc\": " + dmc_json(*r.dmc);
  text += "}\n";
  return text;
}

std::string progress_text(std::int32_t done, std::int32_t blocks, const std::vector<double>& block_energies,
                          double step) {
  // Returns before the estimate, since no block has been finished at the warm-up's end; this also
  // keeps the percentage below for a positive count.
  if (done == 0) return format("warm-up done, step %.6g\n", step);
  const MeanEstimate e = estimate_mean(block_energies);
  // The product is taken in 64 bits, as 100 times a count above 21474836 would overflow 32. The
  // division rounds down: block 2 of 3 shows 66 %.
  return format("block %d of %d (%d %%): energy %.6f +/- %.6f\n", done, blocks,
                static_cast<int>(100LL * done / blocks), e.mean, e.error);
}

}  // namespace qmc
