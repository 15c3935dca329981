// One-electron moves allocate nothing: once the first proposal has shaped the move's
// scratch for the system's sizes, proposals (of the ratio alone or with the gradient),
// acceptances, rejections and the evaluation answered after an acceptance all run in the
// storage the evaluator already has.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jastrow/jastrow.hpp"
#include "tests/counted_allocations.hpp"
#include "tests/face_system.hpp"
#include "tests/generated_system.hpp"

namespace {

class MoveAllocationTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(MoveAllocationTest, ProposalsAndAcceptancesAllocateNothing) {
  const std::int32_t nelec = GetParam();
  const generated_testing::GeneratedSystem generated{
      "moves", generated_testing::described(nelec, nelec / 2, {1, 2, 1}, 5, 5, 5), generated_testing::Layout::cloud, 3};
  const generated_testing::FaceSystem f = generated_testing::face_system(generated);
  jastrow::Evaluator evaluator(f.system);
  evaluator.set_positions(f.positions);
  std::vector<double> gradient(3 * static_cast<std::size_t>(nelec)), laplacian(static_cast<std::size_t>(nelec));
  const auto position = [&](std::size_t i, double shift) {
    return std::array<double, 3>{f.positions[3 * i] + shift, f.positions[3 * i + 1] - shift, f.positions[3 * i + 2]};
  };
  evaluator.ratio_gradient(0, position(0, 0.1));
  evaluator.accept();

  const std::size_t before = counted_allocations::count;
  for (std::size_t step = 0; step < 20; ++step) {
    const std::size_t i = (7 * step) % static_cast<std::size_t>(nelec);
    const double shift = step % 2 == 0 ? 0.05 : -0.05;
    if (step % 3 == 0)
      evaluator.ratio_gradient(static_cast<std::int32_t>(i), position(i, shift));
    else
      evaluator.ratio(static_cast<std::int32_t>(i), position(i, shift));
    if (step % 4 == 3) {
      evaluator.reject();
      continue;
    }
    evaluator.accept();
    evaluator.evaluate(gradient, laplacian);
  }
  EXPECT_EQ(counted_allocations::count - before, 0u);
}

INSTANTIATE_TEST_SUITE_P(, MoveAllocationTest, ::testing::Values(1, 10, 100),
                         [](const ::testing::TestParamInfo<std::int32_t>& electrons) {
                           return std::to_string(electrons.param) + "_electrons";
                         });

}  // namespace
