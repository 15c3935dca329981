#pragma once
// What jastrow-qmc writes of a DMC: the summary of each time step and the extrapolation to
// a time step of zero for people, the progress lines, and the record's "dmc" object.

#include <cstdint>
#include <optional>
#include <string>

#include "qmc/sampler/dmc.hpp"
#include "qmc/statistics/time_step_fit.hpp"

namespace qmc {

struct DmcReport {
  DmcResult result;
  std::optional<TimeStepFit> extrapolated;  ///< with two or more time steps
  std::int32_t target = 0;                  ///< the target population
};

/// The report of a finished DMC: its time steps' energies extrapolated when there are two
/// or more.
DmcReport dmc_report(DmcResult result, const DmcSettings& settings);
/// The first number of the report that is not finite, as "the energy at time step 0.01 =
/// nan"; empty when every number is finite.
std::string non_finite_dmc(const DmcReport& report);
/// The summary on standard output.
std::string dmc_summary_text(const DmcReport& report);
/// The record's "dmc" object.
std::string dmc_json(const DmcReport& report);
/// A progress line after `done` of `blocks` blocks (0: the warm-up's end) at time step `tau`.
std::string dmc_progress_text(double tau, std::int32_t done, std::int32_t blocks, const DmcTimeStep& so_far);

}  // namespace qmc
