// The checkpoint file: every part of a run's state read back as it was written, in both
// phases; a write that fails leaves the previous checkpoint as it was.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <jastrow/error.hpp>

#include "qmc/checkpoint/checkpoint_file.hpp"

namespace {

namespace fs = std::filesystem;

// Writes checkpoints made by hand, reads them back and compares them exactly, then makes a write
// fail and compares the file's bytes. sampler_state and optimisation_state supply the contents,
// expect_equal compares the optimisation part, and folder gives both tests one directory per
// process, which each removes at its end. The file is read whole and in binary here, so that a
// changed byte shows.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process id keeps test processes running at the same time apart. create_directories accepts a
// directory that already exists, so repeated calls return the same path.
fs::path folder() {
  const fs::path path = fs::temp_directory_path() / ("checkpoint-file-test-" + std::to_string(::getpid()));
  fs::create_directories(path);
  return path;
}

qmc::SamplerState sampler_state() {
  qmc::SamplerState s;
  s.blocks_done = 3;
  s.step = 0.0731;
  s.walkers = 2;
  s.electrons = 3;
  // 2 walkers by 3 electrons by 3 coordinates make 18 values. Subtracting a third gives doubles
  // with no short decimal form, so a store that rounds them fails the exact comparison.
  for (int k = 0; k < 18; ++k) s.positions.push_back(0.25 * k - 1.0 / 3.0);
  // The smallest subnormal double turns to zero if it is narrowed to float or flushed on the way.
  s.positions[5] = std::numeric_limits<double>::denorm_min();
  s.streams = {{{7, 0, 0, 0}, 2, true, -0.125}, {{0, 0, 0, 0}, 4, false, 0}};
  s.block_energies = {-7.41, -7.38, -7.4};
  s.energy_total = -2222.5;
  s.square_total = 16465.25;
  s.samples = 300;
  s.accepted = 750;
  s.proposed = 900;
  return s;
}

qmc::OptimisationCheckpoint optimisation_state() {
  qmc::OptimisationCheckpoint o;
  // The two parameter sets differ only in the last value, 0.3 against 0.25, so a mix-up of
  // parameters and kept would be seen.
  o.state = {2, {0.1, -0.2, 0.3}, true, {0.1, -0.2, 0.25}};
  o.iterations = {{1, 3, "variance", -2.87, 0.006, 0.11, true, 1600, true, 0.52, 0.01},
                  {2, 3, "energy", -2.89, 0.004, 0.09, false, 1600, false, 0, 1e3}};
  o.seconds = 1.5;
  return o;
}

void expect_equal(const qmc::OptimisationCheckpoint& a, const qmc::OptimisationCheckpoint& b) {
  EXPECT_EQ(a.state.iteration, b.state.iteration);
  EXPECT_EQ(a.state.parameters, b.state.parameters);
  EXPECT_EQ(a.state.have_kept, b.state.have_kept);
  EXPECT_EQ(a.state.kept, b.state.kept);
  // Stops this function before the loop could index past the shorter list; the calling test goes
  // on.
  ASSERT_EQ(a.iterations.size(), b.iterations.size());
  for (std::size_t k = 0; k < a.iterations.size(); ++k) {
    const qmc::IterationSummary &x = a.iterations[k], &y = b.iterations[k];
    EXPECT_EQ(x.iteration, y.iteration);
    EXPECT_EQ(x.iterations, y.iterations);
    EXPECT_EQ(x.method, y.method);
    EXPECT_EQ(x.energy, y.energy);
    EXPECT_EQ(x.energy_error, y.energy_error);
    EXPECT_EQ(x.error_converged, y.error_converged);
    EXPECT_EQ(x.variance, y.variance);
    EXPECT_EQ(x.samples, y.samples);
    EXPECT_EQ(x.moved, y.moved);
    EXPECT_EQ(x.step_size, y.step_size);
    EXPECT_EQ(x.shift, y.shift);
  }
  EXPECT_EQ(a.seconds, b.seconds);
}

TEST(CheckpointFile, ReadsBackEveryPartOfBothPhases) {
  const fs::path path = folder() / "both.h5";
  qmc::Checkpoint optimising;
  optimising.inputs = {"00112233445566ff", "0123456789abcdef", ""};
  optimising.optimising = optimisation_state();
  qmc::write_checkpoint(path.string(), optimising);
  qmc::Checkpoint read = qmc::read_checkpoint(path.string());
  EXPECT_EQ(read.inputs, optimising.inputs);
  ASSERT_TRUE(read.optimising);
  expect_equal(*read.optimising, *optimising.optimising);
  EXPECT_FALSE(read.optimised);
  EXPECT_FALSE(read.sampling);

  qmc::Checkpoint sampling;
  sampling.inputs = {"a", "b", "c"};
  sampling.optimised =
      qmc::RunOptimisation{{0.5, 1.25, -3}, {optimisation_state().iterations, "", 9.75, 2, 3, 1600, -2.9, 0.003, false}};
  sampling.sampling = sampler_state();
  sampling.sampling_seconds = 0.5;
  // Written over the first checkpoint at the same path: the optimising part must be gone
  // afterwards, not merged with the new parts.
  qmc::write_checkpoint(path.string(), sampling);
  read = qmc::read_checkpoint(path.string());
  EXPECT_EQ(read.inputs, sampling.inputs);
  EXPECT_FALSE(read.optimising);
  ASSERT_TRUE(read.optimised);
  EXPECT_EQ(read.optimised->coefficients, sampling.optimised->coefficients);
  // Both sides get the same empty state, so expect_equal here compares only the iterations and the
  // seconds.
  expect_equal({{}, read.optimised->summary.iterations, read.optimised->summary.seconds},
               {{}, sampling.optimised->summary.iterations, sampling.optimised->summary.seconds});
  const qmc::OptimisationSummary &kept = read.optimised->summary, &written = sampling.optimised->summary;
  EXPECT_EQ(kept.first_kept, written.first_kept);
  EXPECT_EQ(kept.last_kept, written.last_kept);
  EXPECT_EQ(kept.kept_samples, written.kept_samples);
  EXPECT_EQ(kept.kept_energy, written.kept_energy);
  EXPECT_EQ(kept.kept_energy_error, written.kept_energy_error);
  EXPECT_EQ(kept.kept_error_converged, written.kept_error_converged);
  ASSERT_TRUE(read.sampling);
  const qmc::SamplerState &s = *read.sampling, &t = *sampling.sampling;
  EXPECT_EQ(s.blocks_done, t.blocks_done);
  EXPECT_EQ(s.step, t.step);
  EXPECT_EQ(s.walkers, t.walkers);
  EXPECT_EQ(s.electrons, t.electrons);
  EXPECT_EQ(s.positions, t.positions);
  EXPECT_EQ(s.streams, t.streams);
  EXPECT_EQ(s.block_energies, t.block_energies);
  EXPECT_EQ(s.energy_total, t.energy_total);
  EXPECT_EQ(s.square_total, t.square_total);
  EXPECT_EQ(s.samples, t.samples);
  EXPECT_EQ(s.accepted, t.accepted);
  EXPECT_EQ(s.proposed, t.proposed);
  EXPECT_EQ(read.sampling_seconds, 0.5);
  fs::remove_all(path.parent_path());
}

TEST(CheckpointFile, AFailedWriteLeavesThePreviousCheckpoint) {
  const fs::path path = folder() / "kept.h5";
  qmc::Checkpoint c;
  c.sampling = sampler_state();
  qmc::write_checkpoint(path.string(), c);
  const std::string kept = contents(path);
  // A directory of that name cannot be opened for writing as a file, which makes the write fail
  // whatever permissions the user has.
  fs::create_directory(path.string() + ".writing");  // where the temporary file would go
  // The state is changed so that a write reaching the old file would alter its bytes.
  c.sampling->blocks_done = 4;
  c.sampling->block_energies.push_back(-7.39);
  try {
    qmc::write_checkpoint(path.string(), c);
    ADD_FAILURE() << "written";
  } catch (const jastrow::InputError& error) {
    // rfind with start 0 can match only at the beginning, so this tests a prefix and leaves the
    // reason after it free.
    EXPECT_EQ(std::string(error.what()).rfind(path.string() + ": expected a file that can be written, found ", 0), 0u)
        << error.what();
  }
  EXPECT_EQ(contents(path), kept);
  fs::remove_all(path.parent_path());
}

}  // namespace
