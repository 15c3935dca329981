// Parameters that change between evaluations and their derivatives: every derivative
// against central differences in its parameter, on the fixed system and on generated
// systems of several types and orders 1 to 8; new parameters evaluate, bit for bit, as a
// system made with them; a change rebuilds only what depends on the coefficients; and a
// refused change leaves the evaluator as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "fixtures.hpp"
#include "jastrow/jastrow.hpp"
#include "system/jastrow_coefficients.hpp"
#include "terms/parameter_derivatives.hpp"
#include "tests/face_system.hpp"

namespace {

using generated_testing::FaceSystem;
using generated_testing::GeneratedSystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

/// What the central differences compare: J, its gradient and Laplacian, and the local
/// kinetic energy -1/2 sum_i (lapl_i J + |grad_i J|^2).
struct Observables {
  double value = 0;
  std::vector<double> gradient;
  std::vector<double> laplacian;
  double kinetic = 0;
};

// Needs the positions set. The gradient holds x, y, z of electron 0, then of electron 1, and so
// on, so electron i starts at 3 i.
Observables observe(jastrow::Evaluator& evaluator) {
  const jastrow::Result r = evaluator.evaluate();
  double sum = 0;
  for (std::size_t i = 0; i < r.laplacian.size(); ++i) {
    const double* g = &r.gradient[3 * i];
    sum += r.laplacian[i] + (g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  }
  // The kinetic energy is quadratic in J, so its derivative mixes a parameter's effect on the
  // gradient with the gradient itself; comparing it tests more than the Laplacian alone.
  return {r.total, r.gradient, r.laplacian, -0.5 * sum};
}

/// The worst disagreement of one kind of derivative, and where it was.
class Worst {
 public:
  explicit Worst(const char* what) : what_(what) {}
  /// Compares analytic `a` with the difference quotient `d`, relative to 1 + |a|.
  void compare(double a, double d, std::size_t parameter, std::size_t index) {
    // Absolute for small values and relative for large ones: a = 99 against d = 99.00001 gives
    // 1e-5 / 100 = 1e-7.
    const double error = std::abs(a - d) / (1.0 + std::abs(a));
    // The negated comparison also lets a NaN in, since NaN <= worst_ is false. It is stored as
    // infinity, so no later finite error replaces it and expect_below() fails.
    if (!(error <= worst_)) {
      worst_ = std::isnan(error) ? std::numeric_limits<double>::infinity() : error;
      where_ = "parameter " + std::to_string(parameter) + ", entry " + std::to_string(index) + ": analytic " +
               std::to_string(a) + ", difference " + std::to_string(d);
    }
  }
  void expect_below(double tolerance) const { EXPECT_LE(worst_, tolerance) << what_ << " at " << where_; }

 private:
  const char* what_;
  double worst_ = 0;
  std::string where_;
};

// The step is relative to the parameter; the quotient of a linear parameter is exact but for
// rounding, and the two rational coefficients of each pair term leave an error of h^2.
void expect_derivatives_match_differences(const jastrow::System& system, const std::vector<double>& positions) {
  jastrow::Evaluator evaluator(system);
  evaluator.set_positions(positions);
  // Taken, like the parameters below, at the system's own coefficients before the loop moves them.
  const jastrow::ParameterDerivatives d = evaluator.parameter_derivatives();
  const std::vector<double> parameters = evaluator.parameters();
  const std::size_t nparam = parameters.size();
  const auto nelec = static_cast<std::size_t>(system.electrons());
  ASSERT_EQ(nparam, static_cast<std::size_t>(system.parameter_count()));
  // The loop below indexes these arrays without checks, so wrong lengths must end the function
  // here.
  ASSERT_EQ(d.value.size(), nparam);
  ASSERT_EQ(d.gradient.size(), nparam * 3 * nelec);
  ASSERT_EQ(d.laplacian.size(), nparam * nelec);
  ASSERT_EQ(d.kinetic.size(), nparam);

  Worst value("dJ/dp"), gradient("d(grad J)/dp"), laplacian("d(lapl J)/dp"), kinetic("dT/dp");
  for (std::size_t p = 0; p < nparam; ++p) {
    // The lower bound of 1 gives a zero coefficient a usable step: 0.5 moves by 1e-4, -20 by 2e-3.
    const double h = 1e-4 * std::max(1.0, std::abs(parameters[p]));
    // Copied anew for each parameter, so the previous one is back at its value and just one
    // differs. The evaluator itself is never put back; each set_parameters() replaces the whole
    // set.
    std::vector<double> moved = parameters;
    moved[p] = parameters[p] + h;
    evaluator.set_parameters(moved);
    const Observables plus = observe(evaluator);
    moved[p] = parameters[p] - h;
    evaluator.set_parameters(moved);
    const Observables minus = observe(evaluator);
    const auto quotient = [h](double up, double down) { return (up - down) / (2 * h); };
    value.compare(d.value[p], quotient(plus.value, minus.value), p, 0);
    kinetic.compare(d.kinetic[p], quotient(plus.kinetic, minus.kinetic), p, 0);
    for (std::size_t n = 0; n < 3 * nelec; ++n)
      gradient.compare(d.gradient[p * 3 * nelec + n], quotient(plus.gradient[n], minus.gradient[n]), p, n);
    // The parameter is the outer index. With 10 electrons, parameter 2 and electron 1 have their
    // Laplacian at 2 * 10 + 1 = 21 and the y gradient at 2 * 30 + 3 + 1 = 64.
    for (std::size_t i = 0; i < nelec; ++i)
      laplacian.compare(d.laplacian[p * nelec + i], quotient(plus.laplacian[i], minus.laplacian[i]), p, i);
  }
  // Judged after the whole loop, so each kind of derivative reports one failure, its worst entry,
  // instead of one per entry.
  for (const Worst* w : {&value, &gradient, &laplacian, &kinetic}) w->expect_below(1e-7);
}

TEST(ParameterDerivatives, MatchCentralDifferencesOnTheFixedSystem) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  expect_derivatives_match_differences(files.system, files.positions);
}

/// Generated systems of orders 1 to 8 in each expansion, of one to three nucleus types
/// (one of them with a type that no nucleus has), with and without a three-body term.
std::vector<GeneratedSystem> parameter_systems() {
  // The row is picked by n % 6, so order 1 takes {1, 2, 2} and order 6 takes {1, 1}. In {3, 1},
  // type 2 has coefficients but no nucleus.
  const std::vector<std::vector<std::int32_t>> types = {{1, 1}, {1, 2, 2}, {1}, {2, 1, 2, 1}, {3, 1}, {1, 2, 3}};
  std::vector<GeneratedSystem> table;
  for (std::int32_t n = 1; n <= 8; ++n) {
    tavo::SystemDescription d;
    d.nelec = 3 + n % 5;
    // Orders 3 and 6 have all electrons of one spin, so no pair of opposite spins occurs.
    d.nelec_up = n % 3 == 0 ? d.nelec : d.nelec / 2;
    d.nucleus_types = types[static_cast<std::size_t>(n) % types.size()];
    d.naord = n;
    // Runs against the electron-nucleus order, so a high order of one expansion meets a low order
    // of the other: 8 with 1, 5 with 4.
    d.nbord = 9 - n;
    d.ncord = n;
    d.kappa = 0.4 + 0.1 * n;
    // The seed is fixed per order, so repeated calls describe the same systems; the rebuild test
    // picks entries by position and relies on the order of this table.
    table.push_back({"order" + std::to_string(n), d, generated_testing::Layout::cloud, 700u + static_cast<unsigned>(n)});
  }
  tavo::SystemDescription no_three_body;
  no_three_body.nucleus_types = {1, 2};
  no_three_body.nelec = 5;
  no_three_body.nelec_up = 2;
  no_three_body.ncord = 0;
  table.push_back({"ThreeBodyOrder0", no_three_body, generated_testing::Layout::chain, 719});
  return table;
}

class GeneratedParameterDerivatives : public ::testing::TestWithParam<GeneratedSystem> {};

TEST_P(GeneratedParameterDerivatives, MatchCentralDifferences) {
  const FaceSystem face = generated_testing::face_system(GetParam());
  expect_derivatives_match_differences(face.system, face.positions);
}

INSTANTIATE_TEST_SUITE_P(, GeneratedParameterDerivatives, ::testing::ValuesIn(parameter_systems()),
                         [](const auto& param_info) { return param_info.param.name; });

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 differ, while a NaN equals
// another of the same pattern.
std::vector<std::uint64_t> bits(const std::vector<double>& values) {
  std::vector<std::uint64_t> b;
  for (double v : values) b.push_back(std::bit_cast<std::uint64_t>(v));
  return b;
}

/// Everything an evaluator answers at its current positions and parameters, as bits.
std::vector<std::uint64_t> answers(jastrow::Evaluator& evaluator) {
  // The evaluator must have positions. Called for its effect alone, this function also fills
  // whatever the evaluator keeps between calls, so that a later change has old results to replace.
  const jastrow::Result r = evaluator.evaluate();
  std::vector<double> all = {r.ee, r.en, r.een, r.total, r.factor};
  all.insert(all.end(), r.gradient.begin(), r.gradient.end());
  all.insert(all.end(), r.laplacian.begin(), r.laplacian.end());
  for (jastrow::Term t : {jastrow::Term::ee, jastrow::Term::en, jastrow::Term::een}) {
    const auto d = evaluator.derivatives(t);
    all.insert(all.end(), d.begin(), d.end());
  }
  // The three-body derivatives are asked for in the reference form as well, so both ways of
  // computing them have to follow a parameter change.
  const auto ref = evaluator.een_derivatives(jastrow::Form::reference);
  all.insert(all.end(), ref.begin(), ref.end());
  const jastrow::ParameterDerivatives p = evaluator.parameter_derivatives();
  for (const std::vector<double>* v : {&p.value, &p.gradient, &p.laplacian, &p.kinetic})
    all.insert(all.end(), v->begin(), v->end());
  return bits(all);
}

/// Other coefficients for a system: each scaled and shifted a little, still finite.
std::vector<double> changed(std::vector<double> coefficients) {
  // The shift makes some zero coefficients nonzero: with n = 7, 0 becomes 0.01 and 0.5 becomes
  // 0.46. At n divisible by 3 a zero stays zero.
  for (std::size_t n = 0; n < coefficients.size(); ++n) coefficients[n] = 0.9 * coefficients[n] + 0.01 * static_cast<double>(n % 3);
  return coefficients;
}

jastrow::System with_coefficients(const jastrow::System& system, std::vector<double> coefficients) {
  return jastrow::System(system.description(), system.nuclear_positions(), std::move(coefficients));
}

TEST(Parameters, AreTheCoefficientsAndSetBackGiveTheSameBits) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR "/water", "system.toml");
  jastrow::Evaluator evaluator(files.system);
  EXPECT_EQ(evaluator.parameters(), files.system.coefficients());
  evaluator.set_positions(files.positions);
  const auto of_the_file = answers(evaluator);
  evaluator.set_parameters(changed(files.system.coefficients()));
  // Without this check the last comparison would also pass if set_parameters() had no effect on
  // the answers.
  EXPECT_NE(answers(evaluator), of_the_file);
  evaluator.set_parameters(files.system.coefficients());
  EXPECT_EQ(evaluator.parameters(), files.system.coefficients());
  EXPECT_EQ(answers(evaluator), of_the_file);
}

// New parameters, set after an evaluation or before the first positions, give what a system
// made with them gives, on the example and on generated systems (three-body orders 0 to 8).
TEST(Parameters, NewOnesGiveTheEvaluationOfASystemMadeWithThemBitForBit) {
  std::vector<FaceSystem> faces;
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  faces.push_back({files.system, files.positions});
  for (const GeneratedSystem& s : parameter_systems()) faces.push_back(generated_testing::face_system(s));
  for (const FaceSystem& face : faces) {
    SCOPED_TRACE(face.system.parameter_count());
    const std::vector<double> other = changed(face.system.coefficients());
    // The reference: an evaluator that has never held the old coefficients.
    jastrow::Evaluator made_with_them(with_coefficients(face.system, other));
    made_with_them.set_positions(face.positions);
    const auto expected = answers(made_with_them);

    jastrow::Evaluator after_an_evaluation(face.system);
    after_an_evaluation.set_positions(face.positions);
    // The answers are dropped; the call makes the evaluator compute everything with the old
    // coefficients, so anything left stale shows up below.
    answers(after_an_evaluation);
    after_an_evaluation.set_parameters(other);
    EXPECT_EQ(after_an_evaluation.parameters(), other);
    EXPECT_EQ(answers(after_an_evaluation), expected);

    jastrow::Evaluator before_any_positions(face.system);
    // Here nothing has been computed yet: the parameters must survive the first set_positions().
    before_any_positions.set_parameters(other);
    before_any_positions.set_positions(face.positions);
    EXPECT_EQ(answers(before_any_positions), expected);
  }
}

// On the entity graph: new coefficients rebuild exactly the entities that depend on them;
// the positions, distances and rescaled tables stay valid, and no file is read again.
TEST(Parameters, ANewSetRebuildsOnlyWhatDependsOnTheCoefficients) {
  // Entry 4 is order 5 with three nucleus types; the last entry has no three-body term, and the
  // same entities must be rebuilt there too.
  for (const GeneratedSystem& s : {parameter_systems()[4], parameter_systems().back()}) {
    SCOPED_TRACE(s.name);
    const generated_testing::Configuration c = generated_testing::generate(s);
    generated_testing::LiveSystem live(s.description, c);
    tavo::Graph& g = live.graph();
    tavo::Trace trace;
    g.trace = &trace;
    const auto nparam = static_cast<std::size_t>(tavo::parameter_count(s.description));
    const auto nelec = static_cast<std::size_t>(s.description.nelec);
    std::vector<double> value(nparam), gradient(3 * nparam * nelec), laplacian(nparam * nelec), kinetic(nparam);
    const tavo::ParameterDerivativeSpans out{value, gradient, laplacian, kinetic};
    // Builds everything once, so that what the trace records later is due to the new coefficients
    // and not to a first request.
    generated_testing::snapshot(g);
    tavo::compute_parameter_derivatives(g, out);

    // Emptied in place: the graph keeps its pointer to this object.
    trace = {};
    tavo::compute_parameter_derivatives(g, out);
    EXPECT_TRUE(trace.builds.empty()) << "nothing changed, nothing is rebuilt";

    tavo::set_coefficients(g, changed(generated_testing::coefficients_of(c)));
    tavo::compute_parameter_derivatives(g, out);
    // The parameter derivatives need just these four of the dependent entities. The matcher is
    // exact, so a missing, extra or repeated build fails.
    EXPECT_THAT(trace.builds, UnorderedElementsAre("cord_vect_lkp", "factor_ee_deriv_e", "factor_en_deriv_e",
                                                   "factor_een_blas"));
    generated_testing::snapshot(g);
    // The trace was not emptied since the change, so the list is cumulative: the four builds above
    // plus seven that only the snapshot asks for. Each name appears once, so the snapshot reused
    // the four.
    EXPECT_THAT(trace.builds, UnorderedElementsAre("cord_vect_lkp", "factor_ee_deriv_e", "factor_en_deriv_e",
                                                   "factor_een_blas", "asymp_jasb", "factor_ee", "factor_en",
                                                   "factor_een", "factor_een_deriv_e", "factor_een_deriv_e_ref",
                                                   "jastrow_full"));
    EXPECT_TRUE(trace.opened_files.empty());
  }
}

// `parameters` receives a valid set by value and returns the spoiled one; the lambdas in the table
// capture nothing, so they convert to this plain function pointer.
struct RefusedCase {
  const char* name;
  std::vector<double> (*parameters)(std::vector<double> valid);
  const char* message_part;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const RefusedCase kRefusedCases[] = {
    {"TooFew", [](std::vector<double> p) { return std::vector<double>(p.begin(), p.end() - 1); },
     "parameters: expected 35 values, found 34 values"},
    {"TooMany",
     [](std::vector<double> p) {
       p.push_back(0.5);
       return p;
     },
     "parameters: expected 35 values, found 36 values"},
    {"None", [](std::vector<double>) { return std::vector<double>{}; }, "expected 35 values, found 0 values"},
    {"NotANumber",
     [](std::vector<double> p) {
       p[12] = std::numeric_limits<double>::quiet_NaN();
       return p;
     },
     "parameters: expected finite values, found parameters[12] = nan"},
    {"Infinite",
     [](std::vector<double> p) {
       // Index 34 is the last of the 35 values, so the check for finite values has to reach the
       // end of the set.
       p[34] = -std::numeric_limits<double>::infinity();
       return p;
     },
     "parameters: expected finite values, found parameters[34] = -inf"},
};

class RefusedParameters : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedParameters, AreInputErrorsThatLeaveTheEvaluatorAsItWas) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  jastrow::Evaluator evaluator(files.system);
  evaluator.set_positions(files.positions);
  // Not the file's own coefficients: a refusal that fell back to those would otherwise go
  // unnoticed.
  const std::vector<double> current = changed(files.system.coefficients());
  evaluator.set_parameters(current);
  const auto before = answers(evaluator);
  try {
    evaluator.set_parameters(GetParam().parameters(current));
    FAIL() << "no error";
  } catch (const jastrow::InputError& error) {
    // The message must name the expected and found counts, or the index of the offending value, as
    // the case lists it.
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message_part));
  }
  EXPECT_EQ(evaluator.parameters(), current);
  // Equal parameters alone would not show a half-applied change; the recomputed answers must match
  // bit for bit as well.
  EXPECT_EQ(answers(evaluator), before);
}

INSTANTIATE_TEST_SUITE_P(, RefusedParameters, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ParameterDerivatives, IntoCallerStorageAreTheSameAndRefuseWrongLengths) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  jastrow::Evaluator evaluator(files.system);
  // Without positions the call is an error of order, a UsageError, unlike the InputError for wrong
  // lengths below.
  EXPECT_THROW(evaluator.parameter_derivatives(), jastrow::UsageError);
  evaluator.set_positions(files.positions);
  const jastrow::ParameterDerivatives d = evaluator.parameter_derivatives();
  // The example has 35 parameters and 10 electrons: three gradient components each make 35 * 30 =
  // 1050 values, the Laplacians 35 * 10 = 350.
  std::vector<double> value(35), gradient(35 * 30), laplacian(35 * 10), kinetic(35);
  evaluator.parameter_derivatives(value, gradient, laplacian, kinetic);
  EXPECT_EQ(bits(value), bits(d.value));
  EXPECT_EQ(bits(gradient), bits(d.gradient));
  EXPECT_EQ(bits(laplacian), bits(d.laplacian));
  EXPECT_EQ(bits(kinetic), bits(d.kinetic));
  // One value short, so the test also covers a length that is nearly right.
  std::vector<double> short_gradient(35 * 30 - 1);
  try {
    evaluator.parameter_derivatives(value, short_gradient, laplacian, kinetic);
    FAIL() << "no error";
  } catch (const jastrow::InputError& error) {
    EXPECT_THAT(error.what(), HasSubstr("parameter gradient derivatives: expected 1050 values, found 1049 values"));
  }
  // An empty span counts as a wrong length, not as a request to leave the kinetic derivatives out.
  EXPECT_THROW(evaluator.parameter_derivatives(value, gradient, laplacian, {}), jastrow::InputError);
}

}  // namespace
