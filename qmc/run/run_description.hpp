#pragma once
// The description of a run of jastrow-vmc, a TOML file:
//
//   orbitals = "h2o.molden"            # the Molden file: nuclei, basis, molecular orbitals
//   cusp_correction = true             # the orbitals corrected near each nucleus, so that
//                                      # they have the nuclear cusp; false: as the file
//                                      # gives them (the Jastrow factor then has the cusp)
//   [jastrow]
//   enabled = true                     # false: the determinants alone
//   coefficients = "jast_coeffs.txt"   # optional; without it, the cusps and nothing else
//   kappa = 0.6
//   orders = { electron_nucleus = 5, electron_electron = 5, three_body = 5 }
//   [sampling]
//   walkers = 60
//   warmup = 200                       # steps per walker before any sample counts
//   blocks = 100
//   steps_per_block = 50               # a step moves every electron once
//   seed = 1
//   moves = "drift"                    # or "gaussian"
//   step = 0.1                         # the first step; the warm-up adjusts it
//   acceptance = 0.8                   # the acceptance the warm-up aims at
//
// Paths are relative to the folder of the description. Every key but orbitals is
// optional, with the values above as defaults.

#include <optional>
#include <string>

#include "qmc/sampler/vmc.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace qmc {

struct RunDescription {
  std::string orbitals;                     ///< the Molden file's path
  bool cusp_correction = true;              ///< the orbitals corrected near each nucleus
  bool jastrow_enabled = true;
  std::optional<std::string> coefficients;  ///< the coefficient file's path, if one is given
  JastrowShape jastrow;
  SamplingSettings sampling;                ///< all but the threads
};

/// Reads a run description; throws InputError with the message of the first problem in
/// the file.
RunDescription read_run_description(const std::string& path);

/// The same from text, `file_name` naming it in messages and the folder of the paths.
RunDescription parse_run_description(const std::string& text, const std::string& file_name);

}  // namespace qmc
