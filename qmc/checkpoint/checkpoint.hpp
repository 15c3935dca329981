#pragma once
// A checkpoint of jastrow-vmc: the state of a run, not a log of it. It holds everything a
// restart needs to end with the numbers of a run never stopped, and a digest of each input
// it belongs to. A run is in one of three phases:
//  - optimising: the optimisation at an iteration's start (the iteration is sampled again
//    from its start on a restart; its sampling is a function of the iteration and the
//    parameters), with the iterations reported before;
//  - sampling: the run of [sampling] between two blocks, with the optimisation's result
//    when there was one;
//  - dmc: the DMC between two blocks of generations, with the VMC's result (and the
//    optimisation's when there was one).

#include <optional>
#include <string>

#include "qmc/optimiser/run_optimisation.hpp"
#include "qmc/sampler/dmc_state.hpp"
#include "qmc/sampler/sampler_state.hpp"
#include "qmc/sampler/vmc.hpp"

namespace qmc {

/// The digests (qmc/checkpoint/digest.hpp) of the inputs' bytes.
struct InputDigests {
  std::string run;           ///< the run description
  std::string orbitals;      ///< the Molden file
  std::string coefficients;  ///< the coefficient file of [jastrow], empty when there is none

  bool operator==(const InputDigests&) const = default;
};

struct Checkpoint {
  InputDigests inputs;
  std::optional<OptimisationCheckpoint> optimising;  ///< in the optimising phase
  std::optional<RunOptimisation> optimised;          ///< in the sampling and dmc phases after an optimisation
  std::optional<SamplerState> sampling;              ///< in the sampling phase
  double sampling_seconds = 0;                        ///< the sampling's time before
  std::optional<VmcResult> sampled;                  ///< in the dmc phase: the VMC's result
  std::optional<DmcState> dmc;                       ///< in the dmc phase
};

/// The digest of everything a checkpoint holds but its input digests (which the restart
/// compares by themselves): written with it and compared when it is read, it shows
/// contents changed since.
std::string content_digest(const Checkpoint& checkpoint);

}  // namespace qmc
