#include "qmc/checkpoint/checkpoint.hpp"

#include "qmc/checkpoint/digest.hpp"

namespace qmc {
namespace {

void add(Digest& d, const OptimisationCheckpoint& o) {
  d.add_value(o.state.iteration);
  d.add(std::span<const double>(o.state.parameters));
  d.add_value(o.state.have_kept);
  d.add(std::span<const double>(o.state.kept));
  d.add_value(o.iterations.size());
  for (const IterationSummary& i : o.iterations) {
    d.add_value(i.iteration);
    d.add_value(i.iterations);
    d.add(i.method);
    d.add_value(i.energy);
    d.add_value(i.energy_error);
    d.add_value(i.error_converged);
    d.add_value(i.variance);
    d.add_value(i.samples);
    d.add_value(i.moved);
    d.add_value(i.step_size);
    d.add_value(i.shift);
  }
  d.add_value(o.seconds);
}

void add(Digest& d, const std::vector<RandomStreamState>& streams) {
  for (const RandomStreamState& r : streams) {
    d.add(std::span<const std::uint64_t>(r.counter));
    d.add_value(r.next);
    d.add_value(r.has_spare);
    d.add_value(r.spare);
  }
}

void add(Digest& d, const SamplerState& s) {
  d.add_value(s.blocks_done);
  d.add_value(s.step);
  d.add_value(s.walkers);
  d.add_value(s.electrons);
  d.add(std::span<const double>(s.positions));
  add(d, s.streams);
  d.add(std::span<const double>(s.block_energies));
  d.add_value(s.energy_total);
  d.add_value(s.square_total);
  d.add_value(s.samples);
  d.add_value(s.accepted);
  d.add_value(s.proposed);
}

void add(Digest& d, const DmcBlock& b) {
  d.add_value(b.energy);
  d.add_value(b.weight);
  d.add_value(b.population);
  d.add_value(b.trial_energy);
}

void add(Digest& d, const DmcTimeStep& t) {
  for (const double x : {t.time_step, t.energy, t.energy_error, t.variance, t.acceptance, t.effective_time_step,
                         t.population, t.seconds})
    d.add_value(x);
  d.add_value(t.error_converged);
  d.add_value(t.generations);
  d.add_value(t.samples);
  d.add_value(t.node_crossings);
  d.add_value(t.blocks.size());
  for (const DmcBlock& b : t.blocks) add(d, b);
}

void add(Digest& d, const VmcResult& v) {
  for (const double x : {v.energy, v.energy_error, v.variance, v.acceptance, v.step, v.autocorrelation}) d.add_value(x);
  d.add_value(v.error_converged);
  d.add_value(v.samples);
  d.add(std::span<const double>(v.block_energies));
}

void add(Digest& d, const DmcState& s) {
  d.add_value(s.step);
  d.add_value(s.generation);
  d.add_value(s.generation_count);
  d.add_value(s.blocks_passed);
  d.add_value(s.reference);
  d.add_value(s.trial);
  d.add_value(s.electrons);
  d.add(std::span<const std::uint64_t>(s.numbers));
  d.add(std::span<const double>(s.positions));
  d.add(std::span<const double>(s.energies));
  add(d, s.streams);
  d.add_value(s.proposed_square);
  d.add_value(s.accepted_square);
  d.add(std::span<const double>(s.generation_energies));
  d.add(std::span<const double>(s.trials));
  for (const double x : {s.trials_sum, s.weight_total, s.energy_total, s.square_total, s.population_total})
    d.add_value(x);
  d.add_value(s.accepted_moves);
  d.add_value(s.proposed_moves);
  add(d, s.block);
  d.add_value(s.in_block);
  add(d, s.run);
  d.add_value(s.done.size());
  for (const DmcTimeStep& t : s.done) add(d, t);
}

}  // namespace

std::string content_digest(const Checkpoint& c) {
  Digest d;
  d.add_value(c.optimising.has_value());
  if (c.optimising) add(d, *c.optimising);
  d.add_value(c.optimised.has_value());
  if (c.optimised) {
    d.add(std::span<const double>(c.optimised->coefficients));
    const OptimisationSummary& o = c.optimised->summary;
    add(d, OptimisationCheckpoint{{}, o.iterations, o.seconds});
    d.add_value(o.first_kept);
    d.add_value(o.last_kept);
    d.add_value(o.kept_samples);
    d.add_value(o.kept_energy);
    d.add_value(o.kept_energy_error);
    d.add_value(o.kept_error_converged);
  }
  d.add_value(c.sampling.has_value());
  if (c.sampling) add(d, *c.sampling);
  d.add_value(c.sampling_seconds);
  d.add_value(c.sampled.has_value());
  if (c.sampled) add(d, *c.sampled);
  d.add_value(c.dmc.has_value());
  if (c.dmc) add(d, *c.dmc);
  return d.text();
}

}  // namespace qmc
