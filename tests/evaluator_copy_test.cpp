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
#include "tests/face_answers.hpp"
#include "tests/face_system.hpp"
#include "tests/generated_system.hpp"

namespace {

using ::testing::HasSubstr;

using testing_support::Answers;

/// Electron i of `positions` displaced by a little that depends on `s`.
std::array<double, 3> near(const std::vector<double>& positions, std::int32_t i, std::int32_t s) {
  const auto at = 3 * static_cast<std::size_t>(i);
  return {positions[at] + 0.21 * std::cos(1.3 * s), positions[at + 1] - 0.17 * std::sin(0.7 * s + 1),
          positions[at + 2] + 0.05 * (s % 3)};
}

/// A walk's calls and every answer: proposals of the three kinds, acceptances and rejections,
/// the evaluation, one electron's derivatives, the parameter derivatives and the
/// reference three-body derivatives. It starts with the parameter derivatives (which read
/// the three-body products where the state says they hold the current tables), or by
/// accepting the pending proposal, so that a pending one is part of what is compared.
Answers walk(jastrow::Evaluator& e, const std::vector<double>& positions) {
  Answers a;
  if (e.pending_ratio()) {
    a.keep(*e.pending_ratio());
    e.accept();
  } else {
    a.keep(e.parameter_derivatives().kinetic);
  }
  const std::int32_t n = e.electrons();
  for (std::int32_t s = 0; s < 12; ++s) {
    const std::int32_t i = (5 * s) % n;
    if (s % 3 == 0) {
      a.keep(e.ratio(i, near(positions, i, s)));
    } else if (s % 3 == 1) {
      const jastrow::GradientProposal p = e.ratio_and_gradient(i, near(positions, i, s));
      a.keep(p.ratio);
      for (const double g : p.gradient) a.keep(g);
    } else {
      const jastrow::Proposal p = e.ratio_gradient(i, near(positions, i, s));
      a.keep(p.ratio);
      for (const double g : p.gradient) a.keep(g);
      a.keep(p.laplacian);
    }
    if (s % 4 == 3)
      e.reject();
    else
      e.accept();
    const std::array<double, 4> d = e.electron_derivatives((i + 1) % n);
    for (const double v : d) a.keep(v);
    if (s % 5 == 0) {
      const jastrow::Result r = e.evaluate();
      a.keep(r);
      a.keep(r.gradient);
      a.keep(r.laplacian);
    }
  }
  const jastrow::ParameterDerivatives p = e.parameter_derivatives();
  a.keep(p.value);
  a.keep(p.gradient);
  a.keep(p.laplacian);
  a.keep(p.kinetic);
  a.keep(e.een_derivatives(jastrow::Form::reference));
  a.keep(e.evaluate());
  a.keep(e.positions());
  return a;
}

struct Fixture {
  generated_testing::GeneratedSystem generated{
      "copies", generated_testing::described(7, 3, {1, 2, 1}, 4, 3, 4), generated_testing::Layout::cloud, 11};
  generated_testing::FaceSystem f = generated_testing::face_system(generated);
  /// The parameters shifted a little: another set of the same system.
  std::vector<double> other_parameters() const {
    std::vector<double> p = f.system.coefficients();
    for (std::size_t k = 0; k < p.size(); ++k) p[k] += 0.003 * static_cast<double>(k % 7);
    return p;
  }
  std::vector<double> elsewhere() const {
    std::vector<double> p = f.positions;
    for (std::size_t k = 0; k < p.size(); ++k) p[k] += 0.4 * std::sin(static_cast<double>(k));
    return p;
  }
};

/// The states a walk leaves an evaluator in, each made from a fresh evaluator.
struct State {
  const char* name;
  std::function<void(jastrow::Evaluator&, const Fixture&)> make;
};

const std::vector<State>& states() {
  static const std::vector<State> all = {
      {"no positions", [](jastrow::Evaluator&, const Fixture&) {}},
      {"positions set, nothing built", [](jastrow::Evaluator& e, const Fixture& x) { e.set_positions(x.f.positions); }},
      {"evaluated",
       [](jastrow::Evaluator& e, const Fixture& x) {
         e.set_positions(x.f.positions);
         e.evaluate();
         e.een_derivatives(jastrow::Form::reference);
         e.parameter_derivatives();
       }},
      {"moves accepted since the evaluation",
       [](jastrow::Evaluator& e, const Fixture& x) {
         e.set_positions(x.f.positions);
         e.evaluate();
         for (std::int32_t i = 0; i < e.electrons(); ++i) {
           e.ratio_gradient(i, near(x.f.positions, i, 40 + i));
           e.accept();
         }
       }},
      {"a proposal pending",
       [](jastrow::Evaluator& e, const Fixture& x) {
         e.set_positions(x.f.positions);
         e.ratio_gradient(2, near(x.f.positions, 2, 9));
         e.accept();
         e.ratio(4, near(x.f.positions, 4, 3));
       }},
      {"a proposal of the ratio and the gradient pending (its Laplacian left to the acceptance)",
       [](jastrow::Evaluator& e, const Fixture& x) {
         e.set_positions(x.f.positions);
         e.evaluate();
         e.ratio_and_gradient(5, near(x.f.positions, 5, 7));
       }},
      {"other parameters",
       [](jastrow::Evaluator& e, const Fixture& x) {
         e.set_positions(x.f.positions);
         e.evaluate();
         e.set_parameters(x.other_parameters());
         e.ratio_gradient(1, near(x.f.positions, 1, 5));
         e.accept();
       }},
  };
  return all;
}

/// An evaluator that stood elsewhere: other positions, other parameters, moves accepted,
/// a proposal of its own pending, with every derivative (so that a copy that kept its
/// flags would take the original's partial proposal for a whole one).
void stand_elsewhere(jastrow::Evaluator& e, const Fixture& x) {
  e.set_positions(x.elsewhere());
  e.evaluate();
  e.set_parameters(x.other_parameters());
  e.ratio_gradient(0, near(x.elsewhere(), 0, 2));
  e.accept();
  e.parameter_derivatives();
  e.ratio_gradient(3, near(x.elsewhere(), 3, 1));
}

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
  const jastrow::Description d = x.f.system.description();
  const auto with = [&](const std::function<void(jastrow::Description&, std::vector<double>&)>& change) {
    jastrow::Description other = d;
    std::vector<double> nuclear = x.f.system.nuclear_positions();
    change(other, nuclear);
    std::vector<double> coefficients(static_cast<std::size_t>(jastrow::parameter_count(other)), 0.01);
    return jastrow::System(other, nuclear, coefficients);
  };
  const struct {
    const char* name;
    jastrow::System system;
    const char* found;
  } cases[] = {
      {"more electrons", with([](jastrow::Description& o, std::vector<double>&) { o.electrons += 1; }),
       "found one of 8 electrons"},
      {"another spin", with([](jastrow::Description& o, std::vector<double>&) { o.spin_up = 2; }),
       "found one of 2 spin-up electrons, against this one's 3"},
      {"another kappa", with([](jastrow::Description& o, std::vector<double>&) { o.kappa = 0.5; }),
       "found one of kappa 0.5, against this one's"},
      {"other orders", with([](jastrow::Description& o, std::vector<double>&) { o.three_body_order = 3; }),
       "and orders 4, 3, 3"},
      {"other nuclear positions", with([](jastrow::Description&, std::vector<double>& p) { p[4] += 0.1; }),
       "found one of other nuclear positions"},
  };
  for (const auto& c : cases) {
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
