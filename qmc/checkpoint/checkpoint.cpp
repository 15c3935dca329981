/*
 * Reduces the contents of a checkpoint to one digest text. content_digest feeds a single Digest in
 * a fixed sequence and leaves the optimisation and the sampler state to the two add overloads. The
 * file's writer and reader both call it, so a change in what is fed, or in its order, can make
 * files already written fail their comparison.
 */
#include "qmc/checkpoint/checkpoint.hpp"

#include "qmc/checkpoint/digest.hpp"

namespace qmc {
namespace {

void add(Digest& d, const OptimisationCheckpoint& o) {
  d.add_value(o.state.iteration);
  d.add(std::span<const double>(o.state.parameters));
  d.add_value(o.state.have_kept);
  d.add(std::span<const double>(o.state.kept));
  // The count goes in ahead of the rows, so it marks how many of the following values belong to
  // the list.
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

void add(Digest& d, const SamplerState& s) {
  d.add_value(s.blocks_done);
  d.add_value(s.step);
  d.add_value(s.walkers);
  d.add_value(s.electrons);
  d.add(std::span<const double>(s.positions));
  for (const RandomStreamState& r : s.streams) {
    d.add(std::span<const std::uint64_t>(r.counter));
    d.add_value(r.next);
    d.add_value(r.has_spare);
    d.add_value(r.spare);
  }
  d.add(std::span<const double>(s.block_energies));
  d.add_value(s.energy_total);
  d.add_value(s.square_total);
  d.add_value(s.samples);
  d.add_value(s.accepted);
  d.add_value(s.proposed);
}

}  // namespace

std::string content_digest(const Checkpoint& c) {
  Digest d;
  // The presence flag is fed even for an absent part.
  d.add_value(c.optimising.has_value());
  if (c.optimising) add(d, *c.optimising);
  d.add_value(c.optimised.has_value());
  if (c.optimised) {
    d.add(std::span<const double>(c.optimised->coefficients));
    const OptimisationSummary& o = c.optimised->summary;
    // A finished optimisation has no state to go on from, so a default one fills its place and the
    // same overload serves both phases.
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
  return d.text();
}

}  // namespace qmc
