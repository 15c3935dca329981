// An ensemble's calls allocate nothing once the first calls have shaped every walker's
// storage for the system's sizes: positions in and out, evaluations, proposals of either
// kind, acceptances and refreshes, into the caller's storage, on one thread and on a pool.
// The parameter derivatives allocate what an evaluator's own call allocates (the scratch of
// their computation), once per walker, and nothing more.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "jastrow/jastrow.hpp"
#include "tests/counted_allocations.hpp"
#include "tests/face_system.hpp"
#include "tests/generated_system.hpp"

namespace {

class WalkersAllocationTest : public ::testing::TestWithParam<std::tuple<std::int32_t, std::int32_t>> {};

TEST_P(WalkersAllocationTest, CallsAfterTheFirstAllocateNothing) {
  const auto [nelec, threads] = GetParam();
  const generated_testing::GeneratedSystem generated{
      "walkers", generated_testing::described(nelec, nelec / 2, {1, 2, 1}, 5, 5, 5), generated_testing::Layout::cloud, 4};
  const generated_testing::FaceSystem f = generated_testing::face_system(generated);
  constexpr std::int32_t count = 6;
  const auto n = static_cast<std::size_t>(nelec);
  const auto nparam = static_cast<std::size_t>(f.system.parameter_count());
  jastrow::Walkers walkers(f.system, count, threads);
  std::vector<double> positions;
  for (std::int32_t k = 0; k < count; ++k) positions.insert(positions.end(), f.positions.begin(), f.positions.end());
  std::vector<jastrow::Terms> terms(count);
  std::vector<double> gradient(count * 3 * n), laplacian(count * n), r(3 * count), ratio(count), move_gradient(3 * count),
      move_laplacian(count), out(positions.size());
  std::vector<double> value(count * nparam), parameter_gradient(count * nparam * 3 * n),
      parameter_laplacian(count * nparam * n), kinetic(count * nparam);
  const std::unique_ptr<bool[]> mask(new bool[count]);
  const auto step = [&](std::size_t s) {
    const auto i = static_cast<std::int32_t>((7 * s) % n);
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t x = 0; x < 3; ++x) r[3 * k + x] = positions[(k * n + static_cast<std::size_t>(i)) * 3 + x] + 0.01 * static_cast<double>(x + 1);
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
  everything(0);
  everything(1);
  const std::size_t before = counted_allocations::count;
  for (std::size_t s = 2; s < 12; ++s) step(s);
  everything(12);
  EXPECT_EQ(counted_allocations::count - before, 0u);

  const auto alone = [&](std::int32_t k) {
    walkers.walker(k).parameter_derivatives(std::span(value).first(nparam), std::span(parameter_gradient).first(nparam * 3 * n),
                                            std::span(parameter_laplacian).first(nparam * n), std::span(kinetic).first(nparam));
  };
  std::size_t separate = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    alone(k);
    const std::size_t before_one = counted_allocations::count;
    alone(k);
    separate += counted_allocations::count - before_one;
  }
  const std::size_t before_all = counted_allocations::count;
  walkers.parameter_derivatives(value, parameter_gradient, parameter_laplacian, kinetic);
  EXPECT_EQ(counted_allocations::count - before_all, separate);
}

INSTANTIATE_TEST_SUITE_P(SizesAndThreads, WalkersAllocationTest,
                         ::testing::Combine(::testing::Values(1, 10, 100), ::testing::Values(1, 4)));

}  // namespace
