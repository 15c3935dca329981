#pragma once
// What jastrow-vmc writes: the summary for people, the progress lines and the JSON record.

#include <cstdint>
#include <string>

#include "qmc/orbitals/molecule.hpp"
#include "qmc/run/run_description.hpp"
#include "qmc/sampler/vmc.hpp"

namespace qmc {

/// A finished run, with what the report says about it.
struct VmcReport {
  const Molecule* molecule = nullptr;
  const RunDescription* run = nullptr;
  std::string orbitals;     ///< the Molden file as the description names it
  std::string jastrow;      ///< what the Jastrow factor is: "off", "cusp coefficients", "coefficients from FILE"
  VmcResult result;
  double seconds = 0;
  std::int32_t threads = 1;
};

/// The summary on standard output.
std::string summary_text(const VmcReport& report);
/// The JSON record of --json.
std::string json_text(const VmcReport& report);
/// A progress line after `done` of `blocks` blocks (0: the warm-up's end).
std::string progress_text(std::int32_t done, std::int32_t blocks, const std::vector<double>& block_energies,
                          double step);

}  // namespace qmc
