// An ensemble of walkers against `count` separate evaluators given the same calls: every
// answer the same to the last bit, on one thread and on several (more parts than walkers
// and parts of unequal sizes included), on the example systems and generated ones; a
// refused call changes no walker and names the walker at fault; ensembles on threads of
// their own give the sequential answers (run under ThreadSanitizer too).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jastrow/jastrow.hpp"
#include "tests/face_answers.hpp"
#include "tests/face_system.hpp"

namespace {

using ::testing::HasSubstr;

using testing_support::Answers;

/// The script both sides follow: walker k starts at the system's positions displaced by a
/// little that depends on k; step s proposes electron (3 s) mod n of every walker near its
/// starting point, by ratio or ratio_gradient, and accepts it in the walkers of a pattern
/// that changes with s.
struct Script {
  std::vector<double> positions;  ///< one walker's starting positions
  std::int32_t count;
  std::int32_t electrons;
  std::int32_t steps = 9;

  std::vector<double> start(std::int32_t k) const {
    std::vector<double> p = positions;
    for (std::size_t n = 0; n < p.size(); ++n) p[n] += 0.013 * k * std::sin(1.7 * static_cast<double>(n) + k);
    return p;
  }
  std::int32_t electron(std::int32_t s) const { return (3 * s) % electrons; }
  std::vector<double> point(std::int32_t s, std::int32_t k) const {
    const std::vector<double> p = start(k);
    const auto i = static_cast<std::size_t>(electron(s));
    return {p[3 * i] + 0.3 * std::cos(s + 0.5 * k), p[3 * i + 1] - 0.2 * std::sin(2.0 * s + k), p[3 * i + 2] + 0.1 * k};
  }
  bool accepted(std::int32_t s, std::int32_t k) const { return (s + k) % 3 != 0; }
  bool with_gradient(std::int32_t s) const { return s % 2 == 1; }
  /// The parameters set half-way: the system's, scaled a little.
  std::vector<double> parameters(const jastrow::System& system) const {
    std::vector<double> p = system.coefficients();
    for (std::size_t n = 0; n < p.size(); ++n) p[n] *= 1.0 + 0.01 * static_cast<double>(n % 5);
    return p;
  }
};

/// The script on an ensemble.
Answers on_ensemble(jastrow::Walkers& walkers, const Script& script) {
  Answers a;
  std::vector<double> all;
  for (std::int32_t k = 0; k < script.count; ++k) {
    const std::vector<double> p = script.start(k);
    all.insert(all.end(), p.begin(), p.end());
  }
  walkers.set_positions(all);
  const auto keep_evaluations = [&] {
    const jastrow::Evaluations e = walkers.evaluate();
    for (const jastrow::Terms& t : e.terms) a.keep(t);
    a.keep(e.gradient);
    a.keep(e.laplacian);
  };
  keep_evaluations();
  for (std::int32_t s = 0; s < script.steps; ++s) {
    std::vector<double> r;
    for (std::int32_t k = 0; k < script.count; ++k) {
      const std::vector<double> point = script.point(s, k);
      r.insert(r.end(), point.begin(), point.end());
    }
    if (script.with_gradient(s)) {
      const jastrow::Proposals p = walkers.ratio_gradient(script.electron(s), r);
      a.keep(p.ratio);
      a.keep(p.gradient);
      a.keep(p.laplacian);
    } else {
      a.keep(walkers.ratio(script.electron(s), r));
    }
    const std::unique_ptr<bool[]> mask(new bool[static_cast<std::size_t>(script.count)]);
    for (std::int32_t k = 0; k < script.count; ++k) mask[static_cast<std::size_t>(k)] = script.accepted(s, k);
    walkers.accept({mask.get(), static_cast<std::size_t>(script.count)});
    keep_evaluations();
    if (s == script.steps / 2) {
      walkers.set_parameters(script.parameters(walkers.system()));
      keep_evaluations();
    }
  }
  a.keep(walkers.positions());
  const jastrow::ParameterDerivatives d = walkers.parameter_derivatives();
  for (const auto* v : {&d.value, &d.gradient, &d.laplacian, &d.kinetic}) a.keep(*v);
  walkers.refresh();
  keep_evaluations();
  return a;
}

/// The same script on separate evaluators, answered in the ensemble's order.
Answers on_evaluators(const jastrow::System& system, const Script& script) {
  std::vector<jastrow::Evaluator> evaluators;
  for (std::int32_t k = 0; k < script.count; ++k) evaluators.emplace_back(system);
  const auto each = [&](const std::function<void(std::int32_t, jastrow::Evaluator&)>& call) {
    for (std::int32_t k = 0; k < script.count; ++k) call(k, evaluators[static_cast<std::size_t>(k)]);
  };
  Answers a;
  each([&](std::int32_t k, jastrow::Evaluator& e) { e.set_positions(script.start(k)); });
  const auto keep_evaluations = [&] {
    std::vector<jastrow::Result> results;
    each([&](std::int32_t, jastrow::Evaluator& e) { results.push_back(e.evaluate()); });
    for (const auto& r : results) a.keep(r);
    for (const auto& r : results) a.keep(r.gradient);
    for (const auto& r : results) a.keep(r.laplacian);
  };
  keep_evaluations();
  for (std::int32_t s = 0; s < script.steps; ++s) {
    const std::int32_t i = script.electron(s);
    if (script.with_gradient(s)) {
      std::vector<jastrow::Proposal> proposals;
      each([&](std::int32_t k, jastrow::Evaluator& e) {
        const std::vector<double> point = script.point(s, k);
        proposals.push_back(e.ratio_gradient(i, std::span<const double, 3>(point.data(), 3)));
      });
      for (const auto& p : proposals) a.keep(p.ratio);
      for (const auto& p : proposals) a.keep(std::vector<double>(p.gradient.begin(), p.gradient.end()));
      for (const auto& p : proposals) a.keep(p.laplacian);
    } else {
      each([&](std::int32_t k, jastrow::Evaluator& e) {
        const std::vector<double> point = script.point(s, k);
        a.keep(e.ratio(i, std::span<const double, 3>(point.data(), 3)));
      });
    }
    each([&](std::int32_t k, jastrow::Evaluator& e) { script.accepted(s, k) ? e.accept() : e.reject(); });
    keep_evaluations();
    if (s == script.steps / 2) {
      each([&](std::int32_t, jastrow::Evaluator& e) { e.set_parameters(script.parameters(system)); });
      keep_evaluations();
    }
  }
  each([&](std::int32_t, jastrow::Evaluator& e) { a.keep(e.positions()); });
  std::vector<jastrow::ParameterDerivatives> d;
  each([&](std::int32_t, jastrow::Evaluator& e) { d.push_back(e.parameter_derivatives()); });
  for (auto member : {&jastrow::ParameterDerivatives::value, &jastrow::ParameterDerivatives::gradient,
                      &jastrow::ParameterDerivatives::laplacian, &jastrow::ParameterDerivatives::kinetic})
    for (const auto& one : d) a.keep(one.*member);
  each([&](std::int32_t, jastrow::Evaluator& e) { e.refresh(); });
  keep_evaluations();
  return a;
}

struct EnsembleCase {
  std::string name;
  std::function<generated_testing::FaceSystem()> system;
  std::int32_t count;
  std::int32_t threads;  ///< 0: the cores this process may run on
};
void PrintTo(const EnsembleCase& c, std::ostream* os) { *os << c.name; }

generated_testing::FaceSystem example(const std::string& description) {
  const jastrow::SystemFiles files =
      jastrow::read_system(description.empty() ? JASTROW_EXAMPLES_DIR : JASTROW_EXAMPLES_DIR "/water", description);
  return {files.system, files.positions};
}

generated_testing::FaceSystem generated(const std::string& name) {
  for (const auto& row : generated_testing::system_table())
    if (row.name == name) return generated_testing::face_system(row);
  throw std::invalid_argument("no generated system " + name);
}

std::vector<EnsembleCase> ensemble_cases() {
  std::vector<EnsembleCase> cases;
  const std::vector<std::pair<std::string, std::function<generated_testing::FaceSystem()>>> systems = {
      {"Fixed", [] { return example(""); }},
      {"Water", [] { return example("system.toml"); }},
      {"HydrogenChain", [] { return generated("HydrogenChain"); }},
      {"SevenElectronsFourUp", [] { return generated("SevenElectronsFourUp"); }},
      {"OneElectronOneNucleus", [] { return generated("OneElectronOneNucleus"); }},
  };
  // One thread; three threads over seven walkers (parts of 2, 2 and 3); more threads than
  // walkers; the default.
  for (const auto& [name, system] : systems)
    for (const auto& [count, threads] : std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 1}, {7, 3}, {3, 8}, {5, 0}})
      cases.push_back({name + "Count" + std::to_string(count) + "Threads" + std::to_string(threads), system, count, threads});
  return cases;
}

class Ensembles : public ::testing::TestWithParam<EnsembleCase> {};

TEST_P(Ensembles, AnswerAsEvaluatorsBitForBit) {
  const EnsembleCase& c = GetParam();
  const generated_testing::FaceSystem f = c.system();
  const Script script{f.positions, c.count, f.system.electrons()};
  jastrow::Walkers walkers(f.system, c.count, c.threads);
  EXPECT_EQ(walkers.count(), c.count);
  EXPECT_GE(walkers.threads(), 1);
  EXPECT_LE(walkers.threads(), c.count);
  if (c.threads > 0) {
    EXPECT_EQ(walkers.threads(), std::min(c.threads, c.count));
  }
  const Answers expected = on_evaluators(f.system, script);
  EXPECT_EQ(on_ensemble(walkers, script), expected);
  // Walker k is an evaluator of its own: a call on it answers what the ensemble's walker
  // answered, and the ensemble's next call sees the change.
  const std::vector<double> all = walkers.positions();
  const std::size_t per_walker = 3 * static_cast<std::size_t>(f.system.electrons());
  jastrow::Evaluator& last = walkers.walker(c.count - 1);
  EXPECT_EQ(last.positions(), std::vector<double>(all.end() - static_cast<std::ptrdiff_t>(per_walker), all.end()));
  std::vector<double> moved = last.positions();
  moved[0] += 0.25;
  last.set_positions(moved);
  const jastrow::Evaluations e = walkers.evaluate();
  EXPECT_EQ(std::bit_cast<std::uint64_t>(e.terms.back().total), std::bit_cast<std::uint64_t>(last.evaluate().total));
}

INSTANTIATE_TEST_SUITE_P(, Ensembles, ::testing::ValuesIn(ensemble_cases()),
                         [](const auto& row) { return row.param.name; });

/// Everything a walker holds, as bits: its positions, its pending proposal's ratio (or a
/// mark for none), its parameters and its evaluation.
Answers state_of(jastrow::Walkers& walkers) {
  Answers a;
  for (std::int32_t k = 0; k < walkers.count(); ++k) {
    jastrow::Evaluator& e = walkers.walker(k);
    a.keep(e.has_positions() ? e.positions() : std::vector<double>{-1.0});
    const std::optional<double> pending = e.pending_ratio();
    a.keep(pending ? *pending : -1.0);
    a.keep(e.parameters());
    if (e.has_positions()) {
      const jastrow::Result r = e.evaluate();
      a.keep(r);
      a.keep(r.gradient);
      a.keep(r.laplacian);
    }
  }
  return a;
}

struct Refusal {
  const char* name;
  std::function<void(jastrow::Walkers&)> call;
  const char* message;
  bool usage;  ///< a UsageError (otherwise an InputError)
  /// What the case does to a walker of its own before the state it must keep is taken.
  std::function<void(jastrow::Walkers&)> prepare = [](jastrow::Walkers&) {};
  /// The end of the message, where the middle is the value refused.
  const char* message_end = "";
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

constexpr std::int32_t kCount = 6;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// Points for electron 2 of every walker of the fixed system (10 electrons).
std::vector<double> points(std::int32_t count = kCount) {
  std::vector<double> r;
  for (std::int32_t k = 0; k < count; ++k) r.insert(r.end(), {0.1 * k, -0.2, 0.3 + 0.05 * k});
  return r;
}

const Refusal kRefusals[] = {
    {"PositionNotFinite",
     [](jastrow::Walkers& w) {
       std::vector<double> p = w.positions();
       p[(4 * 10 + 3) * 3 + 1] = kNaN;
       w.set_positions(p);
     },
     "positions: expected finite coordinates, found coordinate y of electron 3 of walker 4 = nan", false},
    {"PositionsOfTheWrongLength", [](jastrow::Walkers& w) { w.set_positions(std::vector<double>(30 * kCount - 1)); },
     "positions: expected 180 values, found 179 values", false},
    {"ProposalNotFinite",
     [](jastrow::Walkers& w) {
       std::vector<double> r = points();
       r[3 * 5 + 2] = kInf;
       w.ratio(2, r);
     },
     "proposal: expected finite coordinates, found coordinate z of walker 5 = inf", false},
    {"ProposalWithGradientNotFinite",
     [](jastrow::Walkers& w) {
       std::vector<double> r = points();
       r[3 * 1] = -kInf;
       w.ratio_gradient(2, r);
     },
     "proposal: expected finite coordinates, found coordinate x of walker 1 = -inf", false},
    {"ProposalOfAnElectronOutOfRange", [](jastrow::Walkers& w) { w.ratio(10, points()); },
     "proposal: expected an electron 0..9, found electron 10", false},
    {"ProposalsOfTheWrongLength", [](jastrow::Walkers& w) { w.ratio(1, points(kCount - 1)); },
     "proposals: expected 18 values, found 15 values", false},
    {"RatioIntoStorageOfTheWrongLength",
     [](jastrow::Walkers& w) {
       std::vector<double> ratio(kCount + 1);
       w.ratio(1, points(), ratio);
     },
     "ratio: expected 6 values, found 7 values", false},
    {"MaskOfTheWrongLength",
     [](jastrow::Walkers& w) {
       const bool mask[kCount - 1] = {};
       w.accept(mask);
     },
     "mask: expected 6 values, found 5 values", false},
    {"AcceptingAWalkerWithoutAProposal",
     [](jastrow::Walkers& w) {
       const bool mask[kCount] = {true, false, false, true, true, false};
       w.accept(mask);
     },
     "accept: expected a pending proposal, found none for walker 3", true,
     [](jastrow::Walkers& w) { w.walker(3).reject(); }},
    {"AcceptingARatioThatIsNotFinite",
     [](jastrow::Walkers& w) {
       const bool mask[kCount] = {true, true, true, true, true, false};
       w.accept(mask);
     },
     "accept: expected a proposal whose ratio is finite and positive, found ", true,
     [](jastrow::Walkers& w) {
       // An electron-electron coefficient near the largest double: a move changes J by more
       // than a double's exponential holds.
       jastrow::Evaluator& e = w.walker(4);
       std::vector<double> p = e.parameters();
       p[static_cast<std::size_t>(w.system().description().electron_nucleus_order + 1) *
         static_cast<std::size_t>(w.system().types())] = 1e300;
       e.set_parameters(p);
       const std::vector<double> r = points();
       e.ratio(2, std::span<const double, 3>(r.data() + 3 * 4, 3));
     },
     " for walker 4"},
    {"ParametersNotFinite",
     [](jastrow::Walkers& w) {
       std::vector<double> p = w.system().coefficients();
       p[3] = kNaN;
       w.set_parameters(p);
     },
     "parameters: expected finite values, found parameters[3] = nan", false},
    {"DerivativesIntoWrongLength",
     [](jastrow::Walkers& w) {
       std::vector<jastrow::Terms> terms(kCount);
       std::vector<double> gradient(30 * kCount), laplacian(10 * kCount + 1);
       w.evaluate(terms, gradient, laplacian);
     },
     "laplacian: expected 60 values, found 61 values", false},
    {"NoSuchWalker", [](jastrow::Walkers& w) { w.walker(kCount); }, "walker: expected a walker 0..5, found walker 6",
     false},
};

class EnsembleRefusals : public ::testing::TestWithParam<Refusal> {};

// The ensemble stands with positions set, an accepted move behind it and a proposal
// pending in every walker: a refused call leaves all of it as it was, the pending
// proposals included.
TEST_P(EnsembleRefusals, NameTheFaultChangeNoWalker) {
  const Refusal& refusal = GetParam();
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  jastrow::Walkers walkers(files.system, kCount, 3);
  std::vector<double> all;
  for (std::int32_t k = 0; k < kCount; ++k) {
    all.insert(all.end(), files.positions.begin(), files.positions.end());
    all[static_cast<std::size_t>(30 * k)] += 0.1 * k;
  }
  walkers.set_positions(all);
  walkers.ratio(5, points());
  const bool mask[kCount] = {true, true, false, true, false, true};
  walkers.accept(mask);
  walkers.ratio_gradient(2, points());
  refusal.prepare(walkers);
  const Answers before = state_of(walkers);
  try {
    refusal.call(walkers);
    FAIL() << "no error";
  } catch (const jastrow::Error& error) {
    EXPECT_THAT(error.what(), ::testing::StartsWith(refusal.message));
    EXPECT_THAT(error.what(), ::testing::EndsWith(refusal.message_end));
    EXPECT_EQ(dynamic_cast<const jastrow::UsageError*>(&error) != nullptr, refusal.usage) << error.what();
    if (!refusal.usage) {
      EXPECT_NE(dynamic_cast<const jastrow::InputError*>(&error), nullptr) << error.what();
    }
  }
  EXPECT_EQ(state_of(walkers), before);
}

INSTANTIATE_TEST_SUITE_P(, EnsembleRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.name); });

// A refused acceptance changes no walker: the walkers before the one at fault are not
// accepted, and every pending proposal stays pending.
TEST(RefusedCalls, AnAcceptanceRefusedForOneWalkerAcceptsNoneOfThem) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  jastrow::Walkers walkers(files.system, kCount, 2);
  std::vector<double> all;
  for (std::int32_t k = 0; k < kCount; ++k) all.insert(all.end(), files.positions.begin(), files.positions.end());
  walkers.set_positions(all);
  walkers.ratio(2, points());
  walkers.walker(4).reject();
  const Answers before = state_of(walkers);
  const bool mask[kCount] = {true, true, true, true, true, true};
  EXPECT_THROW(walkers.accept(mask), jastrow::UsageError);
  EXPECT_EQ(state_of(walkers), before);
}

TEST(RefusedCalls, ACallBeforeAWalkerHasPositionsNamesTheWalker) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  jastrow::Walkers walkers(files.system, 3, 2);
  EXPECT_TRUE(walkers.positions().empty());
  walkers.walker(0).set_positions(files.positions);
  walkers.walker(2).set_positions(files.positions);
  EXPECT_TRUE(walkers.positions().empty());
  const Answers before = state_of(walkers);
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { walkers.evaluate(); }, [&] { walkers.ratio(0, points(3)); }, [&] { walkers.refresh(); },
           [&] { walkers.parameter_derivatives(); }, [&] {
             std::vector<double> out(90);
             walkers.positions(out);
           }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const jastrow::UsageError& error) {
      EXPECT_STREQ(error.what(), "evaluator: expected positions set by set_positions, found none for walker 1");
    }
    EXPECT_EQ(state_of(walkers), before);
  }
}

TEST(RefusedCalls, AnEnsembleNeedsAWalkerAndThreadsOfZeroOrMore) {
  const jastrow::System system = jastrow::read_system(JASTROW_EXAMPLES_DIR).system;
  EXPECT_THAT([&] { jastrow::Walkers(system, 0); },
              ::testing::ThrowsMessage<jastrow::InputError>(HasSubstr("Walkers: expected a count of walkers >= 1, found 0")));
  EXPECT_THAT([&] { jastrow::Walkers(system, 4, -1); },
              ::testing::ThrowsMessage<jastrow::InputError>(HasSubstr("Walkers: expected threads >= 0")));
}

// Several ensembles, each on a pool of its own and driven from a thread of its own, give
// what each gives alone. (scripts/run-thread-sanitized-tests.sh runs this suite under
// ThreadSanitizer.)
TEST(WalkerEnsembles, SeveralOnThreadsOfTheirOwnGiveTheSequentialAnswers) {
  const std::vector<generated_testing::FaceSystem> systems = {example(""), example("system.toml"),
                                                              generated("SevenElectronsFourUp")};
  std::vector<Answers> sequential;
  for (const auto& f : systems) {
    jastrow::Walkers walkers(f.system, 5, 1);
    sequential.push_back(on_ensemble(walkers, Script{f.positions, 5, f.system.electrons()}));
  }
  std::vector<Answers> threaded(systems.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < systems.size(); ++t)
    threads.emplace_back([&, t] {
      jastrow::Walkers walkers(systems[t].system, 5, 3);
      threaded[t] = on_ensemble(walkers, Script{systems[t].positions, 5, systems[t].system.electrons()});
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < systems.size(); ++t) EXPECT_EQ(threaded[t], sequential[t]) << "ensemble " << t;
}

// A pool's threads sleep once they have waited long enough for the next call, and are
// woken by it.
TEST(WalkerEnsembles, CallsAfterThePoolHasGoneToSleepAreAnswered) {
  const generated_testing::FaceSystem f = example("system.toml");
  const Script script{f.positions, 4, f.system.electrons()};
  jastrow::Walkers walkers(f.system, 4, 4);
  const Answers expected = on_evaluators(f.system, script);
  EXPECT_EQ(on_ensemble(walkers, script), expected);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  walkers.set_parameters(f.system.coefficients());  // as they were before the script
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(on_ensemble(walkers, script), expected);
}

}  // namespace
