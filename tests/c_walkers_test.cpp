// The C interface's walker ensembles against the C++ face's: the same numbers bit for bit
// from every call, walker handles that reach the ensemble's own evaluators, and every
// refusal a status and the message of the C++ face, naming the walker at fault.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "jastrow.h"
#include "jastrow/jastrow.hpp"

namespace {

// JASTROW_EXAMPLES_DIR has to be a string literal defined by the build; both faces read the same
// directory, so any difference in the numbers comes from the faces and not from the input.
const std::string water = std::string(JASTROW_EXAMPLES_DIR) + "/water";
// The refusal messages below spell this number out ("0..4", "expected 5 values, found 4 values")
// and the masks list five entries, so a change here must be carried to them. The tests also use
// walkers 2 and 3, which need a count of at least 4.
constexpr int32_t kCount = 5;

::testing::AssertionResult same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  // Sizes are compared first because the loop indexes b by the length of a.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " values against " << b.size();
  // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the
  // same bits count as equal.
  for (std::size_t n = 0; n < a.size(); ++n)
    if (std::memcmp(&a[n], &b[n], sizeof(double)) != 0)
      return ::testing::AssertionFailure() << "value " << n << ": " << a[n] << " against " << b[n];
  return ::testing::AssertionSuccess();
}

// Owns both C handles and releases them in reverse order of creation, the walkers before the
// system they were made from. When SetUp stops early, the free functions receive whatever the
// pointers then hold, null included.
struct Handles {
  jastrow_system* system = nullptr;
  jastrow_walkers* walkers = nullptr;
  ~Handles() {
    jastrow_walkers_free(walkers);
    jastrow_system_free(system);
  }
};

// GoogleTest constructs a new fixture for each test, so positions and points start empty and no
// pending proposal or error on the ensemble carries over from one test to the next.
class CWalkers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(jastrow_system_read(water.c_str(), "system.toml", &c.system), JASTROW_OK) << jastrow_errmsg();
    // The 3 is the number of threads, which the first test reads back. The C++ ensemble there is
    // given 1 in the same place, so the bits have to agree although the two are set up
    // differently.
    ASSERT_EQ(jastrow_walkers_create(c.system, kCount, 3, &c.walkers), JASTROW_OK) << jastrow_errmsg();
    // Walkers are stored one after another, each with 3 * n coordinates. Walker 0 keeps the file's
    // positions; the others are shifted by an amount that repeats every 7 values, out of step with
    // the 3 coordinates, so electrons move relative to each other. For walker 2 and v = 10 the
    // shift is 0.02 * 2 * 3 = 0.12.
    for (int32_t k = 0; k < kCount; ++k)
      for (std::size_t v = 0; v < files.positions.size(); ++v)
        positions.push_back(files.positions[v] + 0.02 * k * static_cast<double>(v % 7));
    // One proposed point per walker, three values each: walker 2 gets (0.2, -0.3, 0.4).
    for (int32_t k = 0; k < kCount; ++k) points.insert(points.end(), {0.1 * k, -0.3, 0.2 + 0.1 * k});
  }
  /// A status and, after JASTROW_OK, nothing more; otherwise the handle's message.
  ::testing::AssertionResult ok(int status) {
    if (status == JASTROW_OK) return ::testing::AssertionSuccess();
    // The text is read from the ensemble, so this helper suits only calls made on c.walkers.
    return ::testing::AssertionFailure() << status << ": " << jastrow_walkers_errmsg(c.walkers);
  }

  // Must stay declared before n and nparam, whose initialisers read it; members are initialised in
  // order of declaration.
  const jastrow::SystemFiles files = jastrow::read_system(water, "system.toml");
  const std::size_t n = static_cast<std::size_t>(files.system.electrons());
  const std::size_t nparam = static_cast<std::size_t>(files.system.parameter_count());
  Handles c;
  std::vector<double> positions, points;
};

// Both ensembles carry state from call to call, so each change made through the C face is repeated
// on cpp before the next comparison. A step added to one side alone would make every later check
// fail.
TEST_F(CWalkers, EveryCallGivesTheBitsOfTheCppEnsemble) {
  jastrow::Walkers cpp(files.system, kCount, 1);
  int32_t count = 0, threads = 0;
  ASSERT_TRUE(ok(jastrow_walkers_count(c.walkers, &count)));
  ASSERT_TRUE(ok(jastrow_walkers_threads(c.walkers, &threads)));
  EXPECT_EQ(count, kCount);
  EXPECT_EQ(threads, 3);

  ASSERT_TRUE(ok(jastrow_walkers_set_positions(c.walkers, positions.data(), positions.size())));
  cpp.set_positions(positions);
  // Compares a full evaluation of the current state, and is run again after the partial acceptance
  // and after the new parameters. The terms are compared field by field because the two faces
  // return different struct types.
  const auto evaluations = [&] {
    std::vector<jastrow_terms> terms(kCount);
    std::vector<double> gradient(kCount * 3 * n), laplacian(kCount * n);
    EXPECT_TRUE(ok(jastrow_walkers_evaluate(c.walkers, terms.data(), terms.size(), gradient.data(), gradient.size(),
                                            laplacian.data(), laplacian.size())));
    const jastrow::Evaluations e = cpp.evaluate();
    for (std::size_t k = 0; k < kCount; ++k) {
      const jastrow::Terms& t = e.terms[k];
      EXPECT_TRUE(same_bits({terms[k].ee, terms[k].en, terms[k].een, terms[k].total, terms[k].factor},
                            {t.ee, t.en, t.een, t.total, t.factor}));
    }
    EXPECT_TRUE(same_bits(gradient, e.gradient));
    EXPECT_TRUE(same_bits(laplacian, e.laplacian));
  };
  evaluations();

  // These arrays hold one electron's values per walker, hence 3 * kCount for the gradient and not
  // the kCount * 3 * n of a full evaluation.
  std::vector<double> ratio(kCount), gradient(3 * kCount), laplacian(kCount);
  ASSERT_TRUE(ok(jastrow_walkers_ratio_gradient(c.walkers, 4, points.data(), points.size(), ratio.data(), ratio.size(),
                                                gradient.data(), gradient.size(), laplacian.data(), laplacian.size())));
  const jastrow::Proposals p = cpp.ratio_gradient(4, points);
  EXPECT_TRUE(same_bits(ratio, p.ratio));
  EXPECT_TRUE(same_bits(gradient, p.gradient));
  EXPECT_TRUE(same_bits(laplacian, p.laplacian));
  // Walkers 0, 2 and 3 take the move and 1 and 4 refuse it, so the evaluation that follows covers
  // both outcomes in one ensemble.
  const bool mask[kCount] = {true, false, true, true, false};
  ASSERT_TRUE(ok(jastrow_walkers_accept(c.walkers, mask, kCount)));
  cpp.accept(mask);
  evaluations();
  ASSERT_TRUE(ok(jastrow_walkers_ratio(c.walkers, 7, points.data(), points.size(), ratio.data(), ratio.size())));
  EXPECT_TRUE(same_bits(ratio, cpp.ratio(7, points)));
  const bool all[kCount] = {true, true, true, true, true};
  ASSERT_TRUE(ok(jastrow_walkers_accept(c.walkers, all, kCount)));
  cpp.accept(all);
  std::vector<double> out(positions.size());
  ASSERT_TRUE(ok(jastrow_walkers_positions(c.walkers, out.data(), out.size())));
  EXPECT_TRUE(same_bits(out, cpp.positions()));

  std::vector<double> parameters = files.system.coefficients();
  for (double& v : parameters) v *= 1.01;
  ASSERT_TRUE(ok(jastrow_walkers_set_parameters(c.walkers, parameters.data(), parameters.size())));
  cpp.set_parameters(parameters);
  // Each walker has, for each parameter, one value, 3 * n gradient components, n Laplacians and
  // one kinetic entry.
  std::vector<double> value(kCount * nparam), d_gradient(kCount * nparam * 3 * n), d_laplacian(kCount * nparam * n),
      kinetic(kCount * nparam);
  ASSERT_TRUE(ok(jastrow_walkers_parameter_derivatives(c.walkers, value.data(), value.size(), d_gradient.data(),
                                                       d_gradient.size(), d_laplacian.data(), d_laplacian.size(),
                                                       kinetic.data(), kinetic.size())));
  const jastrow::ParameterDerivatives d = cpp.parameter_derivatives();
  EXPECT_TRUE(same_bits(value, d.value));
  EXPECT_TRUE(same_bits(d_gradient, d.gradient));
  EXPECT_TRUE(same_bits(d_laplacian, d.laplacian));
  EXPECT_TRUE(same_bits(kinetic, d.kinetic));
  ASSERT_TRUE(ok(jastrow_walkers_refresh(c.walkers)));
  cpp.refresh();
  evaluations();
}

// A walker's handle is the ensemble's own evaluator: what a call on it changes, the
// ensemble's next call sees; freeing it does nothing.
TEST_F(CWalkers, AWalkersHandleIsTheEnsemblesEvaluator) {
  ASSERT_TRUE(ok(jastrow_walkers_set_positions(c.walkers, positions.data(), positions.size())));
  jastrow_evaluator* walker = nullptr;
  ASSERT_TRUE(ok(jastrow_walkers_walker(c.walkers, 3, &walker)));
  // Starts from the file's positions, not from walker 3's shifted ones; index 5 is the z
  // coordinate of electron 1, as 5 = 1 * 3 + 2.
  std::vector<double> moved(files.positions.begin(), files.positions.end());
  moved[5] += 0.5;
  ASSERT_EQ(jastrow_evaluator_set_positions(walker, moved.data(), moved.size()), JASTROW_OK);
  // Freed before its next use on purpose: the evaluation below works only if this call leaves the
  // ensemble's evaluator alive.
  jastrow_evaluator_free(walker);
  jastrow_terms alone{};
  ASSERT_EQ(jastrow_evaluator_evaluate(walker, &alone, nullptr, 0, nullptr, 0), JASTROW_OK);
  std::vector<jastrow_terms> terms(kCount);
  ASSERT_TRUE(ok(jastrow_walkers_evaluate(c.walkers, terms.data(), terms.size(), nullptr, 0, nullptr, 0)));
  EXPECT_TRUE(same_bits({terms[3].total}, {alone.total}));
  // The two totals above come from the same evaluator and could agree on a stale number, so an
  // independent one computes the expected value from the moved positions.
  jastrow::Evaluator fresh(files.system);
  fresh.set_positions(moved);
  EXPECT_TRUE(same_bits({alone.total}, {fresh.evaluate().total}));
}

TEST_F(CWalkers, RefusalsAreStatusesWithTheMessagesOfTheCppFace) {
  std::vector<double> bad = positions;
  // Walker 2, electron 3, coordinate y, all counted from 0: with n = 10 the index would be (20 +
  // 3) * 3 + 1 = 70.
  bad[(2 * n + 3) * 3 + 1] = std::numeric_limits<double>::quiet_NaN();
  const bool mask[kCount] = {true, true, true, true, true};
  double ratio[kCount];
  jastrow_evaluator* walker = nullptr;
  jastrow_walkers* none = nullptr;
  // The rows run in order on one ensemble and depend on it: the ratio is refused until a later row
  // sets positions, and the acceptance is refused until a ratio has made a proposal. The calls are
  // stored as lambdas so that none runs before its turn.
  const struct {
    std::function<int()> call;
    int status;
    const char* message;
  } cases[] = {
      {[&] { return jastrow_walkers_evaluate(c.walkers, nullptr, 0, nullptr, 0, nullptr, 0); },
       JASTROW_INVALID_ARGUMENT, "jastrow_walkers_evaluate: expected the terms array, found a null pointer"},
      {[&] { return jastrow_walkers_ratio(c.walkers, 0, points.data(), points.size(), ratio, kCount); },
       JASTROW_USAGE_ERROR, "evaluator: expected positions set by set_positions, found none for walker 0"},
      {[&] { return jastrow_walkers_set_positions(c.walkers, bad.data(), bad.size()); }, JASTROW_INPUT_ERROR,
       "positions: expected finite coordinates, found coordinate y of electron 3 of walker 2 = nan"},
      {[&] { return jastrow_walkers_set_positions(c.walkers, positions.data(), positions.size()); }, JASTROW_OK, ""},
      {[&] { return jastrow_walkers_accept(c.walkers, mask, kCount); }, JASTROW_USAGE_ERROR,
       "accept: expected a pending proposal, found none for walker 0"},
      {[&] { return jastrow_walkers_ratio(c.walkers, 0, points.data(), points.size(), ratio, kCount); }, JASTROW_OK,
       ""},
      {[&] { return jastrow_walkers_accept(c.walkers, mask, kCount - 1); }, JASTROW_INPUT_ERROR,
       "mask: expected 5 values, found 4 values"},
      {[&] { return jastrow_walkers_walker(c.walkers, kCount, &walker); }, JASTROW_INPUT_ERROR,
       "walker: expected a walker 0..4, found walker 5"},
      {[&] { return jastrow_walkers_create(c.system, 0, 0, &none); }, JASTROW_INPUT_ERROR,
       "Walkers: expected a count of walkers >= 1, found 0"},
      {[&] { return jastrow_walkers_refresh(nullptr); }, JASTROW_INVALID_ARGUMENT,
       "jastrow_walkers_refresh: expected walkers, found a null pointer"},
  };
  // The status check makes the call, and the message is read straight after it, before another
  // call can replace it. Rows that succeed expect an empty message, so a success must also clear
  // the previous refusal.
  for (const auto& refusal : cases) {
    EXPECT_EQ(refusal.call(), refusal.status) << refusal.message;
    EXPECT_STREQ(jastrow_errmsg(), refusal.message);
  }
  // Refused calls must leave their output pointers untouched; nothing here would free a handle
  // written to none.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(walker, nullptr);
  // The last call on the ensemble (the walker out of range) left its message there too.
  EXPECT_STREQ(jastrow_walkers_errmsg(c.walkers), "walker: expected a walker 0..4, found walker 5");
  // And the refused acceptance left every proposal pending: accepting them all now works.
  EXPECT_TRUE(ok(jastrow_walkers_accept(c.walkers, mask, kCount)));
}

}  // namespace
