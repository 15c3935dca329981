// The checkpoint file: every part of a run's state read back as it was written, in each of
// its phases; a file of another version is refused, saying so; a write that fails leaves
// the previous checkpoint as it was.

#include <gtest/gtest.h>

#include <hdf5.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <jastrow/error.hpp>

#include "qmc/checkpoint/checkpoint.hpp"
#include "qmc/checkpoint/checkpoint_file.hpp"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  for (int k = 0; k < 18; ++k) s.positions.push_back(0.25 * k - 1.0 / 3.0);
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
  qmc::write_checkpoint(path.string(), sampling);
  read = qmc::read_checkpoint(path.string());
  EXPECT_EQ(read.inputs, sampling.inputs);
  EXPECT_FALSE(read.optimising);
  ASSERT_TRUE(read.optimised);
  EXPECT_EQ(read.optimised->coefficients, sampling.optimised->coefficients);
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

qmc::DmcTimeStep time_step(double tau, std::size_t blocks) {
  qmc::DmcTimeStep t{tau, -7.47, 0.002, true, 0.31, 0.995, 0.9 * tau, 10.5, 40, 420, 3, 1.25, {}};
  for (std::size_t k = 0; k < blocks; ++k)
    t.blocks.push_back({-7.4 - 0.01 * static_cast<double>(k), 9.5 + static_cast<double>(k), 10.25, -7.45});
  return t;
}

TEST(CheckpointFile, ReadsBackEveryPartOfTheDmcPhase) {
  const fs::path path = folder() / "dmc.h5";
  qmc::Checkpoint c;
  c.inputs = {"a", "b", ""};
  c.sampled = qmc::VmcResult{-7.45, 0.003, true, 0.35, 0.62, 0.28, 4800, 2.5, {-7.44, -7.46}};
  c.sampling_seconds = 3.5;
  qmc::DmcState& d = *(c.dmc = qmc::DmcState{});
  d.step = 1;
  d.generation = 120;
  d.generation_count = 1330;
  d.blocks_passed = 66;
  d.reference = -7.471;
  d.trial = -7.4725;
  d.electrons = 3;
  d.numbers = {5, 0x8000000000000001ULL};  // a VMC walker's and a child's, with the top bit set
  for (int k = 0; k < 18; ++k) d.positions.push_back(0.5 * k - 1.0 / 7.0);
  d.energies = {-7.2, -7.9};
  d.streams = {{{9, 1, 0, 0}, 1, true, 0.75}, {{3, 0, 0, 0}, 4, false, 0}};
  d.proposed_square = 123.5;
  d.accepted_square = 120.25;
  for (int k = 0; k <= 120; ++k) d.generation_energies.push_back(-7.47 * k);
  d.trials = {-7.47, -7.48, -7.46};
  d.trials_sum = -22.41;
  d.weight_total = 1100.5;
  d.energy_total = -8222.25;
  d.square_total = 61400.125;
  d.population_total = 1050;
  d.accepted_moves = 3100;
  d.proposed_moves = 3150;
  d.block = {-74.1, 100.5, 105, -74.7};
  d.in_block = 10;
  d.run = time_step(0.01, 5);
  d.done = {time_step(0.02, 60)};
  qmc::write_checkpoint(path.string(), c);
  const qmc::Checkpoint read = qmc::read_checkpoint(path.string());
  // The digest takes in every field: equal digests, equal states.
  EXPECT_EQ(qmc::content_digest(read), qmc::content_digest(c));
  EXPECT_FALSE(read.sampling);
  EXPECT_FALSE(read.optimised);
  ASSERT_TRUE(read.sampled && read.dmc);
  EXPECT_EQ(read.sampled->block_energies, c.sampled->block_energies);
  EXPECT_EQ(read.dmc->numbers, d.numbers);
  EXPECT_EQ(read.dmc->streams, d.streams);
  EXPECT_EQ(read.dmc->positions, d.positions);
  EXPECT_EQ(read.dmc->trials, d.trials);
  ASSERT_EQ(read.dmc->done.size(), 1u);
  EXPECT_EQ(read.dmc->done[0].blocks.size(), 60u);
  EXPECT_EQ(read.dmc->run.blocks.back().weight, d.run.blocks.back().weight);
  EXPECT_EQ(read.dmc->block.trial_energy, d.block.trial_energy);
  fs::remove_all(path.parent_path());
}

TEST(CheckpointFile, AFileOfAnotherVersionIsRefusedSayingSo) {
  const fs::path path = folder() / "old.h5";
  qmc::Checkpoint c;
  c.sampling = sampler_state();
  qmc::write_checkpoint(path.string(), c);
  {
    // The version of the checkpoints before the DMC's state.
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    const hid_t version = H5Aopen(file, "version", H5P_DEFAULT);
    const std::int64_t two = 2;
    EXPECT_GE(H5Awrite(version, H5T_NATIVE_INT64, &two), 0);
    H5Aclose(version);
    H5Fclose(file);
  }
  try {
    qmc::read_checkpoint(path.string());
    ADD_FAILURE() << "read";
  } catch (const jastrow::InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              path.string() + ": expected a jastrow-vmc checkpoint, found version 2 (this jastrow-qmc reads version 3 "
                              "alone: a checkpoint of another version cannot be gone on from, start the run again)");
  }
  fs::remove_all(path.parent_path());
}

TEST(CheckpointFile, AFailedWriteLeavesThePreviousCheckpoint) {
  const fs::path path = folder() / "kept.h5";
  qmc::Checkpoint c;
  c.sampling = sampler_state();
  qmc::write_checkpoint(path.string(), c);
  const std::string kept = contents(path);
  fs::create_directory(path.string() + ".writing");  // where the temporary file would go
  c.sampling->blocks_done = 4;
  c.sampling->block_energies.push_back(-7.39);
  try {
    qmc::write_checkpoint(path.string(), c);
    ADD_FAILURE() << "written";
  } catch (const jastrow::InputError& error) {
    EXPECT_EQ(std::string(error.what()).rfind(path.string() + ": expected a file that can be written, found ", 0), 0u)
        << error.what();
  }
  EXPECT_EQ(contents(path), kept);
  fs::remove_all(path.parent_path());
}

}  // namespace
