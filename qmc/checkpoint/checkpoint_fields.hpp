#pragma once
// What each group of a checkpoint file keeps, named once: the members of the run's state
// that the writer stores and the reader takes back, with the names they have in the file
// (qmc/checkpoint/checkpoint_file.cpp drives the HDF5 library with them). The arrays
// whose extents other members give (positions, streams' counters, lists) are written and
// read there by name.

#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "qmc/checkpoint/checkpoint.hpp"

namespace qmc::checkpoint_fields {

/// A member of S that the file keeps: as an attribute of S's group, or as the entries of a
/// dataset of as many rows as there are S (a column of a table of S).
template <class S>
struct Field {
  const char* name;
  std::variant<double S::*, std::int32_t S::*, std::int64_t S::*, std::uint64_t S::*, bool S::*> member;
};

/// The type a member of type T is kept as: a flag as an 8-bit integer, the rest as it is.
template <class T>
using Kept = std::conditional_t<std::is_same_v<T, bool>, std::int8_t, T>;

template <class S, class Member>
using MemberType = std::remove_cvref_t<decltype(std::declval<S&>().*std::declval<Member>())>;

inline const Field<SamplerState> kSamplingFields[] = {
    {"blocks_done", &SamplerState::blocks_done},   {"step", &SamplerState::step},
    {"walkers", &SamplerState::walkers},           {"electrons", &SamplerState::electrons},
    {"energy_total", &SamplerState::energy_total}, {"square_total", &SamplerState::square_total},
    {"samples", &SamplerState::samples},           {"accepted", &SamplerState::accepted},
    {"proposed", &SamplerState::proposed}};

inline const Field<VmcResult> kVmcResultFields[] = {
    {"energy", &VmcResult::energy},         {"energy_error", &VmcResult::energy_error},
    {"error_converged", &VmcResult::error_converged}, {"variance", &VmcResult::variance},
    {"acceptance", &VmcResult::acceptance}, {"step", &VmcResult::step},
    {"samples", &VmcResult::samples},       {"autocorrelation", &VmcResult::autocorrelation}};

inline const Field<OptimisationState> kOptimisationFields[] = {{"iteration", &OptimisationState::iteration},
                                                       {"have_kept", &OptimisationState::have_kept}};

/// A finished optimisation's kept coefficients: the iterations they come from and their sample.
inline const Field<OptimisationSummary> kKeptFields[] = {
    {"first_kept", &OptimisationSummary::first_kept},
    {"last_kept", &OptimisationSummary::last_kept},
    {"kept_samples", &OptimisationSummary::kept_samples},
    {"kept_energy", &OptimisationSummary::kept_energy},
    {"kept_energy_error", &OptimisationSummary::kept_energy_error},
    {"kept_error_converged", &OptimisationSummary::kept_error_converged}};

/// The iterations reported, one row each (their method beside them, as the flag by_variance).
inline const Field<IterationSummary> kIterationColumns[] = {
    {"iteration", &IterationSummary::iteration},
    {"iterations", &IterationSummary::iterations},
    {"energy", &IterationSummary::energy},
    {"energy_error", &IterationSummary::energy_error},
    {"error_converged", &IterationSummary::error_converged},
    {"variance", &IterationSummary::variance},
    {"samples", &IterationSummary::samples},
    {"moved", &IterationSummary::moved},
    {"step_size", &IterationSummary::step_size},
    {"shift", &IterationSummary::shift}};

/// Every walker's random stream, one row each (its counter beside them, four words a row).
inline const Field<RandomStreamState> kStreamColumns[] = {{"stream_next", &RandomStreamState::next},
                                                   {"stream_has_spare", &RandomStreamState::has_spare},
                                                   {"stream_spare", &RandomStreamState::spare}};

/// The DMC's block under way, kept as attributes of the DMC's group.
inline const Field<DmcBlock> kBlockFields[] = {{"block_energy", &DmcBlock::energy},
                                        {"block_weight", &DmcBlock::weight},
                                        {"block_population", &DmcBlock::population},
                                        {"block_trial_energy", &DmcBlock::trial_energy}};

/// A time step's blocks, one row each.
inline const Field<DmcBlock> kBlockColumns[] = {{"block_energies", &DmcBlock::energy},
                                         {"block_weights", &DmcBlock::weight},
                                         {"block_populations", &DmcBlock::population},
                                         {"block_trial_energies", &DmcBlock::trial_energy}};

inline const Field<DmcTimeStep> kTimeStepFields[] = {
    {"time_step", &DmcTimeStep::time_step},
    {"energy", &DmcTimeStep::energy},
    {"energy_error", &DmcTimeStep::energy_error},
    {"error_converged", &DmcTimeStep::error_converged},
    {"variance", &DmcTimeStep::variance},
    {"acceptance", &DmcTimeStep::acceptance},
    {"effective_time_step", &DmcTimeStep::effective_time_step},
    {"population", &DmcTimeStep::population},
    {"generations", &DmcTimeStep::generations},
    {"samples", &DmcTimeStep::samples},
    {"node_crossings", &DmcTimeStep::node_crossings},
    {"seconds", &DmcTimeStep::seconds}};

inline const Field<DmcState> kDmcFields[] = {
    {"step", &DmcState::step},
    {"generation", &DmcState::generation},
    {"generation_count", &DmcState::generation_count},
    {"blocks_passed", &DmcState::blocks_passed},
    {"reference", &DmcState::reference},
    {"trial", &DmcState::trial},
    {"electrons", &DmcState::electrons},
    {"proposed_square", &DmcState::proposed_square},
    {"accepted_square", &DmcState::accepted_square},
    {"trials_sum", &DmcState::trials_sum},
    {"weight_total", &DmcState::weight_total},
    {"energy_total", &DmcState::energy_total},
    {"square_total", &DmcState::square_total},
    {"population_total", &DmcState::population_total},
    {"accepted_moves", &DmcState::accepted_moves},
    {"proposed_moves", &DmcState::proposed_moves},
    {"in_block", &DmcState::in_block}};

}  // namespace qmc::checkpoint_fields
