// The C interface against the C++ face: the same numbers bit for bit, and every error as
// a status code and a message, after which the evaluators go on as before.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "jastrow.h"
#include "jastrow/jastrow.hpp"

namespace {

// The directory comes from a macro that this source doesn't define. It is held as a std::string so
// that the cases below can append to it, as in examples + "/missing"; the C calls then take it
// through c_str().
const std::string examples = JASTROW_EXAMPLES_DIR;
// Built from `examples`, so it has to stay below it: dynamic initialisation within one translation
// unit follows the order of definition, and swapping the two lines would read a string not yet
// constructed.
const std::string water = examples + "/water";

/// The same doubles, bit for bit (a NaN equals the same NaN, -0 differs from 0).
::testing::AssertionResult same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  // The sizes are compared first because the loop below indexes b with a's positions; a shorter b
  // would otherwise be read past its end.
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << a.size() << " values against " << b.size();
  // The first differing value ends the comparison, and its flat index goes into the message. For
  // an array of three coordinates per electron, index 7 = 3 * 2 + 1 is coordinate y of electron 2,
  // counting electrons from 0.
  for (std::size_t n = 0; n < a.size(); ++n)
    if (std::memcmp(&a[n], &b[n], sizeof(double)) != 0)
      return ::testing::AssertionFailure() << "value " << n << ": " << a[n] << " against " << b[n];
  return ::testing::AssertionSuccess();
}

/// Everything an evaluator answers at its current positions and parameters.
struct Answers {
  // Both gathering functions fill these five values in this order, and
  // ARefusedAcceptanceKeepsTheEvaluatorAndTheProposal reads the total as terms[3], so a reordering
  // has to reach all three places.
  std::vector<double> terms;  // ee, en, een, total, factor
  // Lengths for nelec electrons: gradient and positions 3 * nelec, laplacian nelec, and each of
  // the five per-term derivative arrays 4 * nelec.
  std::vector<double> gradient, laplacian, ee, en, een, een_reference, een_blas, positions;
  // Lengths for nparam parameters: parameters, value and kinetic hold nparam values, the gradient
  // nparam * nelec * 3 and the Laplacian nparam * nelec.
  std::vector<double> parameters, parameter_value, parameter_gradient, parameter_laplacian, parameter_kinetic;
};

// Compares field by field with non-fatal checks, so one run reports every field that differs and
// names it. A field added to Answers needs a line here and one in each of c_answers and
// cpp_answers, or a difference in it goes unnoticed.
void expect_same(const Answers& a, const Answers& b) {
  EXPECT_TRUE(same_bits(a.terms, b.terms)) << "terms";
  EXPECT_TRUE(same_bits(a.gradient, b.gradient)) << "gradient";
  EXPECT_TRUE(same_bits(a.laplacian, b.laplacian)) << "laplacian";
  EXPECT_TRUE(same_bits(a.ee, b.ee)) << "ee derivatives";
  EXPECT_TRUE(same_bits(a.en, b.en)) << "en derivatives";
  EXPECT_TRUE(same_bits(a.een, b.een)) << "een derivatives";
  EXPECT_TRUE(same_bits(a.een_reference, b.een_reference)) << "een derivatives, reference loops";
  EXPECT_TRUE(same_bits(a.een_blas, b.een_blas)) << "een derivatives, matrix products";
  EXPECT_TRUE(same_bits(a.positions, b.positions)) << "positions";
  EXPECT_TRUE(same_bits(a.parameters, b.parameters)) << "parameters";
  EXPECT_TRUE(same_bits(a.parameter_value, b.parameter_value)) << "parameter derivatives of J";
  EXPECT_TRUE(same_bits(a.parameter_gradient, b.parameter_gradient)) << "parameter derivatives of the gradient";
  EXPECT_TRUE(same_bits(a.parameter_laplacian, b.parameter_laplacian)) << "parameter derivatives of the Laplacian";
  EXPECT_TRUE(same_bits(a.parameter_kinetic, b.parameter_kinetic)) << "parameter derivatives of the kinetic energy";
}

// Sizes each array as the C interface demands, since a wrong length is an error there, and then
// asks for everything in turn. The evaluator must already have positions, or the calls that need
// them return JASTROW_USAGE_ERROR. Failures are reported with EXPECT because the fatal ASSERT
// macros need a function returning void; the gathering then goes on with the remaining calls.
Answers c_answers(jastrow_evaluator* evaluator, std::size_t nelec, std::size_t nparam) {
  Answers a;
  // Zero-initialised so that the five terms copied below have defined values even when the
  // evaluation fails.
  jastrow_terms t{};
  a.gradient.resize(3 * nelec);
  a.laplacian.resize(nelec);
  EXPECT_EQ(jastrow_evaluator_evaluate(evaluator, &t, a.gradient.data(), a.gradient.size(), a.laplacian.data(),
                                       a.laplacian.size()),
            JASTROW_OK)
      << jastrow_evaluator_errmsg(evaluator);
  a.terms = {t.ee, t.en, t.een, t.total, t.factor};
  // One helper serves both derivative calls, which share the argument order evaluator, selector,
  // array, length; the selector is a term for the first and a form for the second.
  const auto derivatives = [&](auto call, int which) {
    // Four values per electron, so 40 for the ten electrons of water; the length errors further
    // down quote the same number.
    std::vector<double> out(4 * nelec);
    EXPECT_EQ(call(evaluator, which, out.data(), out.size()), JASTROW_OK) << jastrow_evaluator_errmsg(evaluator);
    return out;
  };
  a.ee = derivatives(jastrow_evaluator_derivatives, JASTROW_TERM_EE);
  a.en = derivatives(jastrow_evaluator_derivatives, JASTROW_TERM_EN);
  a.een = derivatives(jastrow_evaluator_derivatives, JASTROW_TERM_EEN);
  // The two forms of the three-body derivatives are fetched separately, and each is compared with
  // the same form of the other face. They are not compared with each other: they sum in different
  // orders, so their last bits may differ.
  a.een_reference = derivatives(jastrow_evaluator_een_derivatives, JASTROW_FORM_REFERENCE);
  a.een_blas = derivatives(jastrow_evaluator_een_derivatives, JASTROW_FORM_BLAS);
  a.positions.resize(3 * nelec);
  EXPECT_EQ(jastrow_evaluator_positions(evaluator, a.positions.data(), a.positions.size()), JASTROW_OK);
  a.parameters.resize(nparam);
  EXPECT_EQ(jastrow_evaluator_parameters(evaluator, a.parameters.data(), a.parameters.size()), JASTROW_OK)
      << jastrow_evaluator_errmsg(evaluator);
  a.parameter_value.resize(nparam);
  // For water with its 64 parameters and 10 electrons this is 64 * 10 * 3 = 1920 values, and the
  // Laplacian array below has 64 * 10 = 640.
  a.parameter_gradient.resize(nparam * nelec * 3);
  a.parameter_laplacian.resize(nparam * nelec);
  a.parameter_kinetic.resize(nparam);
  EXPECT_EQ(jastrow_evaluator_parameter_derivatives(evaluator, a.parameter_value.data(), a.parameter_value.size(),
                                                    a.parameter_gradient.data(), a.parameter_gradient.size(),
                                                    a.parameter_laplacian.data(), a.parameter_laplacian.size(),
                                                    a.parameter_kinetic.data(), a.parameter_kinetic.size()),
            JASTROW_OK)
      << jastrow_evaluator_errmsg(evaluator);
  return a;
}

// Asks the same questions in the same order as c_answers, so that the two evaluators go through
// the same sequence of calls before their answers are compared. Keep the two functions in step
// when a query is added or moved.
Answers cpp_answers(jastrow::Evaluator& evaluator) {
  const jastrow::Result r = evaluator.evaluate();
  Answers a;
  a.terms = {r.ee, r.en, r.een, r.total, r.factor};
  a.gradient = r.gradient;
  a.laplacian = r.laplacian;
  a.ee = evaluator.derivatives(jastrow::Term::ee);
  a.en = evaluator.derivatives(jastrow::Term::en);
  a.een = evaluator.derivatives(jastrow::Term::een);
  a.een_reference = evaluator.een_derivatives(jastrow::Form::reference);
  a.een_blas = evaluator.een_derivatives(jastrow::Form::blas);
  a.positions = evaluator.positions();
  a.parameters = evaluator.parameters();
  const jastrow::ParameterDerivatives d = evaluator.parameter_derivatives();
  a.parameter_value = d.value;
  a.parameter_gradient = d.gradient;
  a.parameter_laplacian = d.laplacian;
  a.parameter_kinetic = d.kinetic;
  return a;
}

/// The positions moved by a small, different amount for each coordinate.
std::vector<double> moved(std::vector<double> positions) {
  // The shift is at most 0.05 in size and depends on the index alone, so both faces get identical
  // input. For n = 0, 1, 2 it is about 0.042, 0.045 and 0.007. Adding 1 keeps the first value from
  // staying put, since sin(0) is 0. The tests apply it to coefficients as well as to positions.
  for (std::size_t n = 0; n < positions.size(); ++n) positions[n] += 0.05 * std::sin(static_cast<double>(n) + 1.0);
  return positions;
}

/// The evaluators of both faces on one system, at the positions given and then moved,
/// with the system's parameters and then with others.
void expect_same_evaluations(jastrow_system* c_system, const jastrow::System& system,
                             const std::vector<double>& positions) {
  // The ASSERTs in this helper end the helper itself, not the test that called it. The caller
  // keeps ownership of c_system and frees it after the return.
  const std::size_t nelec = static_cast<std::size_t>(system.electrons());
  std::int32_t nparam = 0;
  ASSERT_EQ(jastrow_system_parameter_count(c_system, &nparam), JASTROW_OK) << jastrow_errmsg();
  // The parameter count is checked before the evaluators are made, because c_answers sizes its
  // arrays from it.
  ASSERT_EQ(nparam, system.parameter_count());
  jastrow_evaluator* c_evaluator = nullptr;
  ASSERT_EQ(jastrow_evaluator_create(c_system, &c_evaluator), JASTROW_OK) << jastrow_errmsg();
  jastrow::Evaluator evaluator(system);
  // The second pass gives new positions to the same two evaluators, which have already answered
  // everything once. A result kept from the first positions by one face would show up here as a
  // difference.
  for (const std::vector<double>& at : {positions, moved(positions)}) {
    ASSERT_EQ(jastrow_evaluator_set_positions(c_evaluator, at.data(), at.size()), JASTROW_OK)
        << jastrow_evaluator_errmsg(c_evaluator);
    evaluator.set_positions(at);
    const Answers c = c_answers(c_evaluator, nelec, static_cast<std::size_t>(nparam));
    // Until set_parameters is called, an evaluator reports the coefficients of the system it was
    // made from.
    EXPECT_TRUE(same_bits(c.parameters, system.coefficients()));
    expect_same(c, cpp_answers(evaluator));
  }
  // The parameters change while the positions stay the moved ones of the last pass. The answers
  // below must therefore follow the new parameters without another call that sets positions.
  const std::vector<double> others = moved(system.coefficients());
  ASSERT_EQ(jastrow_evaluator_set_parameters(c_evaluator, others.data(), others.size()), JASTROW_OK)
      << jastrow_evaluator_errmsg(c_evaluator);
  evaluator.set_parameters(others);
  const Answers c = c_answers(c_evaluator, nelec, static_cast<std::size_t>(nparam));
  // Checks that the values set come back unchanged, bit for bit, before the results computed from
  // them are compared.
  EXPECT_TRUE(same_bits(c.parameters, others));
  expect_same(c, cpp_answers(evaluator));
  jastrow_evaluator_free(c_evaluator);
}

// Runs two example systems, one whose description file is named and one read without a
// description. Each is read through both faces, compared for electron count and positions, and
// then handed to expect_same_evaluations.
TEST(CInterface, ReadsTheExamplesAsTheCppFaceDoesAndEvaluatesTheSameBits) {
  for (const auto& [directory, description] :
       {std::pair<std::string, const char*>{water, "system.toml"}, {examples, nullptr}}) {
    SCOPED_TRACE(directory);
    jastrow_system* c_system = nullptr;
    ASSERT_EQ(jastrow_system_read(directory.c_str(), description, &c_system), JASTROW_OK) << jastrow_errmsg();
    // A call that succeeds leaves the thread's message empty rather than null, so the message can
    // be compared as a string.
    EXPECT_STREQ(jastrow_errmsg(), "");
    // A null description in C corresponds to an empty one in C++. The conditional is needed
    // because constructing a std::string from a null pointer is undefined behaviour.
    const jastrow::SystemFiles files = jastrow::read_system(directory, description ? description : "");
    std::int32_t nelec = 0;
    ASSERT_EQ(jastrow_system_electrons(c_system, &nelec), JASTROW_OK);
    EXPECT_EQ(nelec, files.system.electrons());
    // The buffer is sized from the electron count just obtained, three coordinates each; the C
    // call refuses any other length, as the case with 3 values shows.
    std::vector<double> positions(3 * static_cast<std::size_t>(nelec));
    ASSERT_EQ(jastrow_system_file_positions(c_system, positions.data(), positions.size()), JASTROW_OK);
    EXPECT_TRUE(same_bits(positions, files.positions));
    expect_same_evaluations(c_system, files.system, files.positions);
    jastrow_system_free(c_system);
  }
}

/// A system given in code, argument by argument.
struct SystemArguments {
  // SystemArguments is filled by brace initialisation, so the order of these members is the order
  // of the values in distinct_sizes and small_system. Both spin_up and the orders are plain 32-bit
  // integers, and a swap of two of them would still compile.
  std::int32_t electrons, spin_up;
  std::vector<std::int32_t> nucleus_types;
  double kappa;
  std::int32_t electron_nucleus_order, electron_electron_order, three_body_order;
  std::vector<double> nuclear_positions, coefficients;

  // Arrays go over as pointer and length. The number of nuclei isn't passed by itself: it is the
  // length of nucleus_types, while nuclear_positions brings its own length of three values per
  // nucleus.
  int create(jastrow_system** system) const {
    return jastrow_system_create(electrons, spin_up, nucleus_types.data(), nucleus_types.size(), kappa,
                                 electron_nucleus_order, electron_electron_order, three_body_order,
                                 nuclear_positions.data(), nuclear_positions.size(), coefficients.data(),
                                 coefficients.size(), system);
  }
  // Builds the C++ system from the same members in the same order, so a difference between the
  // faces points to how the C interface passes its arguments on.
  jastrow::System cpp_system() const {
    return jastrow::System(jastrow::Description{electrons, spin_up, nucleus_types, kappa, electron_nucleus_order,
                                                electron_electron_order, three_body_order},
                           nuclear_positions, coefficients);
  }
};

// Gives reproducible values of both signs, none larger in size than scale. With scale 1.2 the
// first two are 1.2 * cos(0.3), about 1.15, and 1.2 * cos(2.0), about -0.50.
std::vector<double> pattern(std::size_t count, double scale) {
  std::vector<double> values(count);
  for (std::size_t n = 0; n < count; ++n) values[n] = scale * std::cos(1.7 * static_cast<double>(n) + 0.3);
  return values;
}

/// Sizes that all differ, so that any two of them given in each other's place change the
/// system: 7 electrons (5 spin-up), nuclei of types 2, 1, 2, orders 2, 4 and 3.
SystemArguments distinct_sizes() {
  // The nine values are the coordinates of three nuclei. The coefficients stay empty here because
  // their number follows from the orders and is worked out on the next line.
  SystemArguments s{7, 5, {2, 1, 2}, 0.8, 2, 4, 3, pattern(9, 1.2), {}};
  // The count is 6 + 5 + 12 = 23: order 2 gives 3 electron-nucleus coefficients for each of 2
  // types, order 4 gives 5 electron-electron ones, and order 3 gives 6 three-body ones per type.
  // Those 6 are the accepted exponent triples, 2 with total order 2 and 4 with total order 3. A
  // change of order above needs a new count here.
  s.coefficients = pattern(static_cast<std::size_t>(3 * 2 + 5 + 6 * 2), 0.05);
  return s;
}

TEST(CInterface, MakesTheSystemTheCppFaceMakesFromTheSameArguments) {
  const SystemArguments arguments = distinct_sizes();
  jastrow_system* c_system = nullptr;
  ASSERT_EQ(arguments.create(&c_system), JASTROW_OK) << jastrow_errmsg();
  // The 21 values are three coordinates for each of the 7 electrons.
  expect_same_evaluations(c_system, arguments.cpp_system(), pattern(21, 0.9));
  jastrow_system_free(c_system);
}

/// The smallest system given in code: two electrons, one nucleus, orders 2.
SystemArguments small_system() { return {2, 1, {1}, 0.6, 2, 2, 2, {0, 0, 0.1}, pattern(3 + 3 + 2, 0.1)}; }

/// The handles an error case works on, and the output storage it may be given, which a
/// failed call must leave as it was.
struct World {
  // A value that fills every output before a failing call. Finding it unchanged afterwards shows
  // that the call wrote nothing there.
  static constexpr double untouched = -12345.0;
  // Sets up one system read from files, one made in code and two evaluators of the first, of which
  // `ready` alone gets positions. EXPECT is used because GoogleTest's fatal assertions can't be
  // used in a constructor.
  World() {
    EXPECT_EQ(jastrow_system_read(water.c_str(), "system.toml", &water_system), JASTROW_OK) << jastrow_errmsg();
    EXPECT_EQ(small_system().create(&made_in_code), JASTROW_OK) << jastrow_errmsg();
    EXPECT_EQ(jastrow_evaluator_create(water_system, &ready), JASTROW_OK);
    EXPECT_EQ(jastrow_evaluator_create(water_system, &fresh), JASTROW_OK);
    positions.resize(30);
    EXPECT_EQ(jastrow_system_file_positions(water_system, positions.data(), positions.size()), JASTROW_OK);
    EXPECT_EQ(jastrow_evaluator_set_positions(ready, positions.data(), positions.size()), JASTROW_OK);
  }
  // Runs after failed set-ups too: a handle that was not created is still null, and freeing null
  // does nothing.
  ~World() {
    jastrow_evaluator_free(fresh);
    jastrow_evaluator_free(ready);
    jastrow_system_free(made_in_code);
    jastrow_system_free(water_system);
  }
  // The destructor frees four handles, so a copy would free each of them a second time. The cases
  // therefore take the world by reference.
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  jastrow_system* water_system = nullptr;
  jastrow_system* made_in_code = nullptr;
  jastrow_evaluator* ready = nullptr;  ///< the water system at its file positions
  jastrow_evaluator* fresh = nullptr;  ///< the water system, no positions yet
  std::vector<double> positions;       ///< the 30 file positions of water
  // The largest use is the four parameter derivative arrays with their spare values, 2692 in all.
  // The parentheses matter: braces around 4096 and untouched would make a vector of two elements.
  std::vector<double> out = std::vector<double>(4096, untouched);
  jastrow_terms terms{untouched, untouched, untouched, untouched, untouched};
};

/// The water system's sizes.
constexpr std::size_t water_electrons = 10, water_parameters = 64;

/// The four arrays of jastrow_evaluator_parameter_derivatives (value, gradient, laplacian,
/// kinetic), side by side in a world's output storage with room for one value more each.
struct ParameterDerivativeArrays {
  // These names appear word for word in the error messages, so the loop that builds the cases can
  // derive each expected message from the index. The order is the argument order of the C call.
  static constexpr std::array<const char*, 4> names{"value", "gradient", "laplacian", "kinetic"};
  // For water these are 64, 1920, 640 and 64.
  static constexpr std::array<std::size_t, 4> water_lengths{water_parameters, water_parameters * water_electrons * 3,
                                                            water_parameters * water_electrons, water_parameters};
  std::array<double*, 4> pointers{};
  // A copy of the fixed lengths that a case may change for one array, leaving the other three
  // correct.
  std::array<std::size_t, 4> lengths = water_lengths;

  // Lays the arrays out one after the other, each with one unused value behind it: they start at
  // 0, 65, 1986 and 2627 and end at 2692. A length given as one too many thus still describes
  // storage that exists and belongs to no other array.
  explicit ParameterDerivativeArrays(World& w) {
    std::size_t offset = 0;
    for (std::size_t n = 0; n < 4; ++n) {
      pointers[n] = w.out.data() + offset;
      offset += lengths[n] + 1;
    }
    // Guards the layout: if the lengths grow beyond the storage of World, this fails before the
    // pointers are handed to the library.
    EXPECT_LE(offset, w.out.size());
  }
  // The evaluator is passed through without being looked at, so the same function serves the case
  // of a null evaluator.
  int call(jastrow_evaluator* evaluator) const {
    return jastrow_evaluator_parameter_derivatives(evaluator, pointers[0], lengths[0], pointers[1], lengths[1],
                                                   pointers[2], lengths[2], pointers[3], lengths[3]);
  }
};

/// Which evaluator a case calls, whose own message must then be the case's too.
enum class On { no_evaluator, ready, fresh };

// One failing call and what it must report. The test runs each entry in a world of its own and
// compares the status, the thread's message and, where `on` names an evaluator, that evaluator's
// message.
struct ErrorCase {
  std::string name;
  On on;
  // The world arrives as an argument because it is made when the case runs, long after the table
  // is built. A case must take its handles from this argument and not capture them.
  std::function<int(World&)> call;
  int status;
  std::string message;
};

/// A creation that fails, checked to leave its output NULL.
template <class Handle>
int creation(Handle** handle, const std::function<int(Handle**)>& create) {
  *handle = reinterpret_cast<Handle*>(handle);
  // The handle was just given a non-null value, its own address cast to the handle type, so the
  // null found below must have been written by the call. That value is a marker and is not
  // dereferenced here.
  const int status = create(handle);
  EXPECT_EQ(*handle, nullptr);
  return status;
}

int create_system(const SystemArguments& arguments) {
  // Left uninitialised on purpose, since creation() overwrites it before the call. There is
  // nothing to free afterwards, because these creations are expected to fail and leave null.
  jastrow_system* system;
  return creation<jastrow_system>(&system, [&](jastrow_system** s) { return arguments.create(s); });
}

// Either pointer may be null. A null directory is one of the error cases, whereas a null
// description is valid input and lets the case fail for its directory alone.
int read_system(const char* directory, const char* description) {
  jastrow_system* system;
  return creation<jastrow_system>(
      &system, [&](jastrow_system** s) { return jastrow_system_read(directory, description, s); });
}

/// Sets water parameters that are all 0.5 but for `value` at `index`.
int set_water_parameters_but_one(jastrow_evaluator* evaluator, std::size_t index, double value) {
  // The filler 0.5 is finite, so the value at `index` is the one thing the evaluator can object
  // to, and the message must name that index.
  std::vector<double> parameters(water_parameters, 0.5);
  parameters[index] = value;
  return jastrow_evaluator_set_parameters(evaluator, parameters.data(), parameters.size());
}

TEST(CInterface, EachErrorIsAStatusAndAMessageAndTheEvaluatorsGoOnAsBefore) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each entry breaks one rule and keeps its other arguments valid, so that the expected message
  // doesn't depend on the order in which the library checks them. The loop at the end of the test
  // runs the entries.
  std::vector<ErrorCase> cases = {
      // Null handles, arrays and outputs; unknown terms and forms.
      {"null evaluator", On::no_evaluator,
       [](World& w) { return jastrow_evaluator_evaluate(nullptr, &w.terms, w.out.data(), 30, nullptr, 0); },
       JASTROW_INVALID_ARGUMENT, "jastrow_evaluator_evaluate: expected an evaluator, found a null pointer"},
      {"null system", On::no_evaluator,
       [](World&) {
         // Uninitialised because creation() sets it to a marker before making the call.
         jastrow_evaluator* evaluator;
         return creation<jastrow_evaluator>(
             &evaluator, [](jastrow_evaluator** e) { return jastrow_evaluator_create(nullptr, e); });
       },
       JASTROW_INVALID_ARGUMENT, "jastrow_evaluator_create: expected a system, found a null pointer"},
      {"null evaluator output", On::no_evaluator,
       [](World& w) { return jastrow_evaluator_create(w.water_system, nullptr); }, JASTROW_INVALID_ARGUMENT,
       "jastrow_evaluator_create: expected the evaluator output, found a null pointer"},
      {"null positions array", On::ready,
       [](World& w) { return jastrow_evaluator_set_positions(w.ready, nullptr, 30); }, JASTROW_INVALID_ARGUMENT,
       "jastrow_evaluator_set_positions: expected the positions array, found a null pointer"},
      {"null terms output", On::ready,
       [](World& w) { return jastrow_evaluator_evaluate(w.ready, nullptr, w.out.data(), 30, nullptr, 0); },
       JASTROW_INVALID_ARGUMENT, "jastrow_evaluator_evaluate: expected the terms output, found a null pointer"},
      {"null derivatives array", On::ready,
       [](World& w) { return jastrow_evaluator_derivatives(w.ready, JASTROW_TERM_EN, nullptr, 40); },
       JASTROW_INVALID_ARGUMENT,
       "jastrow_evaluator_derivatives: expected the derivatives array, found a null pointer"},
      {"unknown term", On::ready,
       [](World& w) { return jastrow_evaluator_derivatives(w.ready, 3, w.out.data(), 40); },
       JASTROW_INVALID_ARGUMENT,
       "jastrow_evaluator_derivatives: expected a term (JASTROW_TERM_EE, JASTROW_TERM_EN or JASTROW_TERM_EEN), "
       "found 3"},
      {"unknown form", On::ready,
       [](World& w) { return jastrow_evaluator_een_derivatives(w.ready, -1, w.out.data(), 40); },
       JASTROW_INVALID_ARGUMENT,
       "jastrow_evaluator_een_derivatives: expected a form (JASTROW_FORM_REFERENCE or JASTROW_FORM_BLAS), found -1"},
      {"null directory", On::no_evaluator, [](World&) { return read_system(nullptr, nullptr); },
       JASTROW_INVALID_ARGUMENT, "jastrow_system_read: expected a directory, found a null pointer"},
      {"null system output", On::no_evaluator,
       [](World&) { return jastrow_system_read(water.c_str(), "system.toml", nullptr); }, JASTROW_INVALID_ARGUMENT,
       "jastrow_system_read: expected the system output, found a null pointer"},
      {"null parameter count output", On::no_evaluator,
       [](World& w) { return jastrow_system_parameter_count(w.water_system, nullptr); }, JASTROW_INVALID_ARGUMENT,
       "jastrow_system_parameter_count: expected the parameters output, found a null pointer"},
      {"null system for the parameter count", On::no_evaluator,
       [](World&) {
         // Starts at -1, which is not a possible count, so the check after the call shows that the
         // failure left the output alone.
         std::int32_t nparam = -1;
         const int status = jastrow_system_parameter_count(nullptr, &nparam);
         EXPECT_EQ(nparam, -1);
         return status;
       },
       JASTROW_INVALID_ARGUMENT, "jastrow_system_parameter_count: expected a system, found a null pointer"},
      {"null parameters array to set", On::ready,
       [](World& w) { return jastrow_evaluator_set_parameters(w.ready, nullptr, water_parameters); },
       JASTROW_INVALID_ARGUMENT,
       "jastrow_evaluator_set_parameters: expected the parameters array, found a null pointer"},
      {"null parameters output array", On::ready,
       [](World& w) { return jastrow_evaluator_parameters(w.ready, nullptr, water_parameters); },
       JASTROW_INVALID_ARGUMENT, "jastrow_evaluator_parameters: expected the parameters array, found a null pointer"},
      {"null evaluator for the parameter derivatives", On::no_evaluator,
       [](World& w) { return ParameterDerivativeArrays(w).call(nullptr); }, JASTROW_INVALID_ARGUMENT,
       "jastrow_evaluator_parameter_derivatives: expected an evaluator, found a null pointer"},
      {"null electrons output", On::no_evaluator,
       [](World& w) { return jastrow_system_electrons(w.water_system, nullptr); }, JASTROW_INVALID_ARGUMENT,
       "jastrow_system_electrons: expected the electrons output, found a null pointer"},
      {"null nucleus types", On::no_evaluator,
       [](World&) {
         jastrow_system* system;
         return creation<jastrow_system>(&system, [](jastrow_system** s) {
           // Eight zeros serve as both arrays: the first three as the position of the single
           // nucleus, all eight as the coefficients that orders 2, 2 and 2 need (3 + 3 + 2). The
           // null types array is then the only thing wrong with the call.
           const double values[8] = {};
           return jastrow_system_create(2, 1, nullptr, 1, 0.6, 2, 2, 2, values, 3, values, 8, s);
         });
       },
       JASTROW_INVALID_ARGUMENT, "jastrow_system_create: expected the nucleus types array, found a null pointer"},
      // Wrong lengths.
      {"positions of 29 values", On::ready,
       [](World& w) { return jastrow_evaluator_set_positions(w.ready, w.positions.data(), 29); },
       JASTROW_INPUT_ERROR, "positions: expected 30 values, found 29 values"},
      {"gradient of 31 values", On::ready,
       [](World& w) { return jastrow_evaluator_evaluate(w.ready, &w.terms, w.out.data(), 31, nullptr, 0); },
       JASTROW_INPUT_ERROR, "gradient: expected 30 values, found 31 values"},
      {"Laplacian of 30 values", On::ready,
       [](World& w) { return jastrow_evaluator_evaluate(w.ready, &w.terms, nullptr, 0, w.out.data(), 30); },
       JASTROW_INPUT_ERROR, "laplacian: expected 10 values, found 30 values"},
      {"derivatives of 30 values", On::ready,
       [](World& w) { return jastrow_evaluator_derivatives(w.ready, JASTROW_TERM_EE, w.out.data(), 30); },
       JASTROW_INPUT_ERROR, "derivatives: expected 40 values, found 30 values"},
      {"three-body derivatives of 41 values", On::ready,
       [](World& w) { return jastrow_evaluator_een_derivatives(w.ready, JASTROW_FORM_REFERENCE, w.out.data(), 41); },
       JASTROW_INPUT_ERROR, "derivatives: expected 40 values, found 41 values"},
      {"positions output of 40 values", On::ready,
       [](World& w) { return jastrow_evaluator_positions(w.ready, w.out.data(), 40); }, JASTROW_INPUT_ERROR,
       "positions: expected 30 values, found 40 values"},
      {"parameters of 63 values", On::ready,
       [](World& w) {
         // One value short of water's 64, and all of them finite, so the length is the only error.
         const std::vector<double> parameters(water_parameters - 1, 0.5);
         return jastrow_evaluator_set_parameters(w.ready, parameters.data(), parameters.size());
       },
       JASTROW_INPUT_ERROR, "parameters: expected 64 values, found 63 values"},
      {"parameters output of 65 values", On::ready,
       [](World& w) { return jastrow_evaluator_parameters(w.ready, w.out.data(), water_parameters + 1); },
       JASTROW_INPUT_ERROR, "parameters: expected 64 values, found 65 values"},
      {"file positions output of 3 values", On::no_evaluator,
       [](World& w) { return jastrow_system_file_positions(w.water_system, w.out.data(), 3); }, JASTROW_INPUT_ERROR,
       "positions: expected 30 values, found 3 values"},
      // Values out of range.
      {"a position that is not a number", On::ready,
       [nan](World& w) {
         // Works on a copy because the world's own positions are needed intact after the case,
         // when they are given to the fresh evaluator.
         std::vector<double> positions = w.positions;
         // Index 7 = 3 * 2 + 1, which the message reports as coordinate y of electron 2, counted
         // from 0.
         positions[7] = nan;
         return jastrow_evaluator_set_positions(w.ready, positions.data(), positions.size());
       },
       JASTROW_INPUT_ERROR, "positions: expected finite coordinates, found coordinate y of electron 2 = nan"},
      {"a parameter that is not a number", On::ready,
       [nan](World& w) { return set_water_parameters_but_one(w.ready, 20, nan); }, JASTROW_INPUT_ERROR,
       "parameters: expected finite values, found parameters[20] = nan"},
      {"an infinite parameter before any positions", On::fresh,
       [inf](World& w) { return set_water_parameters_but_one(w.fresh, water_parameters - 1, inf); },
       JASTROW_INPUT_ERROR, "parameters: expected finite values, found parameters[63] = inf"},
      {"no electrons", On::no_evaluator,
       [](World&) {
         // spin_up goes to 0 together with the electrons; left at 1 it would exceed the number of
         // electrons and be a second error.
         SystemArguments s = small_system();
         s.electrons = 0;
         s.spin_up = 0;
         return create_system(s);
       },
       JASTROW_INPUT_ERROR, "System: expected electrons as an integer >= 1, found the integer 0"},
      {"one coefficient too few", On::no_evaluator,
       [](World&) {
         // Small_system has 8 coefficients, so 7 remain.
         SystemArguments s = small_system();
         s.coefficients.pop_back();
         return create_system(s);
       },
       JASTROW_INPUT_ERROR, "System: expected coefficients of 8 values, found 7 values"},
      {"an infinite nuclear position", On::no_evaluator,
       [inf](World&) {
         SystemArguments s = small_system();
         // Index 1 is coordinate y of the one nucleus. Unlike the message for electron positions,
         // this one names the flat index of the array.
         s.nuclear_positions[1] = -inf;
         return create_system(s);
       },
       JASTROW_INPUT_ERROR, "System: expected nuclear positions of finite values, found nuclear_positions[1] = -inf"},
      // Calls the state does not allow.
      {"evaluation before positions", On::fresh,
       [](World& w) { return jastrow_evaluator_evaluate(w.fresh, &w.terms, w.out.data(), 30, nullptr, 0); },
       JASTROW_USAGE_ERROR, "evaluator: expected positions set by set_positions, found none"},
      {"derivatives before positions", On::fresh,
       [](World& w) { return jastrow_evaluator_een_derivatives(w.fresh, JASTROW_FORM_BLAS, w.out.data(), 40); },
       JASTROW_USAGE_ERROR, "evaluator: expected positions set by set_positions, found none"},
      {"parameter derivatives before positions", On::fresh,
       [](World& w) { return ParameterDerivativeArrays(w).call(w.fresh); }, JASTROW_USAGE_ERROR,
       "evaluator: expected positions set by set_positions, found none"},
      {"positions before positions", On::fresh,
       [](World& w) { return jastrow_evaluator_positions(w.fresh, w.out.data(), 30); }, JASTROW_USAGE_ERROR,
       "jastrow_evaluator_positions: expected positions set by jastrow_evaluator_set_positions, found none"},
      {"file positions of a system made in code", On::no_evaluator,
       [](World& w) { return jastrow_system_file_positions(w.made_in_code, w.out.data(), 6); }, JASTROW_USAGE_ERROR,
       "jastrow_system_file_positions: expected a system read from files, found one made in code"},
      // Files that are not there.
      {"a missing directory", On::no_evaluator,
       [](World&) { return read_system((examples + "/missing").c_str(), nullptr); }, JASTROW_INPUT_ERROR,
       examples + "/missing/elec_coord.txt: expected a readable input file, found no such file (No such file or directory)"},
      {"a missing description", On::no_evaluator,
       [](World&) { return read_system(water.c_str(), "missing.toml"); }, JASTROW_INPUT_ERROR,
       water + "/missing.toml: expected a readable input file, found no such file (No such file or directory)"},
  };
  // The moves: what a proposal is given, and acceptances the state does not allow. The
  // outputs point into the world's storage, which a failed call must leave as it was.
  const auto propose = [](World& w, jastrow_evaluator* evaluator, std::int32_t electron, const double* position,
                          bool with_gradient) {
    // The outputs lie in the world's storage as ratio at 0, gradient at 1 to 3 and Laplacian at 4.
    // After a refused proposal, the check of the whole storage covers them as well.
    return with_gradient ? jastrow_evaluator_ratio_gradient(evaluator, electron, position, &w.out[0], &w.out[1],
                                                            &w.out[4])
                         : jastrow_evaluator_ratio(evaluator, electron, position, &w.out[0]);
  };
  // Appended apart from the table above because many of these cases capture the `propose` helper,
  // by value so that each stored function has its own copy.
  cases.insert(
      cases.end(),
      {
          {"null position array", On::ready,
           [propose](World& w) { return propose(w, w.ready, 0, nullptr, false); }, JASTROW_INVALID_ARGUMENT,
           "jastrow_evaluator_ratio: expected the position array, found a null pointer"},
          {"null position array with the gradient", On::ready,
           [propose](World& w) { return propose(w, w.ready, 0, nullptr, true); }, JASTROW_INVALID_ARGUMENT,
           "jastrow_evaluator_ratio_gradient: expected the position array, found a null pointer"},
          {"null ratio output", On::ready,
           [](World& w) { return jastrow_evaluator_ratio(w.ready, 0, w.positions.data(), nullptr); },
           JASTROW_INVALID_ARGUMENT, "jastrow_evaluator_ratio: expected the ratio output, found a null pointer"},
          {"null ratio output with the gradient", On::ready,
           [](World& w) {
             return jastrow_evaluator_ratio_gradient(w.ready, 0, w.positions.data(), nullptr, &w.out[1], &w.out[4]);
           },
           JASTROW_INVALID_ARGUMENT,
           "jastrow_evaluator_ratio_gradient: expected the ratio output, found a null pointer"},
          {"null gradient array of a proposal", On::ready,
           [](World& w) {
             return jastrow_evaluator_ratio_gradient(w.ready, 0, w.positions.data(), &w.out[0], nullptr, &w.out[4]);
           },
           JASTROW_INVALID_ARGUMENT,
           "jastrow_evaluator_ratio_gradient: expected the gradient array, found a null pointer"},
          {"null Laplacian output of a proposal", On::ready,
           [](World& w) {
             return jastrow_evaluator_ratio_gradient(w.ready, 0, w.positions.data(), &w.out[0], &w.out[1], nullptr);
           },
           JASTROW_INVALID_ARGUMENT,
           "jastrow_evaluator_ratio_gradient: expected the laplacian output, found a null pointer"},
          {"electron -1", On::ready, [propose](World& w) { return propose(w, w.ready, -1, w.positions.data(), false); },
           JASTROW_INPUT_ERROR, "proposal: expected an electron 0..9, found electron -1"},
          {"electron 10 with the gradient", On::ready,
           [propose](World& w) { return propose(w, w.ready, 10, w.positions.data(), true); }, JASTROW_INPUT_ERROR,
           "proposal: expected an electron 0..9, found electron 10"},
          {"a proposed coordinate that is not a number", On::ready,
           [propose, nan](World& w) {
             // Electron 3 is a valid index and two of the coordinates are finite, which leaves the
             // NaN in y as the only reason to refuse.
             const double position[3] = {0.1, nan, 0.2};
             return propose(w, w.ready, 3, position, false);
           },
           JASTROW_INPUT_ERROR, "proposal: expected finite coordinates, found coordinate y = nan"},
          {"an infinite proposed coordinate with the gradient", On::ready,
           [propose, inf](World& w) {
             const double position[3] = {0.1, 0.2, -inf};
             return propose(w, w.ready, 3, position, true);
           },
           JASTROW_INPUT_ERROR, "proposal: expected finite coordinates, found coordinate z = -inf"},
          {"a proposal before positions", On::fresh,
           [propose](World& w) { return propose(w, w.fresh, 0, w.positions.data(), true); }, JASTROW_USAGE_ERROR,
           "evaluator: expected positions set by set_positions, found none"},
          {"a refresh before positions", On::fresh, [](World& w) { return jastrow_evaluator_refresh(w.fresh); },
           JASTROW_USAGE_ERROR, "evaluator: expected positions set by set_positions, found none"},
          {"an acceptance without a proposal", On::ready, [](World& w) { return jastrow_evaluator_accept(w.ready); },
           JASTROW_USAGE_ERROR, "accept: expected a pending proposal, found none"},
          {"an acceptance after a rejection", On::ready,
           [](World& w) {
             // Makes a proposal, rejects it and then accepts: the first two calls must succeed,
             // and the status returned is that of the acceptance. The ratio goes into a local
             // variable because the world's storage must still be untouched when the case ends.
             const double position[3] = {0.3, -0.2, 0.1};
             double ratio = 0;
             EXPECT_EQ(jastrow_evaluator_ratio(w.ready, 4, position, &ratio), JASTROW_OK);
             EXPECT_EQ(jastrow_evaluator_reject(w.ready), JASTROW_OK);
             return jastrow_evaluator_accept(w.ready);
           },
           JASTROW_USAGE_ERROR, "accept: expected a pending proposal, found none"},
      });
  // Each call of the moves on a null evaluator.
  const std::vector<std::pair<std::string, std::function<int(World&)>>> move_calls = {
      {"jastrow_evaluator_ratio", [propose](World& w) { return propose(w, nullptr, 0, w.positions.data(), false); }},
      {"jastrow_evaluator_ratio_gradient",
       [propose](World& w) { return propose(w, nullptr, 0, w.positions.data(), true); }},
      {"jastrow_evaluator_accept", [](World&) { return jastrow_evaluator_accept(nullptr); }},
      {"jastrow_evaluator_reject", [](World&) { return jastrow_evaluator_reject(nullptr); }},
      {"jastrow_evaluator_refresh", [](World&) { return jastrow_evaluator_refresh(nullptr); }},
  };
  // The function name is both the label of the case and the start of the message the call must
  // give. These cases have no evaluator whose own message could be read, hence On::no_evaluator.
  for (const auto& [function, call] : move_calls)
    cases.push_back({"null evaluator for " + function, On::no_evaluator, call, JASTROW_INVALID_ARGUMENT,
                     function + ": expected an evaluator, found a null pointer"});
  // Each array of the parameter derivatives null, and one value too long.
  for (std::size_t n = 0; n < 4; ++n) {
    // Each round adds two cases for one of the four arrays: its pointer null, then its length one
    // too many. For the gradient the second expects 1920 values and finds 1921.
    const std::string name = ParameterDerivativeArrays::names[n];
    const std::size_t length = ParameterDerivativeArrays::water_lengths[n];
    const std::string too_long = std::to_string(length + 1) + " values";
    cases.push_back({"null parameter " + name + " derivatives", On::ready,
                     [n](World& w) {
                       ParameterDerivativeArrays arrays(w);
                       // The arrays are built afresh inside the call, so setting one pointer to
                       // null leaves the other three valid and affects no other case.
                       arrays.pointers[n] = nullptr;
                       return arrays.call(w.ready);
                     },
                     JASTROW_INVALID_ARGUMENT,
                     "jastrow_evaluator_parameter_derivatives: expected the " + name + " array, found a null pointer"});
    cases.push_back({"parameter " + name + " derivatives of " + too_long, On::ready,
                     [n](World& w) {
                       ParameterDerivativeArrays arrays(w);
                       // The extra element exists in the storage, as the layout leaves one spare
                       // value behind each array, so even a call that used the whole length would
                       // stay within it.
                       ++arrays.lengths[n];
                       return arrays.call(w.ready);
                     },
                     JASTROW_INPUT_ERROR,
                     "parameter " + name + " derivatives: expected " + std::to_string(length) + " values, found " +
                         too_long});
  }

  // The reference answers come from a world that no error case touches; every later comparison in
  // this test is against them.
  World baseline_world;
  const Answers baseline = c_answers(baseline_world.ready, water_electrons, water_parameters);
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so the handles, outputs and pending proposals of one case can't
    // influence the next.
    World w;
    EXPECT_EQ(c.call(w), c.status);
    // The messages have to be read before anything else is asked of the library, because the
    // successful calls further down clear them.
    EXPECT_EQ(jastrow_errmsg(), c.message);
    if (c.on == On::ready) {
      EXPECT_EQ(jastrow_evaluator_errmsg(w.ready), c.message);
    }
    if (c.on == On::fresh) {
      EXPECT_EQ(jastrow_evaluator_errmsg(w.fresh), c.message);
    }
    // Nothing was written.
    EXPECT_TRUE(same_bits(w.out, std::vector<double>(w.out.size(), World::untouched)));
    // The terms structure lies outside the `out` vector and so needs a check of its own.
    EXPECT_TRUE(same_bits({w.terms.ee, w.terms.en, w.terms.een, w.terms.total, w.terms.factor},
                          std::vector<double>(5, World::untouched)));
    // Both evaluators go on: the ready one as before, the fresh one once given positions;
    // the calls that succeed clear the messages.
    expect_same(c_answers(w.ready, water_electrons, water_parameters), baseline);
    // The successful calls inside c_answers have just run on the ready evaluator; both its own
    // message and the thread's must now be empty again.
    EXPECT_STREQ(jastrow_evaluator_errmsg(w.ready), "");
    EXPECT_STREQ(jastrow_errmsg(), "");
    // The fresh evaluator receives the file positions and must then match the reference too. That
    // also shows that the refused infinite parameter was not stored.
    ASSERT_EQ(jastrow_evaluator_set_positions(w.fresh, w.positions.data(), w.positions.size()), JASTROW_OK);
    EXPECT_STREQ(jastrow_evaluator_errmsg(w.fresh), "");
    expect_same(c_answers(w.fresh, water_electrons, water_parameters), baseline);
  }
}

/// A C and a C++ evaluator on water at its file positions, given the same moves: each
/// answer of the C one is checked against the C++ one, bit for bit.
class CInterfaceMoves : public ::testing::Test {
 protected:
  // Brings both evaluators to the same starting point, the file positions. The members declared at
  // the end of the class are initialised before this body runs, so `files` and `cpp` can be used
  // here.
  CInterfaceMoves() {
    EXPECT_EQ(jastrow_system_read(water.c_str(), "system.toml", &c_system), JASTROW_OK) << jastrow_errmsg();
    EXPECT_EQ(jastrow_evaluator_create(c_system, &c), JASTROW_OK) << jastrow_errmsg();
    EXPECT_EQ(jastrow_evaluator_set_positions(c, files.positions.data(), files.positions.size()), JASTROW_OK);
    cpp.set_positions(files.positions);
  }
  ~CInterfaceMoves() override {
    // Frees whichever evaluator `c` points to at the end. Tests that put another one in its place
    // must free the earlier one themselves, as both tests that do so show.
    jastrow_evaluator_free(c);
    jastrow_system_free(c_system);
  }

  /// Electron i's current position, moved by `by`.
  std::array<double, 3> moved_electron(std::int32_t i, std::array<double, 3> by) const {
    // The position is taken from the C++ evaluator and then given to both, so the two see the same
    // three doubles. Electron 3, for example, uses elements 9, 10 and 11.
    const std::vector<double> positions = cpp.positions();
    for (std::size_t x = 0; x < 3; ++x) by[x] += positions[3 * static_cast<std::size_t>(i) + x];
    return by;
  }
  // Makes the same proposal to both evaluators and compares the ratios. It leaves the proposal
  // pending in each, to be settled by accept() or reject() or replaced by the next proposal.
  void ratio(std::int32_t i, std::array<double, 3> by) {
    const std::array<double, 3> r = moved_electron(i, by);
    double ratio = 0;
    ASSERT_EQ(jastrow_evaluator_ratio(c, i, r.data(), &ratio), JASTROW_OK) << jastrow_evaluator_errmsg(c);
    EXPECT_TRUE(same_bits({ratio}, {cpp.ratio(i, r)}));
  }
  void ratio_gradient(std::int32_t i, std::array<double, 3> by) {
    const std::array<double, 3> r = moved_electron(i, by);
    // The C call writes through three pointers into this one vector: the ratio at 0, the gradient
    // at 1 to 3 and the Laplacian at 4. The list it is compared with below has the same order.
    std::vector<double> answer(5);  // ratio, gradient, Laplacian
    ASSERT_EQ(jastrow_evaluator_ratio_gradient(c, i, r.data(), &answer[0], &answer[1], &answer[4]), JASTROW_OK)
        << jastrow_evaluator_errmsg(c);
    const jastrow::Proposal p = cpp.ratio_gradient(i, r);
    EXPECT_TRUE(same_bits(answer, {p.ratio, p.gradient[0], p.gradient[1], p.gradient[2], p.laplacian}));
  }
  /// Calls `c_call` and `cpp_call` and compares everything the evaluators answer then.
  template <class CppCall>
  void both(int (*c_call)(jastrow_evaluator*), CppCall cpp_call) {
    // The C call is made first, and if it fails the C++ one is not made at all. After both, the
    // full set of answers is compared, so a move that updated just some of the tables shows up at
    // once.
    ASSERT_EQ(c_call(c), JASTROW_OK) << jastrow_evaluator_errmsg(c);
    cpp_call();
    expect_same(c_answers(c, water_electrons, water_parameters), cpp_answers(cpp));
  }
  void accept() { both(jastrow_evaluator_accept, [&] { cpp.accept(); }); }
  void reject() { both(jastrow_evaluator_reject, [&] { cpp.reject(); }); }
  void refresh() { both(jastrow_evaluator_refresh, [&] { cpp.refresh(); }); }

  // Must be declared before `cpp`, which is constructed from files.system: members are initialised
  // in the order of their declaration.
  const jastrow::SystemFiles files = jastrow::read_system(water, "system.toml");
  jastrow_system* c_system = nullptr;
  jastrow_evaluator* c = nullptr;
  jastrow::Evaluator cpp{files.system};
};

TEST_F(CInterfaceMoves, ProposalsAcceptancesAndRejectionsGiveTheBitsOfTheCppFace) {
  ratio(0, {0.1, -0.05, 0.2});
  accept();
  ratio_gradient(3, {-0.3, 0.1, 0.05});
  reject();
  // A second proposal replaces the first; calls that fail leave it pending.
  ratio(9, {0.2, 0.2, -0.1});
  // Replaces the pending proposal for the same electron with a different displacement. The
  // accept() below compares positions as well, so it would show it if the C evaluator had kept the
  // first one.
  ratio_gradient(9, {-0.15, 0.25, 0.1});
  const std::array<double, 3> r = moved_electron(2, {0.1, 0.1, 0.1});
  double out[4] = {};
  // Water's electrons are 0 to 9, so 10 is out of range; the next call has a null Laplacian
  // output. Neither is made on the C++ evaluator, whose proposal stays pending, so the acceptance
  // that follows agrees only if the C evaluator's did too.
  EXPECT_EQ(jastrow_evaluator_ratio(c, 10, r.data(), out), JASTROW_INPUT_ERROR);
  EXPECT_EQ(jastrow_evaluator_ratio_gradient(c, 2, r.data(), out, out + 1, nullptr), JASTROW_INVALID_ARGUMENT);
  accept();
  ratio_gradient(5, {0.05, -0.4, 0.3});
  accept();
  ratio(5, {0.1, 0.0, -0.2});
  // Refreshes both evaluators while a proposal is pending and compares all answers. The test goes
  // on with a new proposal, so it works whatever happens to the pending one.
  refresh();
  ratio(2, {-0.2, 0.1, 0.3});
  accept();
}

// A copy (jastrow_evaluator_copy_from) with a proposal pending moves on as the C++ face's
// evaluator it was copied alongside; a null source and another system are refused.
TEST_F(CInterfaceMoves, ACopyMovesOnAsTheOriginalAndAnotherSystemIsRefused) {
  // An accepted move comes first, so the copied evaluator is no longer at the file positions the
  // system started from.
  ratio_gradient(4, {0.2, -0.1, 0.05});
  accept();
  ratio(6, {-0.1, 0.3, 0.2});  // pending, copied with the rest
  // The original is set aside and `c` is pointed at a new evaluator, so that the fixture's helpers
  // drive the copy from here on.
  jastrow_evaluator* original = c;
  ASSERT_EQ(jastrow_evaluator_create(c_system, &c), JASTROW_OK);
  ASSERT_EQ(jastrow_evaluator_copy_from(c, original), JASTROW_OK) << jastrow_evaluator_errmsg(c);
  // Freed before the copy is used, so the steps below would fail if the copy still relied on the
  // original's storage.
  jastrow_evaluator_free(original);
  // Succeeds only if the pending proposal was copied too, since an acceptance without one is an
  // error.
  accept();
  ratio_gradient(1, {0.1, 0.1, -0.3});
  accept();
  EXPECT_EQ(jastrow_evaluator_copy_from(c, nullptr), JASTROW_INVALID_ARGUMENT);
  jastrow_system* fixed = nullptr;
  jastrow_evaluator* other = nullptr;
  ASSERT_EQ(jastrow_system_read(examples.c_str(), nullptr, &fixed), JASTROW_OK) << jastrow_errmsg();
  ASSERT_EQ(jastrow_evaluator_create(fixed, &other), JASTROW_OK);
  EXPECT_EQ(jastrow_evaluator_copy_from(c, other), JASTROW_USAGE_ERROR);
  // Searches for the essential part of the message, so that text before or after it doesn't matter
  // to the test.
  EXPECT_NE(std::string(jastrow_evaluator_errmsg(c)).find("evaluator copy: expected an evaluator of this evaluator's system"),
            std::string::npos) << jastrow_evaluator_errmsg(c);
  // No proposal is pending at this point. The rejection still returns JASTROW_OK, and the
  // comparison inside it shows that the refused copies left the evaluator in step with the C++
  // one.
  reject();  // the refusal changed nothing
  jastrow_evaluator_free(other);
  jastrow_system_free(fixed);
}

/// The state of `evaluator` by the two calls a caller makes: its size, then the state
/// written into a buffer of that size.
std::vector<unsigned char> state_of(jastrow_evaluator* evaluator) {
  // Uses non-fatal checks because the function returns a value. The length reported by the write
  // must equal the size asked for beforehand, so the whole buffer is state and two results can be
  // compared as byte vectors.
  size_t size = 0;
  EXPECT_EQ(jastrow_evaluator_state_size(evaluator, &size), JASTROW_OK) << jastrow_evaluator_errmsg(evaluator);
  std::vector<unsigned char> bytes(size);
  size_t length = 0;
  EXPECT_EQ(jastrow_evaluator_write_state(evaluator, bytes.data(), bytes.size(), &length), JASTROW_OK)
      << jastrow_evaluator_errmsg(evaluator);
  EXPECT_EQ(length, size);
  return bytes;
}

// The state written with a proposal pending is the C++ face's, byte for byte; a buffer
// too small for it is refused with the size it needs, nothing written, and a larger one
// keeps what follows the state. An evaluator of a separately read system that reads it
// moves on as the C++ face's evaluator; an empty state, a state cut short and the state of
// another system are refused, the evaluator unchanged.
TEST_F(CInterfaceMoves, AStateReadElsewhereMovesOnAsTheCppFaceAndBadStatesAreRefused) {
  ratio_gradient(4, {0.2, -0.1, 0.05});
  accept();
  ratio(6, {-0.1, 0.3, 0.2});  // pending, written with the rest
  std::vector<std::byte> cpp_state;
  cpp.append_state(cpp_state);
  const std::vector<unsigned char> state = state_of(c);
  // The sizes must agree before memcmp runs, because it reads state.size() bytes from both
  // buffers.
  ASSERT_EQ(state.size(), cpp_state.size());
  EXPECT_EQ(std::memcmp(state.data(), cpp_state.data(), state.size()), 0);

  const unsigned char untouched = 0xA5;
  // Three bytes longer than the state and filled with a marker, so that a write beyond the end of
  // the state can be seen.
  std::vector<unsigned char> buffer(state.size() + 3, untouched);
  size_t length = 0;
  // One byte too few. The length stays 0 and every byte of the buffer still holds the marker, so
  // not even a partial state was written.
  EXPECT_EQ(jastrow_evaluator_write_state(c, buffer.data(), state.size() - 1, &length), JASTROW_INPUT_ERROR);
  EXPECT_EQ(std::string(jastrow_evaluator_errmsg(c)),
            "jastrow_evaluator_write_state: expected a buffer of at least " + std::to_string(state.size()) +
                " bytes (the state's size), found one of " + std::to_string(state.size() - 1) + " bytes");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), untouched), static_cast<std::ptrdiff_t>(buffer.size()));
  ASSERT_EQ(jastrow_evaluator_write_state(c, buffer.data(), buffer.size(), &length), JASTROW_OK);
  EXPECT_EQ(length, state.size());
  EXPECT_TRUE(std::equal(state.begin(), state.end(), buffer.begin()));
  // Counts from the end of the state, where exactly the three spare bytes must still hold the
  // marker.
  EXPECT_EQ(std::count(buffer.begin() + static_cast<std::ptrdiff_t>(length), buffer.end(), untouched), 3);

  jastrow_system* fixed = nullptr;
  jastrow_evaluator* other = nullptr;
  ASSERT_EQ(jastrow_system_read(examples.c_str(), nullptr, &fixed), JASTROW_OK) << jastrow_errmsg();
  ASSERT_EQ(jastrow_evaluator_create(fixed, &other), JASTROW_OK);
  // This evaluator was given no positions, so the state is also written successfully before any
  // are set.
  const std::vector<unsigned char> other_state = state_of(other);
  const std::string size = std::to_string(state.size());
  struct Refusal {
    const char* name;
    // A reference to one of the two vectors above, which outlive the table. The length is kept
    // separately so that the same bytes can be offered whole, cut short or not at all.
    const std::vector<unsigned char>& bytes;
    size_t length;
    int status;
    std::string message;
  };
  const Refusal refusals[] = {
      {"no bytes", state, 0, JASTROW_INPUT_ERROR, "evaluator state: expected a state of at least 24 bytes, found 0 bytes"},
      {"a state cut short", state, state.size() - 1, JASTROW_INPUT_ERROR,
       "evaluator state: expected a state of " + size + " bytes, as its header says, found " +
           std::to_string(state.size() - 1) + " bytes"},
      {"the state of another system", other_state, other_state.size(), JASTROW_USAGE_ERROR,
       "evaluator state: expected a state of this evaluator's system, found one of "},
  };
  for (const Refusal& refusal : refusals) {
    size_t used = 0;
    EXPECT_EQ(jastrow_evaluator_read_state(c, refusal.bytes.data(), refusal.length, &used), refusal.status)
        << refusal.name;
    // rfind with start 0 returns 0 exactly when the message begins with the expected text. A
    // prefix is enough because the last message goes on with a part that identifies the other
    // system.
    EXPECT_EQ(std::string(jastrow_evaluator_errmsg(c)).rfind(refusal.message, 0), 0u)
        << refusal.name << ": " << jastrow_evaluator_errmsg(c);
    EXPECT_EQ(used, 0u) << refusal.name;
  }
  // Compares the complete written state, pending proposal included, which is a stricter check than
  // comparing the evaluator's answers.
  EXPECT_EQ(state_of(c), state);  // the refusals changed nothing
  EXPECT_EQ(jastrow_evaluator_read_state(c, nullptr, state.size(), nullptr), JASTROW_INVALID_ARGUMENT);
  EXPECT_EQ(jastrow_evaluator_write_state(c, nullptr, state.size(), &length), JASTROW_INVALID_ARGUMENT);
  EXPECT_EQ(jastrow_evaluator_state_size(c, nullptr), JASTROW_INVALID_ARGUMENT);
  jastrow_evaluator_free(other);
  jastrow_system_free(fixed);

  // Read from the buffer, with the bytes that follow the state, by an evaluator of a
  // system read apart; then it moves on in place of the writer.
  jastrow_system* elsewhere = nullptr;
  jastrow_evaluator* reader = nullptr;
  ASSERT_EQ(jastrow_system_read(water.c_str(), "system.toml", &elsewhere), JASTROW_OK) << jastrow_errmsg();
  ASSERT_EQ(jastrow_evaluator_create(elsewhere, &reader), JASTROW_OK);
  // The system handle is freed while the evaluator made from it is still to be used, so the
  // evaluator must not depend on the caller keeping the handle.
  jastrow_system_free(elsewhere);
  size_t used = 0;
  // The buffer is given with its three extra bytes. The call takes the state from the front and
  // reports its length in `used`, which lets a caller keep other data behind it.
  ASSERT_EQ(jastrow_evaluator_read_state(reader, buffer.data(), buffer.size(), &used), JASTROW_OK)
      << jastrow_evaluator_errmsg(reader);
  EXPECT_EQ(used, state.size());
  // The reader takes the writer's place in the fixture. The accept() below then settles the
  // proposal that came with the state, while the C++ evaluator settles the one it has held since
  // before the writing.
  jastrow_evaluator_free(c);
  c = reader;
  accept();
  ratio_gradient(1, {0.1, 0.1, -0.3});
  accept();
  ratio(8, {0.05, -0.2, 0.1});
  reject();
}

// With electron-electron coefficients near the largest double, any move changes J by
// more than a double's exponential holds: the ratio is infinite or 0, and its acceptance
// is refused, leaving the evaluator as it was and the proposal pending until rejected.
TEST_F(CInterfaceMoves, ARefusedAcceptanceKeepsTheEvaluatorAndTheProposal) {
  std::vector<double> parameters = files.system.coefficients();
  // The index skips the electron-nucleus coefficients, order + 1 for each type, and so lands on
  // the first electron-electron one. With order 2 and two types it would be 3 * 2 = 6.
  parameters[static_cast<std::size_t>(files.system.description().electron_nucleus_order + 1) *
             static_cast<std::size_t>(files.system.types())] = 1e300;
  // These parameters go to the C evaluator alone. In this test the C++ one serves just to supply
  // the electron's position, and the results are compared with the C evaluator's own earlier
  // answers.
  ASSERT_EQ(jastrow_evaluator_set_parameters(c, parameters.data(), parameters.size()), JASTROW_OK);
  const Answers before = c_answers(c, water_electrons, water_parameters);
  // Index 3 is the total, the exponent itself. It must be finite for the test to start from a
  // usable state, even where its exponential isn't.
  ASSERT_TRUE(std::isfinite(before.terms[3]));
  const std::string refused = "accept: expected a proposal whose ratio is finite and positive, found ";
  for (const double dz : {0.5, -0.5}) {
    SCOPED_TRACE(dz);
    const std::array<double, 3> r = moved_electron(0, {0.0, 0.0, dz});
    double ratio = 1;
    ASSERT_EQ(jastrow_evaluator_ratio(c, 0, r.data(), &ratio), JASTROW_OK) << jastrow_evaluator_errmsg(c);
    // Negating the whole condition covers an infinite ratio, a zero one and a NaN alike.
    ASSERT_FALSE(std::isfinite(ratio) && ratio > 0) << ratio;
    // The second attempt shows that the first refusal kept the proposal. Had it been dropped, the
    // message would be the one about finding no pending proposal.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(jastrow_evaluator_accept(c), JASTROW_USAGE_ERROR);
      EXPECT_EQ(std::string(jastrow_evaluator_errmsg(c)).substr(0, refused.size()), refused);
    }
    // Asked while the proposal is still pending: the answers must be those from before it, bit for
    // bit.
    expect_same(c_answers(c, water_electrons, water_parameters), before);
    EXPECT_EQ(jastrow_evaluator_reject(c), JASTROW_OK);
    // After the rejection the reason for the refusal changes from the ratio to the absence of a
    // proposal, which confirms that the rejection removed it.
    EXPECT_EQ(jastrow_evaluator_accept(c), JASTROW_USAGE_ERROR);
    EXPECT_STREQ(jastrow_evaluator_errmsg(c), "accept: expected a pending proposal, found none");
  }
}

TEST(CInterface, MessagesBelongToTheirThreadAndFreeingNullDoesNothing) {
  jastrow_evaluator_free(nullptr);
  jastrow_system_free(nullptr);
  EXPECT_EQ(jastrow_evaluator_create(nullptr, nullptr), JASTROW_INVALID_ARGUMENT);
  // Copied into a string, because the pointer's text may be replaced by a later call and the
  // comparison at the end needs the message as it was here.
  const std::string here = jastrow_errmsg();
  EXPECT_NE(here, "");
  std::string there_before, there_after;
  // The new thread starts with an empty message although this one has just failed, and then causes
  // an error of its own. It writes its findings to the two strings captured by reference.
  std::thread other([&] {
    there_before = jastrow_errmsg();
    EXPECT_EQ(read_system("/nonexistent-directory", nullptr), JASTROW_INPUT_ERROR);
    there_after = jastrow_errmsg();
  });
  // Joining comes before the strings are read; without it, this thread could read them while the
  // other is still writing.
  other.join();
  EXPECT_EQ(there_before, "");
  EXPECT_EQ(there_after, "/nonexistent-directory/elec_coord.txt: expected a readable input file, found no such file (No such file or directory)");
  // The other thread's error has not replaced this thread's message.
  EXPECT_EQ(jastrow_errmsg(), here);
  // Asking a null evaluator for its message gives a text describing the mistake, not a null
  // pointer, so the result can be printed without a check.
  EXPECT_STREQ(jastrow_evaluator_errmsg(nullptr), "jastrow_evaluator_errmsg: expected an evaluator, found a null pointer");
  EXPECT_EQ(jastrow_version(), jastrow::version());
}

}  // namespace
