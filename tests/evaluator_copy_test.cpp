// The copy of an evaluator (Evaluator::copy_from and the copy constructor): a copy then
// the same calls answers with the bits the original gives, from every state a walk leaves
// an evaluator in (fresh positions and their evaluation, moves accepted since, a proposal
// of either kind pending, other parameters, no positions yet), into an evaluator that stood elsewhere; a
// copy into an evaluator of another system is refused and changes nothing; a copy into an
// evaluator that has held the same shapes allocates nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jastrow/jastrow.hpp"
#include "tests/counted_allocations.hpp"
#include "tests/evaluator_states.hpp"

namespace {

using ::testing::HasSubstr;

using evaluator_states::Answers;
using evaluator_states::Fixture;
using evaluator_states::near;
using evaluator_states::stand_elsewhere;
using evaluator_states::State;
using evaluator_states::states;
using evaluator_states::walk;

TEST(EvaluatorCopy, ACopyAnswersTheSameCallsWithTheOriginalsBits) {
  const Fixture x;
  for (const State& state : states()) {
    for (const bool constructed : {false, true}) {
      jastrow::Evaluator original(x.f.system);
      state.make(original, x);
      jastrow::Evaluator target(x.f.system);
      stand_elsewhere(target, x);
      if (constructed)
        target = jastrow::Evaluator(original);
      else
        target.copy_from(original);
      EXPECT_EQ(target.has_positions(), original.has_positions()) << state.name;
      EXPECT_EQ(target.parameters(), original.parameters()) << state.name;
      EXPECT_EQ(target.pending_ratio(), original.pending_ratio()) << state.name;
      if (!original.has_positions()) {
        target.set_positions(x.f.positions);
        original.set_positions(x.f.positions);
      }
      // The copy first, so that the original's later calls cannot be what the copy reads.
      const Answers copied = walk(target, x.f.positions);
      EXPECT_EQ(copied, walk(original, x.f.positions)) << state.name << (constructed ? ", constructed" : ", copied into");
    }
  }
}

TEST(EvaluatorCopy, ACopyOfAnotherSystemIsRefusedAndChangesNothing) {
  const Fixture x;
  for (const evaluator_states::OtherSystem& c : evaluator_states::other_systems(x)) {
    jastrow::Evaluator other(c.system);
    other.set_positions(c.system.electrons() == x.f.system.electrons() ? x.f.positions
                                                                        : std::vector<double>(3 * 8, 0.5));
    jastrow::Evaluator target(x.f.system), untouched(x.f.system);
    stand_elsewhere(target, x);
    stand_elsewhere(untouched, x);
    try {
      target.copy_from(other);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const jastrow::UsageError& error) {
      EXPECT_THAT(error.what(), HasSubstr("evaluator copy: expected an evaluator of this evaluator's system"))
          << c.name;
      EXPECT_THAT(error.what(), HasSubstr(c.found)) << c.name;
    }
    EXPECT_EQ(walk(target, x.elsewhere()), walk(untouched, x.elsewhere())) << c.name;
  }
}

TEST(EvaluatorCopy, ACopyIntoAnEvaluatorOfTheSameShapesAllocatesNothing) {
  const Fixture x;
  for (const State& state : states()) {
    jastrow::Evaluator original(x.f.system);
    state.make(original, x);
    jastrow::Evaluator target(x.f.system);
    target.copy_from(original);
    stand_elsewhere(target, x);  // its own state again, in the storage it has
    target.copy_from(original);  // shapes it as the original, once more
    const std::size_t before = counted_allocations::count;
    target.copy_from(original);
    EXPECT_EQ(counted_allocations::count - before, 0u) << state.name;
  }
  // A branching walk's case: a walker's state copied into a spare one that moved on
  // elsewhere from the same kind of state.
  jastrow::Evaluator parent(x.f.system), spare(x.f.system);
  const State& moved = states()[3];
  moved.make(parent, x);
  moved.make(spare, x);
  for (std::int32_t i = 0; i < spare.electrons(); ++i) {
    spare.ratio_gradient(i, near(x.elsewhere(), i, i));
    spare.accept();
  }
  const std::size_t before = counted_allocations::count;
  spare.copy_from(parent);
  EXPECT_EQ(counted_allocations::count - before, 0u);
}

}  // namespace
