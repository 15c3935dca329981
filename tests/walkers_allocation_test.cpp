// An ensemble's calls allocate nothing once the first calls have shaped every walker's
// storage for the system's sizes: proposals of either kind, acceptances and the evaluations
// between them, into the caller's storage, on one thread and on a pool. A full evaluation
// after moves (set_positions, refresh) creates again the electron-pair tables that the
// first acceptance gave back, as a lone evaluator does; the ensemble adds nothing to that.
// The parameter derivatives allocate what an evaluator's own call allocates (the scratch of
// their computation), once per walker, and nothing more.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "jastrow/jastrow.hpp"
#include "tests/counted_allocations.hpp"
#include "tests/face_system.hpp"
#include "tests/generated_system.hpp"

namespace {

// The parameter pair is (electron count, thread count). The walker count is fixed at six in the
// test body.
class EnsembleAllocation : public ::testing::TestWithParam<std::tuple<std::int32_t, std::int32_t>> {};

TEST_P(EnsembleAllocation, CallsAfterTheFirstAllocateNothing) {
  const auto [nelec, threads] = GetParam();
  const generated_testing::GeneratedSystem generated{
      "walkers", generated_testing::described(nelec, nelec / 2, {1, 2, 1}, 5, 5, 5), generated_testing::Layout::cloud, 4};
  const generated_testing::FaceSystem f = generated_testing::face_system(generated);
  constexpr std::int32_t count = 6;
  const auto n = static_cast<std::size_t>(nelec);
  const auto nparam = static_cast<std::size_t>(f.system.parameter_count());
  jastrow::Walkers walkers(f.system, count, threads);
  std::vector<double> positions;
  // Every walker starts from the same configuration. Coordinate x of electron i in walker k is
  // therefore at (k * n + i) * 3 + x.
  for (std::int32_t k = 0; k < count; ++k) positions.insert(positions.end(), f.positions.begin(), f.positions.end());
  std::vector<jastrow::Terms> terms(count);
  // All result storage is sized here, before any counter reading, so the vectors themselves add
  // nothing to the counted stretches.
  std::vector<double> gradient(count * 3 * n), laplacian(count * n), r(3 * count), ratio(count), move_gradient(3 * count),
      move_laplacian(count), out(positions.size());
  std::vector<double> value(count * nparam), parameter_gradient(count * nparam * 3 * n),
      parameter_laplacian(count * nparam * n), kinetic(count * nparam);
  // A std::vector<bool> packs its bits and has no bool array to point to, so the flags live in a
  // plain array.
  const std::unique_ptr<bool[]> mask(new bool[count]);
  const auto step = [&](std::size_t s) {
    // Stepping by 7 spreads the moves over the electrons: with n = 10, steps 2 to 11 move 4, 1, 8,
    // 5, 2, 9, 6, 3, 0, 7, each once.
    const auto i = static_cast<std::int32_t>((7 * s) % n);
    for (std::size_t k = 0; k < count; ++k) {
      // The proposal is offset from the starting coordinates, which are never updated, so repeated
      // moves of one electron do not drift.
      for (std::size_t x = 0; x < 3; ++x) r[3 * k + x] = positions[(k * n + static_cast<std::size_t>(i)) * 3 + x] + 0.01 * static_cast<double>(x + 1);
      // Two walkers in three accept, and the pattern shifts with s. At s = 2 walkers 1 and 4
      // refuse and the other four accept.
      mask[k] = (s + k) % 3 != 0;
    }
    if (s % 2 == 0)
      walkers.ratio(i, r, ratio);
    else
      walkers.ratio_gradient(i, r, ratio, move_gradient, move_laplacian);
    walkers.accept({mask.get(), count});
    walkers.evaluate(terms, gradient, laplacian);
  };
  const auto everything = [&](std::size_t s) {
    walkers.set_positions(positions);
    walkers.evaluate(terms, gradient, laplacian);
    step(s);
    walkers.positions(out);
    walkers.refresh();
  };
  // Steps 0 and 1 take both branches of the proposal, so each kind has run once before counting
  // starts.
  everything(0);
  everything(1);
  const std::size_t before = counted_allocations::count;
  // Ten steps, five of each kind, with no full evaluation requested between them.
  for (std::size_t s = 2; s < 12; ++s) step(s);
  EXPECT_EQ(counted_allocations::count - before, 0u);

  // The same full cycle on lone evaluators, one per walker, against the ensemble's.
  std::size_t lone_cycles = 0;
  // Each evaluator runs two uncounted cycles so that first-time storage is left out. Only the
  // third is added to the sum.
  for (std::int32_t k = 0; k < count; ++k) {
    jastrow::Evaluator lone(f.system);
    const auto cycle = [&] {
      lone.set_positions(f.positions);
      lone.evaluate(std::span(gradient).first(3 * n), std::span(laplacian).first(n));
      // The same displacement of electron 0 that the ensemble cycle below proposes, so the two
      // counts compare like with like.
      const std::array<double, 3> moved{f.positions[0] + 0.01, f.positions[1] + 0.02, f.positions[2] + 0.03};
      lone.ratio_gradient(0, moved);
      lone.accept();
      lone.evaluate(std::span(gradient).first(3 * n), std::span(laplacian).first(n));
      lone.positions(std::span(out).first(3 * n));
      lone.refresh();
    };
    cycle();
    cycle();
    const std::size_t before_lone = counted_allocations::count;
    cycle();
    lone_cycles += counted_allocations::count - before_lone;
  }
  // The lone evaluators accept in every cycle, so every walker must too. A refusing walker would
  // go through a different cycle.
  for (std::size_t k = 0; k < count; ++k) mask[k] = true;
  const auto cycle_all = [&] {
    walkers.set_positions(positions);
    walkers.evaluate(terms, gradient, laplacian);
    for (std::size_t k = 0; k < count; ++k)
      for (std::size_t x = 0; x < 3; ++x) r[3 * k + x] = positions[k * n * 3 + x] + 0.01 * static_cast<double>(x + 1);
    walkers.ratio_gradient(0, r, ratio, move_gradient, move_laplacian);
    walkers.accept({mask.get(), count});
    walkers.evaluate(terms, gradient, laplacian);
    walkers.positions(out);
    walkers.refresh();
  };
  // The masked steps left the walkers in differing states. One uncounted pass brings them all to
  // the end of the same cycle.
  cycle_all();
  const std::size_t before_cycle = counted_allocations::count;
  cycle_all();
  EXPECT_EQ(counted_allocations::count - before_cycle, lone_cycles);

  const auto alone = [&](std::int32_t k) {
    walkers.walker(k).parameter_derivatives(std::span(value).first(nparam), std::span(parameter_gradient).first(nparam * 3 * n),
                                            std::span(parameter_laplacian).first(nparam * n), std::span(kinetic).first(nparam));
  };
  std::size_t separate = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    // The first call is left uncounted, so only what a repeated call allocates enters the sum. All
    // walkers write to the same leading part of the buffers, as the values are not checked.
    alone(k);
    const std::size_t before_one = counted_allocations::count;
    alone(k);
    separate += counted_allocations::count - before_one;
  }
  const std::size_t before_all = counted_allocations::count;
  walkers.parameter_derivatives(value, parameter_gradient, parameter_laplacian, kinetic);
  EXPECT_EQ(counted_allocations::count - before_all, separate);
}

// Six cases, named like 10_electrons_4_threads. With four threads the six walkers do not divide
// evenly among them.
INSTANTIATE_TEST_SUITE_P(, EnsembleAllocation,
                         ::testing::Combine(::testing::Values(1, 10, 100), ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<std::int32_t, std::int32_t>>& case_info) {
                           return std::to_string(std::get<0>(case_info.param)) + "_electrons_" +
                                  std::to_string(std::get<1>(case_info.param)) + "_threads";
                         });

}  // namespace
