#pragma once
// The states a walk leaves an evaluator in, and a walk of calls that records every answer:
// what the tests of an evaluator's copy and of its state as bytes compare, the original's
// answers against those of the evaluator made from it. The states' proposals move
// electrons up to 5: the systems have at least 6 electrons.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "jastrow/jastrow.hpp"
#include "tests/face_answers.hpp"
#include "tests/face_system.hpp"
#include "tests/generated_system.hpp"

namespace evaluator_states {

using testing_support::Answers;

/// Electron i of `positions` displaced by a little that depends on `s`.
inline std::array<double, 3> near(const std::vector<double>& positions, std::int32_t i, std::int32_t s) {
  const auto at = 3 * static_cast<std::size_t>(i);
  return {positions[at] + 0.21 * std::cos(1.3 * s), positions[at + 1] - 0.17 * std::sin(0.7 * s + 1),
          positions[at + 2] + 0.05 * (s % 3)};
}

/// A walk's calls and every answer: proposals of the three kinds, acceptances and rejections,
/// the evaluation, one electron's derivatives, the parameter derivatives and the
/// reference three-body derivatives. It starts with the parameter derivatives (which read
/// the three-body products where the state says they hold the current tables), or by
/// accepting the pending proposal, so that a pending one is part of what is compared.
inline Answers walk(jastrow::Evaluator& e, const std::vector<double>& positions) {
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

/// The system the copies are made of: three nuclei of two types, orders below the usual.
inline generated_testing::GeneratedSystem copied_system() {
  return {"copies", generated_testing::described(7, 3, {1, 2, 1}, 4, 3, 4), generated_testing::Layout::cloud, 11};
}

/// A change of a system's description and nuclear positions.
using SystemChange = std::function<void(jastrow::Description&, std::vector<double>&)>;

/// A system, its positions elsewhere and other parameters. Each fixture makes its System
/// anew: two fixtures of one generated system describe the same system in separate objects.
struct Fixture {
  explicit Fixture(const generated_testing::GeneratedSystem& g = copied_system())
      : generated(g), f(generated_testing::face_system(g)) {}
  generated_testing::GeneratedSystem generated;
  generated_testing::FaceSystem f;
  /// The parameters shifted a little: another set of the same system.
  std::vector<double> other_parameters() const {
    std::vector<double> p = f.system.coefficients();
    for (std::size_t k = 0; k < p.size(); ++k) p[k] += 0.003 * static_cast<double>(k % 7);
    return p;
  }
  /// Another system: this one's description and nuclear positions changed by `change`,
  /// with coefficients of its count.
  jastrow::System changed(const SystemChange& change) const {
    jastrow::Description other = f.system.description();
    std::vector<double> nuclear = f.system.nuclear_positions();
    change(other, nuclear);
    std::vector<double> coefficients(static_cast<std::size_t>(jastrow::parameter_count(other)), 0.01);
    return jastrow::System(other, nuclear, coefficients);
  }
  std::vector<double> elsewhere() const {
    std::vector<double> p = f.positions;
    for (std::size_t k = 0; k < p.size(); ++k) p[k] += 0.4 * std::sin(static_cast<double>(k));
    return p;
  }
};

/// A system other than a fixture's, and what the message that refuses it says it is.
struct OtherSystem {
  const char* name;
  jastrow::System system;
  const char* found;
};

/// Systems that differ from the fixture's in one way each: the counts, the spins, kappa,
/// the orders, the names of the nucleus types, or the nuclear positions alone.
inline std::vector<OtherSystem> other_systems(const Fixture& x) {
  const auto with = [&](const SystemChange& change) { return x.changed(change); };
  return {
      {"more electrons", with([](jastrow::Description& o, std::vector<double>&) { o.electrons += 1; }),
       "found one of 8 electrons"},
      {"another spin", with([](jastrow::Description& o, std::vector<double>&) { o.spin_up = 2; }),
       "found one of 2 spin-up electrons, against this one's 3"},
      {"another kappa", with([](jastrow::Description& o, std::vector<double>&) { o.kappa = 0.5; }),
       "found one of kappa 0.5, against this one's"},
      {"other orders", with([](jastrow::Description& o, std::vector<double>&) { o.three_body_order = 3; }),
       "and orders 4, 3, 3"},
      {"names of its nucleus types", with([](jastrow::Description& o, std::vector<double>&) { o.elements = {"H", "Li"}; }),
       "found one of other names of its nucleus types"},
      {"other nuclear positions", with([](jastrow::Description&, std::vector<double>& p) { p[4] += 0.1; }),
       "found one of other nuclear positions"},
  };
}

/// The states a walk leaves an evaluator in, each made from a fresh evaluator.
struct State {
  const char* name;
  std::function<void(jastrow::Evaluator&, const Fixture&)> make;
};

inline const std::vector<State>& states() {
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
inline void stand_elsewhere(jastrow::Evaluator& e, const Fixture& x) {
  e.set_positions(x.elsewhere());
  e.evaluate();
  e.set_parameters(x.other_parameters());
  e.ratio_gradient(0, near(x.elsewhere(), 0, 2));
  e.accept();
  e.parameter_derivatives();
  e.ratio_gradient(3, near(x.elsewhere(), 3, 1));
}

}  // namespace evaluator_states
