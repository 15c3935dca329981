#pragma once
// The description of a run of jastrow-qmc, a TOML file:
//
//   orbitals = "h2o.molden"            # the Molden file: nuclei, basis, molecular orbitals
//   cusp_correction = true             # the orbitals corrected near each nucleus, so that
//                                      # they have the nuclear cusp; false: as the file
//                                      # gives them (the Jastrow factor then has the cusp)
//   [jastrow]
//   enabled = true                     # false: the determinants alone
//   coefficients = "jastrow_optimised.toml"  # optional, a description (.toml) or in the form
//                                      # of jast_coeffs.txt; without it, the cusps alone
//   kappa = 0.6
//   orders = { electron_nucleus = 5, electron_electron = 5, three_body = 5 }
//   [sampling]
//   walkers = 60
//   warmup = 200                       # steps per walker before any sample counts
//   blocks = 100
//   steps_per_block = 50               # a step moves every electron once
//   seed = 1
//   moves = "scaled"                   # or "drift", or "gaussian"
//   step = 0.1                         # the first step; the warm-up adjusts it
//   acceptance = 0.6                   # the acceptance the warm-up aims at (0.8 for
//                                      # drift and Gaussian moves)
//   checkpoint = "run.checkpoint.h5"   # optional: checkpoints of the run to this file
//   checkpoint_every = 20              # optional: a checkpoint every 20 blocks
//   [optimise]                         # optional: optimise the coefficients first
//   iterations = 12
//   samples = 20000                    # per iteration, over all walkers
//   write_coefficients = "jastrow_optimised.toml"  # the whole Jastrow factor (a name not
//                                      # ending in .toml: the form of jast_coeffs.txt)
//   method = "energy"                  # or "variance", or N: N variance steps, then energy
//   shift = 0.01                       # the middle shift of the linear method's diagonal
//   [dmc]                              # optional: fixed-node DMC after the VMC (docs/dmc.md)
//   time_steps = [0.01]                # hartree^-1, one or more, each in turn
//   walkers = 1000                     # the target population, over all ranks
//   warmup = 200                       # generations before the accumulation, at each time step
//   blocks = 100
//   steps_per_block = 50               # generations per block
//   drift_limit = 1.0                  # a of the limited drift
//   energy_cutoff = 0.2                # alpha of the cutoff alpha sqrt(N / tau) of E_L in the weights
//   feedback_time = 1.0                # hartree^-1, the trial energy's feedback on the population
//   correction_time = 2.0              # hartree^-1, the trial energies the weights undo
//
// Paths are relative to the folder of the description. Every key but orbitals is
// optional, with the values above as defaults. The run writes checkpoints when [sampling]
// has checkpoint or checkpoint_every (qmc/checkpoint/checkpoint_policy.hpp): the file
// defaults to the description's name with .checkpoint.h5 for .toml, beside it, and the
// interval to the first block's end after 5 minutes since the last checkpoint.

#include <cstddef>
#include <optional>
#include <string>

#include "qmc/sampler/dmc.hpp"
#include "qmc/sampler/vmc.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace qmc {

/// The [optimise] table: the Jastrow coefficients optimised before the run, which then
/// samples the best of them.
struct OptimiseDescription {
  std::size_t iterations = 12;
  std::size_t samples = 20000;          ///< per iteration, over all walkers
  std::string write_coefficients;       ///< the path (default jastrow_optimised.toml beside the description)
  bool variance = false;                ///< every iteration by variance minimisation
  std::size_t variance_steps = 0;       ///< else the first iterations by variance minimisation
  double shift = 1e-2;
  int line = 0;                         ///< the table's line, for messages
  int write_coefficients_line = 0;      ///< the path's line (the table's when it is not given)
};

/// The checkpoints of a run.
struct CheckpointDescription {
  std::string path;        ///< the file (default: run.toml -> run.checkpoint.h5 beside it)
  std::int32_t every = 0;  ///< blocks between two checkpoints; 0: by time (the default)
  int line = 0;            ///< the line of the first checkpoint key, for messages
};

struct RunDescription {
  std::string orbitals;                     ///< the Molden file's path
  bool cusp_correction = true;              ///< the orbitals corrected near each nucleus
  bool jastrow_enabled = true;
  std::optional<std::string> coefficients;  ///< the coefficient file's path, if one is given
  JastrowShape jastrow;
  SamplingSettings sampling;                ///< all but the threads
  std::optional<OptimiseDescription> optimise;
  std::optional<CheckpointDescription> checkpoint;  ///< none: no checkpoints
  std::optional<DmcSettings> dmc;                   ///< none: no DMC
};

/// Reads a run description; throws InputError with the message of the first problem in
/// the file.
RunDescription read_run_description(const std::string& path);

/// The same from text, `file_name` naming it in messages and the folder of the paths.
RunDescription parse_run_description(const std::string& text, const std::string& file_name);

}  // namespace qmc
