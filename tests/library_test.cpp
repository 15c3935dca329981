// The C++ face against the floor below it: an evaluator gives, bit for bit, the numbers the
// jastrow program prints; evaluators are independent of each other, interleaved or on
// threads of their own; and every misuse is an error that names what was wrong.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.hpp"
#include "jastrow/jastrow.hpp"
#include "tests/face_system.hpp"

namespace {

using ::testing::HasSubstr;

/// The reals of the records that follow `label` in a jastrow run's output, up to the next
/// label (a line that is not all numbers), or the value on the label's own line.
std::vector<double> values_after(const std::string& output, const std::string& label) {
  // The scan has two states: it looks for the first line that starts with the label, then collects
  // rows of numbers until a line breaks the pattern. If the label never appears, the result is
  // empty, and a caller's at(0) throws.
  std::istringstream lines(output);
  std::string line;
  std::vector<double> values;
  bool inside = false;
  while (std::getline(lines, line)) {
    // The first character of each output line is a blank, and labels are passed without it. A line
    // must hold at least that one character, because substr(1) throws std::out_of_range on an
    // empty string.
    const std::string text = line.substr(1);
    if (!inside) {
      // The match is anchored at the start of the text, so "J_ee = " finds its own line and not
      // the sum line, which holds J_ee further along.
      if (text.rfind(label, 0) == 0) {
        inside = true;
        const std::string rest = text.substr(label.size());
        // A label followed by something on its line, as in "J_ee = 0.5", yields that one value.
        // After a bare label such as "REF" the numbers are on the following lines, so the scan
        // goes on.
        if (rest.find_first_not_of(' ') != std::string::npos) return {std::strtod(rest.c_str(), nullptr)};
      }
      continue;
    }
    std::istringstream numbers(text);
    std::string token;
    std::vector<double> row;
    bool all_numbers = true;
    while (numbers >> token) {
      char* end = nullptr;
      const double value = std::strtod(token.c_str(), &end);
      // strtod leaves end at the first character it could not use, so a token is a number only if
      // end reaches its terminator. For "REF" end stays at the R.
      if (*end != '\0') all_numbers = false;
      row.push_back(value);
    }
    // The row is checked as a whole before it is appended, so no part of the next label's line
    // ends up in the values. A line of blanks ends the block too.
    if (!all_numbers || row.empty()) break;
    values.insert(values.end(), row.begin(), row.end());
  }
  return values;
}

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 count as different. It
// also lets a NaN equal a NaN with the same bits, which == on doubles would refuse.
std::vector<std::uint64_t> bits(const std::vector<double>& values) {
  std::vector<std::uint64_t> b;
  for (double v : values) b.push_back(std::bit_cast<std::uint64_t>(v));
  return b;
}
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct ProgramCase {
  const char* name;
  const char* directory;    ///< under examples/
  const char* description;  ///< "" = the fixed system
};
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class EvaluatorAgainstProgram : public ::testing::TestWithParam<ProgramCase> {};

// The same input files go two ways: to the program in a child process, and through read_system to
// an evaluator in this process. Comparing bits across printed text needs output with enough digits
// for strtod to recover the exact double; 17 significant digits always suffice.
TEST_P(EvaluatorAgainstProgram, GivesTheProgramsNumbersBitForBit) {
  const ProgramCase& c = GetParam();
  const std::filesystem::path directory = std::filesystem::path(JASTROW_EXAMPLES_DIR) / c.directory;
  testing_support::ChildRun run;
  for (const char* name : {"elec_coord.txt", "geometry.txt", "jast_coeffs.txt"})
    run.files[name] = testing_support::read_file(directory / name);
  // With no description the program runs without arguments on the three files alone. Otherwise the
  // description is added to the run's files under the same name that --system passes.
  if (*c.description != '\0') {
    run.files[c.description] = testing_support::read_file(directory / c.description);
    run.arguments = {"--system", c.description};
  }
  const testing_support::RunResult program = testing_support::run_child(testing_support::jastrow_path(), run);
  ASSERT_EQ(program.exit_status, 0) << program.standard_error;

  const jastrow::SystemFiles files = jastrow::read_system(directory.string(), c.description);
  jastrow::Evaluator evaluator(files.system);
  evaluator.set_positions(files.positions);
  const jastrow::Result r = evaluator.evaluate();
  const std::string& out = program.standard_output;
  EXPECT_EQ(bits(r.ee), bits(values_after(out, "J_ee = ").at(0)));
  EXPECT_EQ(bits(r.en), bits(values_after(out, "J_en = ").at(0)));
  EXPECT_EQ(bits(r.een), bits(values_after(out, "J_een = ").at(0)));
  EXPECT_EQ(bits(r.total), bits(values_after(out, "J = J_ee + J_en + J_een = ").at(0)));
  EXPECT_EQ(bits(r.factor), bits(values_after(out, "The total Jastrow factor").at(0)));
  EXPECT_EQ(bits(evaluator.een_derivatives(jastrow::Form::reference)), bits(values_after(out, "REF")));
  EXPECT_EQ(bits(evaluator.een_derivatives(jastrow::Form::blas)), bits(values_after(out, "BLAS")));
  // The program prints this array under "X", apart from the two forms requested by name above, so
  // all three printed arrays are checked.
  EXPECT_EQ(bits(evaluator.derivatives(jastrow::Term::een)), bits(values_after(out, "X")));
  EXPECT_EQ(evaluator.positions(), files.positions);
}

INSTANTIATE_TEST_SUITE_P(, EvaluatorAgainstProgram,
                         ::testing::Values(ProgramCase{"FixedSystem", ".", ""},
                                           ProgramCase{"Water", "water", "system.toml"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The gradient and Laplacian of J are the sums of the three terms' derivatives.
TEST(Evaluator, TheGradientAndLaplacianOfJAreThoseOfItsTerms) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR "/water", "system.toml");
  jastrow::Evaluator evaluator(files.system);
  evaluator.set_positions(files.positions);
  const jastrow::Result r = evaluator.evaluate();
  const auto ee = evaluator.derivatives(jastrow::Term::ee);
  const auto en = evaluator.derivatives(jastrow::Term::en);
  const auto een = evaluator.derivatives(jastrow::Term::een);
  // The term arrays hold four values per electron, x, y, z and then the Laplacian, while the
  // gradient holds three. For i = 2 and x = 1, gradient[7] is compared with the sum of the
  // elements at index 9.
  for (std::size_t i = 0; i < 10; ++i) {
    for (std::size_t x = 0; x < 3; ++x)
      EXPECT_EQ(r.gradient[3 * i + x], (ee[4 * i + x] + en[4 * i + x]) + een[4 * i + x]);
    // The comparison is exact, so the order of addition matters: ee and en first, then een.
    // Another grouping could round differently in the last bit.
    EXPECT_EQ(r.laplacian[i], (ee[4 * i + 3] + en[4 * i + 3]) + een[4 * i + 3]);
  }
  EXPECT_EQ(r.total, (r.ee + r.en) + r.een);
  EXPECT_EQ(r.factor, std::exp(r.total));
}

using generated_testing::face_system;
using generated_testing::FaceSystem;

/// Everything an evaluator answers, as bits.
struct Answers {
  // The answers are one flat list with no record of which request gave which value, so two lists
  // are comparable only when both come from the same sequence of requests.
  std::vector<std::uint64_t> values;
  friend bool operator==(const Answers&, const Answers&) = default;
};

/// A fixed sequence of requests on an evaluator: positions moved step by step, each step
/// answered in full. `between` runs after every request (to interleave another evaluator).
Answers walk(jastrow::Evaluator& evaluator, std::vector<double> positions, int steps,
             const std::function<void()>& between = [] {}) {
  Answers answers;
  const auto keep = [&](const std::vector<double>& v) {
    const auto b = bits(v);
    answers.values.insert(answers.values.end(), b.begin(), b.end());
  };
  for (int step = 0; step < steps; ++step) {
    // One coordinate moves per step, and the moves add up: step 0 shifts coordinate 0 by 0.01,
    // step 3 shifts coordinate 3 by 0.04. With 9 coordinates, step 9 comes back to coordinate 0
    // and adds 0.10. The vector is this function's own copy, so the caller's start positions stay
    // as they were.
    positions[static_cast<std::size_t>(step) % positions.size()] += 0.01 * (step + 1);
    evaluator.set_positions(positions);
    between();
    const jastrow::Result r = evaluator.evaluate();
    // The result is read only after this call, so if another evaluator's request altered numbers
    // already handed out, the kept answers would differ.
    between();
    keep({r.ee, r.en, r.een, r.total, r.factor});
    keep(r.gradient);
    keep(r.laplacian);
    keep(evaluator.een_derivatives(jastrow::Form::reference));
    between();
    keep(evaluator.derivatives(jastrow::Term::ee));
    between();
  }
  return answers;
}

const std::vector<generated_testing::GeneratedSystem>& library_systems() {
  // The table is built on the first call and lives until the program ends, so references into it
  // stay valid.
  static const std::vector<generated_testing::GeneratedSystem> systems = [] {
    std::vector<generated_testing::GeneratedSystem> table;
    const std::vector<std::vector<std::int32_t>> types = {{1, 1}, {1, 2, 2}, {1}, {2, 1, 2, 1}, {1, 1, 1}};
    // Sizes grow with n while the other settings cycle. For n = 0 there are 3 electrons, 1 of them
    // spin-up, types {1, 1} and ncord 2; for n = 7 there are 17 electrons, 8 spin-up, types {1}
    // and ncord 5.
    for (std::uint64_t n = 0; n < 8; ++n) {
      tavo::SystemDescription d;
      d.nelec = static_cast<std::int32_t>(3 + 2 * n);
      d.nelec_up = d.nelec / 2;
      d.nucleus_types = types[n % types.size()];
      d.ncord = static_cast<std::int32_t>(2 + n % 4);
      d.kappa = 0.5 + 0.1 * static_cast<double>(n);
      table.push_back({"system" + std::to_string(n), d, generated_testing::Layout::cloud, 100 + n});
    }
    return table;
  }();
  return systems;
}

TEST(Evaluators, InterleavedRequestByRequestEachGivesWhatItGivesAlone) {
  // The two systems differ in size, 5 electrons against 11, and in their nuclei, so state leaking
  // from one evaluator to the other would hardly go unnoticed.
  const FaceSystem a = face_system(library_systems()[1]);
  const FaceSystem b = face_system(library_systems()[4]);
  jastrow::Evaluator alone_a(a.system);
  jastrow::Evaluator alone_b(b.system);
  const Answers expected_a = walk(alone_a, a.positions, 6);
  const Answers expected_b = walk(alone_b, b.positions, 6);

  jastrow::Evaluator ev_a(a.system);
  jastrow::Evaluator ev_b(b.system);
  std::vector<double> b_positions = b.positions;
  int b_step = 0;
  Answers interleaved_b;
  // Every request of A is followed by one request of B, so the two graphs alternate.
  const auto one_request_of_b = [&] {
    // walk makes four requests per step, so over 6 steps this runs 24 times, each time with new
    // positions for B and with the BLAS and reference forms taking turns.
    b_positions[static_cast<std::size_t>(b_step) % b_positions.size()] += 0.003;
    ev_b.set_positions(b_positions);
    const auto d = ev_b.een_derivatives(b_step % 2 == 0 ? jastrow::Form::blas : jastrow::Form::reference);
    const auto bd = bits(d);
    interleaved_b.values.insert(interleaved_b.values.end(), bd.begin(), bd.end());
    ++b_step;
  };
  EXPECT_EQ(walk(ev_a, a.positions, 6, one_request_of_b), expected_a);
  // And B, walked on its own now after all that, still answers as a fresh one does.
  EXPECT_EQ(walk(ev_b, b.positions, 6), expected_b);
}

// Eight threads, each with its own evaluator and system, give the results of a sequential
// run. (CI runs this test under ThreadSanitizer too.)
TEST(Evaluators, EightThreadsGiveTheSequentialResults) {
  const auto& systems = library_systems();
  std::vector<FaceSystem> faces;
  for (const auto& s : systems) faces.push_back(face_system(s));
  std::vector<Answers> sequential;
  for (const FaceSystem& f : faces) {
    jastrow::Evaluator evaluator(f.system);
    sequential.push_back(walk(evaluator, f.positions, 20));
  }
  // The vector has its full size before any thread starts, so each thread writes only its own
  // element, nothing is reallocated and no lock is needed.
  std::vector<Answers> threaded(faces.size());
  std::vector<std::thread> threads;
  // The index t is captured by value because the loop changes it while threads are running.
  // Everything else is captured by reference and must outlive the threads, which the joins below
  // ensure.
  for (std::size_t t = 0; t < faces.size(); ++t)
    threads.emplace_back([&, t] {
      jastrow::Evaluator evaluator(faces[t].system);
      threaded[t] = walk(evaluator, faces[t].positions, 20);
    });
  // Joining comes before the comparison so that every write to threaded is complete and visible
  // here. Destroying a thread that is still joinable would end the process.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < faces.size(); ++t) EXPECT_EQ(threaded[t], sequential[t]) << "thread " << t;
}

// The evaluator leaves its caller's floating-point mode as it found it.
TEST(Evaluator, LeavesTheCallersFloatingPointModeAsItWas) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  jastrow::Evaluator evaluator(files.system);
  evaluator.set_positions(files.positions);
  evaluator.evaluate();
  // min() is the smallest normal double, so half of it is subnormal: above zero under normal
  // arithmetic, but zero if the evaluation left flush-to-zero switched on. The volatile operand
  // keeps the compiler from working out the product in advance.
  const double tiny = std::numeric_limits<double>::min();
  volatile double half = 0.5;
  EXPECT_GT(tiny * half, 0.0) << "subnormal results are flushed to zero after an evaluation";
}

struct ErrorCase {
  const char* name;
  std::function<void()> call;
  const char* message_part;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

jastrow::System example_system() { return jastrow::read_system(JASTROW_EXAMPLES_DIR).system; }
std::vector<double> example_positions() { return jastrow::read_system(JASTROW_EXAMPLES_DIR).positions; }
// The vector is returned by value, so it outlives the temporary System it is taken from, and
// callers may spoil their copy freely.
std::vector<double> example_coefficients() { return example_system().coefficients(); }
std::vector<double> example_nuclei() { return example_system().nuclear_positions(); }

// A default description fits the example files, with 10 electrons, 2 nuclei and 35 coefficients,
// so a case needs to alter only the field it is about.
jastrow::Description with(const std::function<void(jastrow::Description&)>& change) {
  jastrow::Description d;
  change(d);
  return d;
}

// Each call is wrapped in a lambda, so building this table reads no files and throws nothing; the
// work happens inside the test that runs the case.
const ErrorCase kErrorCases[] = {
    {"NoElectrons",
     [] { jastrow::System(with([](auto& d) { d.electrons = 0; }), example_nuclei(), example_coefficients()); },
     "System: expected electrons as an integer >= 1, found the integer 0"},
    {"SpinUpAboveElectrons",
     [] { jastrow::System(with([](auto& d) { d.spin_up = 11; }), example_nuclei(), example_coefficients()); },
     "System: expected spin_up as an integer from 0 to 10 (the electrons), found the integer 11"},
    {"NoNuclei",
     [] { jastrow::System(with([](auto& d) { d.nucleus_types = {}; }), {}, example_coefficients()); },
     "System: expected nucleus_types as a non-empty array of integers >= 1, found an empty array"},
    {"TypeZero",
     [] { jastrow::System(with([](auto& d) { d.nucleus_types = {1, 0}; }), example_nuclei(), example_coefficients()); },
     "System: expected the type of nucleus 2 as an integer >= 1, found the integer 0"},
    {"KappaNotFinite",
     [] {
       jastrow::System(with([](auto& d) { d.kappa = std::numeric_limits<double>::quiet_NaN(); }), example_nuclei(),
                       example_coefficients());
     },
     "System: expected kappa as a finite number > 0, found the real nan"},
    {"TooLargeForThirtyTwoBits",
     [] { jastrow::System(with([](auto& d) { d.electrons = 100000000; }), example_nuclei(), example_coefficients()); },
     "System: expected a system whose arrays each have at most 2147483647 elements"},
    {"WrongNuclearPositionCount",
     [] { jastrow::System(jastrow::Description{}, {0, 0, 1}, example_coefficients()); },
     "System: expected nuclear positions of 6 values, found 3 values"},
    {"WrongCoefficientCount", [] { jastrow::System(jastrow::Description{}, example_nuclei(), {1, 2, 3}); },
     "System: expected coefficients of 35 values, found 3 values"},
    {"CoefficientNotFinite",
     [] {
       auto c = example_coefficients();
       c[4] = std::numeric_limits<double>::infinity();
       jastrow::System(jastrow::Description{}, example_nuclei(), c);
     },
     "System: expected coefficients of finite values, found coefficients[4] = inf"},
    {"PositionsOfTheWrongLength",
     [] {
       jastrow::Evaluator evaluator(example_system());
       evaluator.set_positions(std::vector<double>(29, 0.0));
     },
     "positions: expected 30 values, found 29 values"},
    {"PositionNotFinite",
     [] {
       jastrow::Evaluator evaluator(example_system());
       auto p = example_positions();
       // Positions hold three coordinates per electron, so index 7 = 3 * 2 + 1 is the y of
       // electron 2, counted from 0. The message about nuclei above counts from 1 instead: in {1,
       // 0} the zero belongs to nucleus 2.
       p[7] = std::numeric_limits<double>::quiet_NaN();
       evaluator.set_positions(p);
     },
     "positions: expected finite coordinates, found coordinate y of electron 2 = nan"},
    {"DerivativesIntoStorageOfTheWrongLength",
     [] {
       jastrow::Evaluator evaluator(example_system());
       evaluator.set_positions(example_positions());
       // Ten electrons with four values each need 40, so this is one short.
       std::vector<double> out(39);
       evaluator.derivatives(jastrow::Term::ee, out);
     },
     "derivatives: expected 40 values, found 39 values"},
    {"GradientIntoStorageOfTheWrongLength",
     [] {
       jastrow::Evaluator evaluator(example_system());
       evaluator.set_positions(example_positions());
       // Only the gradient has the wrong length; the laplacian's 10 values are right, so the error
       // must name the gradient.
       std::vector<double> gradient(3), laplacian(10);
       evaluator.evaluate(gradient, laplacian);
     },
     "gradient: expected 30 values, found 3 values"},
    {"MissingDirectory", [] { jastrow::read_system("/nonexistent/directory"); },
     "/nonexistent/directory/elec_coord.txt: expected a readable input file, found no such file"},
    {"MissingDescription", [] { jastrow::read_system(JASTROW_EXAMPLES_DIR "/water", "absent.toml"); },
     "water/absent.toml: expected a readable input file, found no such file"},
};

class FaceErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FaceErrors, SayWhatWasWrong) {
  const ErrorCase& c = GetParam();
  try {
    // A call that returns normally reaches FAIL, and an exception other than InputError is not
    // caught here, so GoogleTest reports it as a failure. The text is matched as a substring
    // because some cases give only the end of a path.
    c.call();
    FAIL() << "no error";
  } catch (const jastrow::InputError& error) {
    EXPECT_THAT(error.what(), HasSubstr(c.message_part));
  }
}

// GoogleTest builds the test names from the case names, so these must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, FaceErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Evaluator, AnEvaluationBeforeAnyPositionsIsAUsageError) {
  jastrow::Evaluator evaluator(example_system());
  EXPECT_TRUE(evaluator.positions().empty());
  EXPECT_THROW(evaluator.evaluate(), jastrow::UsageError);
  EXPECT_THROW(evaluator.derivatives(jastrow::Term::en), jastrow::UsageError);
  EXPECT_THROW(evaluator.een_derivatives(jastrow::Form::reference), jastrow::UsageError);
}

// After an error the evaluator is as it was: the refused positions changed nothing.
TEST(Evaluator, ARefusedCallLeavesTheEvaluatorAsItWas) {
  jastrow::Evaluator evaluator(example_system());
  const auto positions = example_positions();
  evaluator.set_positions(positions);
  const jastrow::Result before = evaluator.evaluate();
  auto bad = positions;
  // Two kinds of refusal are tried: the right length with one infinite value, then 3 values where
  // 30 are needed. If either call stored anything before refusing, the positions or the repeated
  // evaluation below would show it.
  bad[0] = std::numeric_limits<double>::infinity();
  EXPECT_THROW(evaluator.set_positions(bad), jastrow::InputError);
  EXPECT_THROW(evaluator.set_positions(std::vector<double>(3)), jastrow::InputError);
  EXPECT_EQ(evaluator.positions(), positions);
  const jastrow::Result after = evaluator.evaluate();
  EXPECT_EQ(bits(after.total), bits(before.total));
  EXPECT_EQ(bits(after.gradient), bits(before.gradient));
}

TEST(Library, VersionIsTheProgramsVersion) { EXPECT_EQ(jastrow::version(), JASTROW_VERSION); }

}  // namespace
